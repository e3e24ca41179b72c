#include "plain_search.h"

// A file of its own, so that the benchmarks can compile it with the same
// flags as the byte rule it is compared with (the shipped -Os ones).
int32_t PlainTiffHeaderSearch(const uint8_t *b, int32_t first, int32_t end)
{
    for (int32_t k = first; k < end; k++)
        if (b[k] == 0x4D && b[k + 1] == 0x4D && b[k + 2] == 0x00 && b[k + 3] == 0x2A)
            return k;
    return -1;
}
