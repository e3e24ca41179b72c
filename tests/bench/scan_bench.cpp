// The byte rule's scan, natively, with Google Benchmark: RewriteTiffHeader
// and the searches behind it against the plain loop and against glibc's
// memchr, over picture data that holds no header (the whole buffer is
// scanned), and a plain read of every byte as the floor. After the runs it prints each one's speed relative to the plain
// loop. Run it from scripts/benchmark.sh, in a Release build.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "patch/patch.h"
#include "scan_cases.h"

namespace {

const std::vector<std::pair<const char *, size_t>> kSizes = {
    {"1MiB", size_t{1} << 20},
    {"64MiB", size_t{64} << 20},
};

std::map<size_t, std::vector<uint8_t>> &Buffers()
{
    static std::map<size_t, std::vector<uint8_t>> buffers;
    return buffers;
}

void TimeSearch(benchmark::State &state, TiffHeaderSearch find, size_t size)
{
    const std::vector<uint8_t> &b = Buffers().at(size);
    for (auto _ : state) {
        int32_t found = find(b.data(), bench::kFirst, bench::ScanEnd(size));
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void TimeRule(benchmark::State &state, size_t size)
{
    std::vector<uint8_t> &b = Buffers().at(size);
    for (auto _ : state) {
        PatchResult result = RewriteTiffHeader(b.data(), static_cast<uint32_t>(size));
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// The console table as usual, and the times kept for the ratios (the median
// when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Aggregates come after the single runs: the median wins.
            if (run.run_type == Run::RT_Iteration || median)
                seconds_[run.run_name.function_name] = run.GetAdjustedRealTime() * TimeUnitSeconds(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\nscan ratios (plain loop time / time; higher is faster)\n");
        std::printf("%-8s %-18s %10s %10s %14s\n", "size", "search", "time [us]", "GB/s", "plain / this");
        for (const auto &[label, size] : kSizes) {
            const auto plain = seconds_.find(std::string("plain/") + label);
            for (const char *method : {"plain", "memchr", "wordwise", "simd", "RewriteTiffHeader", "read"}) {
                const auto it = seconds_.find(std::string(method) + "/" + label);
                if (it == seconds_.end() || plain == seconds_.end())
                    continue;
                std::printf("%-8s %-18s %10.1f %10.2f %14.2f\n", label, method, it->second * 1e6,
                            static_cast<double>(size) / it->second / 1e9, plain->second / it->second);
            }
        }
    }

private:
    static double TimeUnitSeconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-9;
        case benchmark::kMicrosecond: return 1e-6;
        case benchmark::kMillisecond: return 1e-3;
        default: return 1.0;
        }
    }
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    for (const auto &[label, size] : kSizes) {
        Buffers()[size] = bench::MakePictureData(size, 0x5EED0000u + size);
        const std::string disagreement = bench::CheckSearchesAgree(Buffers()[size]);
        if (!disagreement.empty()) {
            std::fprintf(stderr, "%s: the searches disagree: %s\n", label, disagreement.c_str());
            return 1;
        }
        std::printf("%s buffer: 0x4D once in %.0f bytes; every search and the rule agree\n", label,
                    bench::BytesPerOccurrence(Buffers()[size], 0x4D));
    }

    for (const auto &[label, size] : kSizes) {
        for (const bench::Search &s : bench::Searches())
            benchmark::RegisterBenchmark((std::string(s.name) + "/" + label).c_str(), TimeSearch, s.find, size)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("RewriteTiffHeader/") + label).c_str(), TimeRule, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("read/") + label).c_str(), TimeSearch, bench::ReadEveryByte,
                                     size)
            ->Unit(benchmark::kMicrosecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
