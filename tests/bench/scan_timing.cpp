// The byte rule's scan as Velmora.exe runs it: the same searches (and the
// same read of every byte as the floor) as scan_bench, built by the Windows toolchain with the program's own flags,
// timed with QueryPerformanceCounter (under Wine on Linux, which only
// matters for the clock: the scans are plain i686 code). Prints each
// search's speed relative to the plain loop. Not a test: run it from
// scripts/benchmark.sh.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "patch/patch.h"
#include "scan_cases.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

volatile int32_t sink;

// Seconds per scan: repeated until a sample takes at least 50 ms, the
// median of 9 samples after one unmeasured sample.
template <typename Scan> double SecondsPerScan(Scan scan)
{
    int repeats = 1;
    for (;;) {
        double start = Now();
        for (int i = 0; i < repeats; i++)
            sink = scan();
        if (Now() - start >= 0.05)
            break;
        repeats *= 2;
    }
    std::vector<double> samples;
    for (int s = 0; s < 9; s++) {
        double start = Now();
        for (int i = 0; i < repeats; i++)
            sink = scan();
        samples.push_back((Now() - start) / repeats);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main()
{
    const struct {
        const char *label;
        size_t size;
    } sizes[] = {{"1MiB", size_t{1} << 20}, {"64MiB", size_t{64} << 20}};

    std::printf("i686 scan ratios (plain loop time / time; higher is faster); SSE2 search %s\n",
                SimdTiffHeaderSearch() ? "available" : "not available");
    std::printf("%-8s %-18s %10s %10s %14s\n", "size", "search", "time [us]", "GB/s", "plain / this");
    for (const auto &entry : sizes) {
        const char *label = entry.label;
        const size_t size = entry.size;
        std::vector<uint8_t> b = bench::MakePictureData(size, 0x5EED0000u + size);
        const std::string disagreement = bench::CheckSearchesAgree(b);
        if (!disagreement.empty()) {
            std::printf("%s: the searches disagree: %s\n", label, disagreement.c_str());
            return 1;
        }
        const int32_t end = bench::ScanEnd(size);
        std::vector<std::pair<const char *, double>> times;
        for (const bench::Search &s : bench::Searches())
            times.push_back({s.name, SecondsPerScan([&] { return s.find(b.data(), bench::kFirst, end); })});
        times.push_back({"RewriteTiffHeader", SecondsPerScan([&] {
                             return static_cast<int32_t>(RewriteTiffHeader(b.data(), static_cast<uint32_t>(size)));
                         })});
        times.push_back({"read", SecondsPerScan([&] { return bench::ReadEveryByte(b.data(), bench::kFirst, end); })});
        const double plain = times.front().second;
        for (const auto &[name, seconds] : times)
            std::printf("%-8s %-18s %10.1f %10.2f %14.2f\n", label, name, seconds * 1e6,
                        static_cast<double>(size) / seconds / 1e9, plain / seconds);
        std::printf("%-8s 0x4D once in %.0f bytes; every search and the rule agree\n", label,
                    bench::BytesPerOccurrence(b, 0x4D));
    }
    return 0;
}
