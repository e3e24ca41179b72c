#include "jpeg_segments.h"
#include "patch.h"
#include "tiff_header_search.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#define HAVE_X86_SCAN 1
#endif

// The program is built for the i486. The code that uses anything newer (the
// processor probe and the SSE2 search) sits in a section of its own, so that
// a look at the executable shows it apart from everything else; it runs
// only behind the checks in SimdTiffHeaderSearch.
#ifdef _WIN32
#define GUARDED_CODE __attribute__((section(".sse2"), noinline))
#else
#define GUARDED_CODE
#endif

// The last 100 bytes never start a match, so nothing here reads past the
// buffer even though a match also overwrites the four bytes after it.
constexpr int32_t TailNeverScanned = 100;

// The SSE2 search looks for 0x4D and 0x2A three bytes apart, which in
// picture data (every byte value about once in 256) leaves one start in
// some 65,000 to check, where the portable search's 0x2A alone leaves a
// 32-byte block in eight.

#ifdef HAVE_X86_SCAN
// 32 starts per step with SSE2, used only where processor and system allow.
GUARDED_CODE __attribute__((target("sse2")))
static __m128i FirstAndLastMatch(const uint8_t *starts)
{
    __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(starts)), _mm_set1_epi8(0x4D));
    __m128i last = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(starts + 3)), _mm_set1_epi8(0x2A));
    return _mm_and_si128(first, last);
}

GUARDED_CODE __attribute__((target("sse2")))
static int32_t FindSse2(const uint8_t *buffer, int32_t k, int32_t end)
{
    // Reads up to buffer[k + 34], within end + 3 while k + 32 <= end.
    for (; k + 32 <= end; k += 32) {
        const uint8_t *starts = buffer + k;
        if (_mm_movemask_epi8(_mm_or_si128(FirstAndLastMatch(starts), FirstAndLastMatch(starts + 16)))) {
            int32_t found = FindTiffHeaderBytewise(buffer, k, k + 32);
            if (found != TiffHeaderNotFound)
                return found;
        }
    }
    return FindTiffHeaderBytewise(buffer, k, end);
}

#if defined(__i386__)
// cpuid itself is newer than the i486: __get_cpuid first checks that the
// processor lets the flags' ID bit change, which is how one that has the
// instruction says so.
GUARDED_CODE static bool ProcessorHasSse2()
{
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && ProcessorFeaturesHaveSse2(edx);
}

#ifndef _WIN32
// Every other system running 32-bit x86 code today saves the SSE registers.
bool SystemSavesSseState()
{
    return true;
}
#endif
#endif
#endif

bool ProcessorFeaturesHaveSse2(uint32_t cpuidFeatures)
{
    // Bit 26; bit 25 next to it is SSE alone, which the search cannot use.
    return cpuidFeatures & 1u << 26;
}

bool WindowsVersionSavesSseState(uint32_t version)
{
    const uint32_t major = version & 0xFF, minor = version >> 8 & 0xFF;
    // The top bit marks Windows 95, 98 and Me, which save them from 98
    // (4.10) on; the NT line saves them from Windows 2000 (5.0) on.
    if (version & 0x80000000u)
        return major > 4 || (major == 4 && minor >= 10);
    return major >= 5;
}

TiffHeaderSearch SimdTiffHeaderSearch()
{
#if defined(__x86_64__)
    return FindSse2; // part of every x86-64 processor and system
#elif defined(__i386__)
    // SSE2 needs both the processor and a system that saves its registers
    // on each task switch: on Windows 95 and NT 4.0 the first SSE2
    // instruction faults even where the processor has it.
    return SystemSavesSseState() && ProcessorHasSse2() ? FindSse2 : nullptr;
#else
    return nullptr;
#endif
}

PatchResult RewriteTiffHeader(uint8_t *buffer, uint32_t size)
{
    if (size < 2 || buffer[0] != 0xFF || buffer[1] != 0xD8)
        return NotChanged;

    // Sizes of 2 GiB or more are not scanned: their low 32 bits compared as
    // a signed value are negative. Below that every offset fits int32_t,
    // and files of 100 bytes or fewer give a negative end: no scan either.
    if (size > static_cast<uint32_t>(INT32_MAX))
        return NotChanged;
    int32_t end = static_cast<int32_t>(size) - TailNeverScanned;
    // Never into the image data: where the segments lead to it, all eight
    // bytes written must lie before it. In compressed data the four bytes
    // turn up by chance (about once in 4 GiB), and writing there would spoil
    // the picture for good. Where the segments cannot be followed, nothing
    // is known of the layout and the whole range is searched.
    const uint32_t imageData = FindImageDataStart(buffer, size);
    if (imageData != ImageDataStartUnknown) {
        // Starts up to imageData - 8: imageData < size, so it fits int32_t.
        const int32_t lastStart = static_cast<int32_t>(imageData) - static_cast<int32_t>(sizeof RewrittenTiffHeader);
        if (lastStart + 1 < end)
            end = lastStart + 1;
    }
    // The processor and the system are asked once per process: in a virtual
    // machine the question (cpuid) can cost tens of microseconds, as much as
    // scanning a megabyte.
    static TiffHeaderSearch find;
    if (!find) {
        TiffHeaderSearch simd = SimdTiffHeaderSearch();
        find = simd ? simd : FindTiffHeaderWordwise;
    }
    int32_t k = find(buffer, 1, end);
    if (k == TiffHeaderNotFound)
        return NotChanged;

    for (uint32_t i = 0; i < sizeof RewrittenTiffHeader; i++)
        buffer[k + i] = RewrittenTiffHeader[i];
    return Changed;
}
