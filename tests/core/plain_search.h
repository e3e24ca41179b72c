// The header search written as plainly as possible: the model that the
// core's tests check the fast searches against, and the benchmarks'
// yardstick for their speed.
#ifndef VELMORA_PLAIN_SEARCH_H
#define VELMORA_PLAIN_SEARCH_H

#include <cstdint>

// The first start k in [first, end) of 4D 4D 00 2A, or -1; one byte at a
// time, four comparisons per start.
int32_t PlainTiffHeaderSearch(const uint8_t *buffer, int32_t first, int32_t end);

#endif
