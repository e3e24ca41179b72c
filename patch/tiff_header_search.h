// The searches behind RewriteTiffHeader, visible to its tests so that each
// one is checked whatever the processor running the tests would pick.
#ifndef VELMORA_TIFF_HEADER_SEARCH_H
#define VELMORA_TIFF_HEADER_SEARCH_H

#include <cstdint>

constexpr int32_t TiffHeaderNotFound = -1;

// Each returns the first start k in [first, end) of 4D 4D 00 2A in buffer,
// or TiffHeaderNotFound. end + 3 bytes of buffer must be readable.
using TiffHeaderSearch = int32_t (*)(const uint8_t *buffer, int32_t first, int32_t end);

int32_t FindTiffHeaderWordwise(const uint8_t *buffer, int32_t first, int32_t end);
// One start at a time; the others finish their last few starts with it.
int32_t FindTiffHeaderBytewise(const uint8_t *buffer, int32_t first, int32_t end);
// nullptr where the processor or the system cannot run it.
TiffHeaderSearch SimdTiffHeaderSearch();

// Whether the features that cpuid (leaf 1) lists in edx include SSE2.
bool ProcessorFeaturesHaveSse2(uint32_t cpuidFeatures);

// Whether the running system saves the SSE registers on task switches.
// Windows answers from GetVersion (see below), without windows.h here.
bool SystemSavesSseState();
// The answer for a GetVersion value: Windows 98 and Me, and Windows 2000
// and later, save them; Windows 95 and NT 4.0 do not.
bool WindowsVersionSavesSseState(uint32_t version);

#endif
