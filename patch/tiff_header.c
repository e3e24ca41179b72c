#include "patch.h"

/* The last 100 bytes never start a match, so nothing here reads past the
   buffer even though a match also overwrites the four bytes after it. */
enum { TAIL_NEVER_SCANNED = 100 };

PatchResult RewriteTiffHeader(uint8_t *buffer, uint32_t size)
{
    if (size < 2 || buffer[0] != 0xFF || buffer[1] != 0xD8)
        return NotChanged;

    /* Signed on purpose: files of 100 bytes or fewer, and sizes of 2 GiB or
       more, give a negative end and are not scanned at all. */
    int32_t end = (int32_t)size - TAIL_NEVER_SCANNED;
    for (int32_t k = 1; k < end; k++) {
        uint8_t *p = buffer + k;
        if (p[0] == 0x4D && p[1] == 0x4D && p[2] == 0x00 && p[3] == 0x2A) {
            p[0] = 0x49; p[1] = 0x49; p[2] = 0x2A; p[3] = 0x00;
            p[4] = 0x08; p[5] = 0x00; p[6] = 0x00; p[7] = 0x00;
            return Changed;
        }
    }
    return NotChanged;
}
