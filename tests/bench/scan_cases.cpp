/*
 * Builds the benchmark buffer, lists the searches to time, and checks them against each other
 * before any timing. MakePictureData fills a buffer from a seed, so every run scans the same
 * bytes. CheckSearchesAgree then confirms that every search and RewriteTiffHeader find nothing in
 * it, and that they find the same offset once a header is planted. ReadEveryByte and
 * BytesPerOccurrence give the speed floor and the density of 0x4D to print beside the times.
 */
#include "scan_cases.h"

#include <cstring>

#include "patch/patch.h"
#include "plain_search.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace bench {

namespace {

// Advances state by a fixed step and mixes the result, so the same seed always yields the same
// sequence and the same buffer.
uint64_t SplitMix64(uint64_t &state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

std::vector<uint8_t> MakePictureData(size_t size, uint64_t seed)
{
    std::vector<uint8_t> b(size);
    uint64_t state = seed;
    // Each generated value fills eight bytes, low byte first; the last step writes only the bytes
    // left before size.
    for (size_t i = 0; i < size; i += 8) {
        uint64_t r = SplitMix64(state);
        for (size_t j = 0; j < 8 && i + j < size; j++)
            b[i + j] = static_cast<uint8_t>(r >> (8 * j));
    }
    // Every FF gets a 00 after it, and ++i skips that 00 so it is not tested again; an FF in the
    // last byte stays unpaired. This runs before the match breaking because the 00s it writes
    // could complete a 4D 4D 00 2A.
    for (size_t i = 0; i + 1 < size; i++)
        if (b[i] == 0xFF)
            b[++i] = 0x00;
    // A random match turns up about once in 4 GiB of starts; break any.
    for (size_t k = 0; k + 3 < size; k++)
        if (b[k] == 0x4D && b[k + 1] == 0x4D && b[k + 2] == 0x00 && b[k + 3] == 0x2A)
            b[k + 3] = 0x2B;
    // Set last: neither FF nor D8 is 4D, so these two bytes cannot start or complete a match.
    if (size >= 2) {
        b[0] = 0xFF;
        b[1] = 0xD8;
    }
    return b;
}

int32_t MemchrSearch(const uint8_t *b, int32_t k, int32_t end)
{
    // The checks below read three bytes past a hit, so three readable bytes must follow end - 1;
    // the 100-byte margin left by ScanEnd provides them.
    while (k < end) {
        const void *hit = std::memchr(b + k, 0x4D, static_cast<size_t>(end - k));
        if (!hit)
            return TiffHeaderNotFound;
        k = static_cast<int32_t>(static_cast<const uint8_t *>(hit) - b);
        if (b[k + 1] == 0x4D && b[k + 2] == 0x00 && b[k + 3] == 0x2A)
            return k;
        // This 4D does not open a match, so the search resumes one byte later; in 4D 4D 4D 00 2A
        // the match at the second byte is still found.
        k++;
    }
    return TiffHeaderNotFound;
}

std::vector<Search> Searches()
{
    std::vector<Search> searches = {
        {"plain", PlainTiffHeaderSearch},
        {"memchr", MemchrSearch},
        {"wordwise", FindTiffHeaderWordwise},
    };
    // A null result means there is no SSE2 search, and then the list has no simd entry.
    if (TiffHeaderSearch simd = SimdTiffHeaderSearch())
        searches.push_back({"simd", simd});
    return searches;
}

std::string CheckSearchesAgree(const std::vector<uint8_t> &buffer)
{
    const int32_t end = ScanEnd(buffer.size());
    const std::vector<Search> searches = Searches();
    for (const Search &s : searches)
        if (int32_t got = s.find(buffer.data(), kFirst, end); got != TiffHeaderNotFound)
            return std::string(s.name) + " found a header in data that holds none, at " + std::to_string(got);
    // Works on a copy, so buffer stays the reference that every later comparison and every undo
    // reads from.
    std::vector<uint8_t> work = buffer;
    if (RewriteTiffHeader(work.data(), static_cast<uint32_t>(work.size())) != NotChanged || work != buffer)
        return "RewriteTiffHeader changed data that holds no header";

    // Planted at every alignment of a 32-byte step near the end, and at the
    // last start scanned; the rule must change exactly the 8 bytes there.
    std::vector<int32_t> places;
    // For a 1 MiB buffer end is 1048476, so the 32 places run from 1044380 to 1044411 and the last
    // is 1048475; the buffer must be large enough that end - 4096 is at least kFirst.
    for (int32_t a = 0; a < 32; a++)
        places.push_back(end - 4096 + a);
    places.push_back(end - 1);
    const uint8_t big[4] = {0x4D, 0x4D, 0x00, 0x2A};
    const uint8_t little[8] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
    for (int32_t at : places) {
        std::memcpy(work.data() + at, big, 4);
        for (const Search &s : searches)
            if (int32_t got = s.find(work.data(), kFirst, end); got != at)
                return std::string(s.name) + " found " + std::to_string(got) + " for a header planted at " +
                       std::to_string(at);
        // The planted header must be reported Changed and turned into the eight bytes of little,
        // and every byte before and after those eight must still equal buffer.
        if (RewriteTiffHeader(work.data(), static_cast<uint32_t>(work.size())) != Changed ||
            std::memcmp(work.data() + at, little, 8) != 0 ||
            std::memcmp(work.data(), buffer.data(), at) != 0 ||
            std::memcmp(work.data() + at + 8, buffer.data() + at + 8, work.size() - at - 8) != 0)
            return "RewriteTiffHeader did not rewrite exactly the header planted at " + std::to_string(at);
        // Undoes this place's eight bytes from buffer, so each place is tested with only its own
        // header present.
        std::memcpy(work.data() + at, buffer.data() + at, 8);
    }
    return {};
}

#if defined(__i386__) || defined(__x86_64__)
// ORs together every 16-byte load and then the tail bytes one at a time; the return value depends
// on all of the loads.
__attribute__((target("sse2"))) static int32_t ReadSse2(const uint8_t *b, int32_t k, int32_t end)
{
    __m128i folded = _mm_setzero_si128();
    for (; k + 16 <= end; k += 16)
        folded = _mm_or_si128(folded, _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + k)));
    int32_t rest = 0;
    for (; k < end; k++)
        rest |= b[k];
    return _mm_movemask_epi8(folded) | rest;
}
#endif

int32_t ReadEveryByte(const uint8_t *b, int32_t k, int32_t end)
{
#if defined(__i386__) || defined(__x86_64__)
    // Asked once: cpuid is slow in a virtual machine.
    static const bool sse2 = SimdTiffHeaderSearch() != nullptr;
    if (sse2)
        return ReadSse2(b, k, end);
#endif
    uint64_t folded = 0;
    for (; k + 8 <= end; k += 8) {
        uint64_t word;
        std::memcpy(&word, b + k, 8);
        folded |= word;
    }
    for (; k < end; k++)
        folded |= b[k];
    // Folds the 64 bits into 32 so the result fits int32_t and still depends on both halves.
    return static_cast<int32_t>(folded ^ (folded >> 32));
}

double BytesPerOccurrence(const std::vector<uint8_t> &buffer, uint8_t value)
{
    size_t count = 0;
    for (uint8_t byte : buffer)
        count += byte == value;
    // Returns 0 when value never occurs instead of dividing by zero; for example, 1048576 bytes
    // with 4096 hits gives 256.
    return count ? static_cast<double>(buffer.size()) / static_cast<double>(count) : 0.0;
}

} // namespace bench
