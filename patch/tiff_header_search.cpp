#include "tiff_header_search.h"

// The portable searches, in a file of their own: the restore rule needs
// them and nothing of the SSE2 search beside them in tiff_header.cpp, so a
// program linking only the restore rule holds no code newer than the i486.
//
// Each search skips ahead over starts that cannot match and checks the four
// bytes only where one might. The portable search looks for the header's
// last byte, 0x2A.

static bool MatchesAt(const uint8_t *p)
{
    return p[0] == 0x4D && p[1] == 0x4D && p[2] == 0x00 && p[3] == 0x2A;
}

int32_t FindTiffHeaderBytewise(const uint8_t *buffer, int32_t first, int32_t end)
{
    for (int32_t k = first; k < end; k++)
        if (buffer[k + 3] == 0x2A && MatchesAt(buffer + k))
            return k;
    return TiffHeaderNotFound;
}

// Eight bytes per step in two 32-bit words: any processor from the i486 on.
int32_t FindTiffHeaderWordwise(const uint8_t *buffer, int32_t k, int32_t end)
{
    const uint32_t ones = 0x01010101u, highs = 0x80808080u, lastByte = 0x2A2A2A2Au;
    for (; k + 8 <= end; k += 8) {
        uint32_t low, high;
        __builtin_memcpy(&low, buffer + k + 3, 4);
        __builtin_memcpy(&high, buffer + k + 7, 4);
        low ^= lastByte;
        high ^= lastByte;
        // Non-zero exactly when one of the bytes equals 0x2A.
        if ((((low - ones) & ~low) | ((high - ones) & ~high)) & highs) {
            int32_t found = FindTiffHeaderBytewise(buffer, k, k + 8);
            if (found != TiffHeaderNotFound)
                return found;
        }
    }
    return FindTiffHeaderBytewise(buffer, k, end);
}
