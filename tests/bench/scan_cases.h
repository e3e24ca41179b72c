// What the scan benchmarks time, shared by the native Google Benchmark
// program and the Windows timing program: the buffer and the searches.
#ifndef VELMORA_BENCH_SCAN_CASES_H
#define VELMORA_BENCH_SCAN_CASES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "patch/tiff_header_search.h"

namespace bench {

// The part of a file the rule scans: candidate starts 1 .. size - 101.
constexpr int32_t kFirst = 1;
inline int32_t ScanEnd(size_t size) { return static_cast<int32_t>(size) - 100; }

// Picture data as a JPEG holds it after its headers: FF D8, then bytes that
// look like entropy-coded data (every value about once in 256 bytes, each
// FF followed by a stuffed 00), with no 4D 4D 00 2A anywhere, so every
// search runs to the end.
std::vector<uint8_t> MakePictureData(size_t size, uint64_t seed);

// The searches compared, each over [first, end) of the same buffer, each
// returning the first match or TiffHeaderNotFound:
//   plain     the model: byte by byte, four comparisons per start
//   memchr    the C library's memchr for 0x4D, then the three bytes after
//   wordwise  the core's portable search, 8 bytes a step
//   simd      the core's SSE2 search (absent where the processor lacks it)
// RewriteTiffHeader itself, which picks its search as the program does, is
// timed beside them over the whole buffer.
struct Search {
    const char *name;
    TiffHeaderSearch find;
};
std::vector<Search> Searches();

int32_t MemchrSearch(const uint8_t *buffer, int32_t first, int32_t end);

// Checks that every search and RewriteTiffHeader give the same answer on
// `buffer` (none, nothing changed), and the same offset once the header is
// planted near the end at several alignments. Empty when they all agree,
// else what went wrong.
std::string CheckSearchesAgree(const std::vector<uint8_t> &buffer);

// Not a search: reads every byte of [first, end) once, 16 bytes a step
// (SSE2 where the processor has it), and folds them into a value. The
// speed no scan over this memory can beat.
int32_t ReadEveryByte(const uint8_t *buffer, int32_t first, int32_t end);

// How often 0x4D occurs: once in how many bytes.
double BytesPerOccurrence(const std::vector<uint8_t> &buffer, uint8_t value);

} // namespace bench

#endif
