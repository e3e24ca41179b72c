// The restore rule's time on whole files, natively: one search through
// every change of a file, as VelmoraRestore's pass over a mapped file goes,
// on layouts built to keep it busy and on a camera-like photo of the same
// size, at 1, 4, 16 and 64 MiB. Prints the median of several runs per layout
// and size, and how much longer 64 MiB takes than 1 MiB. Not a test: run it
// from scripts/benchmark.sh, in a Release build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "exif_fixtures.h"
#include "patch/patch.h"
#include "patch/restore.h"
#include "scan_cases.h"

namespace {

// Bytes repeated from `at` to the end of the buffer.
void Repeat(Bytes &b, size_t at, const Bytes &unit)
{
    for (size_t i = at; i < b.size(); i++)
        b[i] = unit[(i - at) % unit.size()];
}

// FF D8, then Velmora's eight bytes over and over.
Bytes VelmorasBytesRepeated(size_t size)
{
    Bytes b(size);
    Repeat(b, 2, kLittleEndianHeader);
    b[0] = 0xFF;
    b[1] = 0xD8;
    return b;
}

// FF D8, then Velmora's eight bytes and 54 15 00 00 over and over: the
// directory at 8 behind every place claims 5,460 entries (0x1554), which fit
// in a block, each of them made of the following places' bytes: a rule that
// reads each entry of each place reads about 64 KiB per place.
Bytes VelmorasBytesWithACount(size_t size)
{
    Bytes b(size);
    Repeat(b, 2, Cat(kLittleEndianHeader, {0x54, 0x15, 0x00, 0x00}));
    b[0] = 0xFF;
    b[1] = 0xD8;
    return b;
}

// Little-endian blocks, each Velmora's bytes over a directory whose Exif
// pointer and maker note lead into one shared area behind them: directories
// of 65,535 entries starting every 12 bytes, each entry's last bytes the
// next one's count. 60 KiB of blocks, then 68 KiB of shared area, over and
// over.
Bytes SharedDirectoryArea(size_t size)
{
    const Tiff le(false);
    constexpr size_t kPeriod = 128 << 10, kBlocks = 60 << 10;
    const Bytes entry = {0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    Bytes b(size);
    const size_t blockSize = 8 + DirectorySize(2);
    for (size_t period = 0; period < size; period += kPeriod) {
        const size_t shared = period + kBlocks;
        for (size_t i = shared; i < std::min(size, period + kPeriod); i++)
            b[i] = i - shared < 2 ? 0xFF : entry[(i - shared - 2) % entry.size()];
        for (size_t at = std::max<size_t>(period, 2); at + blockSize <= shared; at += blockSize) {
            const uint32_t into = static_cast<uint32_t>(shared - at + 12 * (at / blockSize % 64));
            const Bytes directory = Cat(Cat(le.U16(2), Cat(Cat(le.U16(0x8769), le.U16(4)), Cat(le.U32(1), le.U32(into)))),
                                        Cat(Cat(Cat(le.U16(0x927C), le.U16(7)), le.U32(32)), Cat(le.U32(into), le.U32(0))));
            const Bytes block = Cat(kLittleEndianHeader, directory);
            std::copy(block.begin(), block.end(), b.begin() + at);
        }
    }
    b[0] = 0xFF;
    b[1] = 0xD8;
    return b;
}

// Velmora's bytes in front of every copy of a camera's first directories:
// every place a change whose block holds directories all the way.
Bytes PlacesOverBigEndianDirectories(size_t size)
{
    Bytes b(size);
    Repeat(b, 2, With(CameraTiff(true), 0, kLittleEndianHeader));
    b[0] = 0xFF;
    b[1] = 0xD8;
    return b;
}

// Velmora's bytes every 64 KiB, and between them 08 01 00 00 over and
// over: from every fourth place on, a table of 2,049 entries of an unknown
// type that fits the block, its next offset 2,049, which the search reads
// to its end, as a first directory too odd to read may look so.
Bytes PlacesOverOddTables(size_t size)
{
    Bytes b(size);
    Repeat(b, 2, {0x08, 0x01, 0x00, 0x00});
    for (size_t at = 2; at + kLittleEndianHeader.size() <= size; at += 64 << 10)
        std::copy(kLittleEndianHeader.begin(), kLittleEndianHeader.end(), b.begin() + at);
    b[0] = 0xFF;
    b[1] = 0xD8;
    return b;
}

// A camera's photo: JFIF, its EXIF block (a Nikon's maker note and a
// thumbnail with EXIF of its own in it) changed by Velmora, then picture
// data up to the size.
Bytes CameraPhoto(size_t size)
{
    const Bytes head = Cat(Cat(Bytes{0xFF, 0xD8}, kJfif), Exif(CameraTiffWithThumbnailExif()));
    Bytes b = bench::MakePictureData(size, 0x5EED);
    std::copy(head.begin(), head.end(), b.begin());
    RewriteTiffHeader(b.data(), static_cast<uint32_t>(b.size()));
    return b;
}

struct Outcome {
    uint32_t changes = 0, proven = 0;
};

// One search through every change, as the restore program's pass goes.
Outcome SearchAll(const Bytes &b)
{
    Outcome outcome;
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, b.data(), static_cast<uint32_t>(b.size()));
    for (VelmoraChange change; (change = NextVelmoraChange(search)).place != VelmoraChangeNotFound;) {
        outcome.changes++;
        outcome.proven += change.firstDirectory != FirstDirectoryUnproven;
    }
    return outcome;
}

double MedianSeconds(const Bytes &b, Outcome &outcome)
{
    std::vector<double> samples;
    for (int run = 0; run < 5; run++) {
        const auto start = std::chrono::steady_clock::now();
        outcome = SearchAll(b);
        samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main()
{
    const struct {
        const char *name;
        Bytes (*make)(size_t);
    } layouts[] = {
        {"velmora-bytes-repeated", VelmorasBytesRepeated},
        {"velmora-bytes-and-count", VelmorasBytesWithACount},
        {"shared-directory-area", SharedDirectoryArea},
        {"places-over-directories", PlacesOverBigEndianDirectories},
        {"places-over-odd-tables", PlacesOverOddTables},
        {"camera-photo", CameraPhoto},
    };
    std::printf("restore rule, one search per file (median of 5 runs)\n");
    std::printf("%-24s %6s %12s %9s %8s\n", "layout", "MiB", "time [ms]", "changes", "proven");
    bool withinGoal = true;
    for (const auto &layout : layouts) {
        double first = 0, at16 = 0, last = 0;
        for (const size_t mib : {1, 4, 16, 64}) {
            const Bytes b = layout.make(mib << 20);
            Outcome outcome;
            const double seconds = MedianSeconds(b, outcome);
            std::printf("%-24s %6zu %12.1f %9u %8u\n", layout.name, mib, seconds * 1e3, outcome.changes, outcome.proven);
            if (mib == 1)
                first = seconds;
            if (mib == 16)
                at16 = seconds;
            last = seconds;
        }
        const bool linear = last <= 64 * first * 1.5, fast = at16 <= 2.0;
        std::printf("%-24s 64 MiB / 1 MiB: %.1f (linear 64); 16 MiB in %.2f s (goal at most 2): %s\n", layout.name,
                    last / first, at16, linear && fast ? "met" : "MISSED");
        withinGoal = withinGoal && linear && fast;
    }
    std::printf("restore goals: %s\n", withinGoal ? "met" : "MISSED");
    return 0;
}
