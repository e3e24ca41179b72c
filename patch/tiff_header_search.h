/* The searches behind RewriteTiffHeader, visible to its tests so that each
   one is checked whatever the processor running the tests would pick. */
#ifndef VELMORA_TIFF_HEADER_SEARCH_H
#define VELMORA_TIFF_HEADER_SEARCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { TIFF_HEADER_NOT_FOUND = -1 };

/* Each returns the first start k in [first, end) of 4D 4D 00 2A in buffer,
   or TIFF_HEADER_NOT_FOUND. end + 3 bytes of buffer must be readable. */
typedef int32_t (*TiffHeaderSearch)(const uint8_t *buffer, int32_t first, int32_t end);

int32_t FindTiffHeaderWordwise(const uint8_t *buffer, int32_t first, int32_t end);
/* NULL where the processor cannot run it. */
TiffHeaderSearch SimdTiffHeaderSearch(void);

#ifdef __cplusplus
}
#endif

#endif
