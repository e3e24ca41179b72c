// Undoing Velmora's change: the pure rule beside RewriteTiffHeader. Pure and
// freestanding: builds and runs without Windows or a C runtime.
#ifndef VELMORA_RESTORE_H
#define VELMORA_RESTORE_H

#include <cstdint>

#include "../common/patch_result.h"

// What restoring writes back: a big-endian TIFF header whose first directory
// follows it at offset 8. Velmora's rule overwrote the offset with its own
// 08 00 00 00, so the original cannot be read back; in a camera's EXIF block
// it is practically always 8, and a restore happens only where a directory
// really sits there.
inline constexpr uint8_t RestoredTiffHeader[8] = {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08};

// The largest buffer Velmora's rule scans: it never changes anything of
// 2 GiB or more, so there is nothing to undo there either.
constexpr uint32_t LargestChangedSize = 0x7FFFFFFFu;

// FindVelmoraChange's answer where no place qualifies.
constexpr uint32_t VelmoraChangeNotFound = 0xFFFFFFFFu;

enum class TiffByteOrder { BigEndian, LittleEndian };

// Whether the directory at tiffStart + 8 (where RestoredTiffHeader points)
// reads as a well-formed TIFF directory in the given byte order, inside a
// buffer of `size` bytes. All offsets are relative to tiffStart; any 32-bit
// values are safe. Well-formed means:
// - the entry count is not 0;
// - the count, all 12-byte entries and the 4-byte next-directory offset lie
// inside the buffer;
// - every entry's field type is a TIFF type, 1 to 12;
// - every value of more than 4 bytes (count times the type's size) lies
// wholly inside the buffer at the entry's offset;
// - the next-directory offset is 0 or points inside the buffer.
// Tags need not ascend: some cameras write them out of order. Types are
// 16-bit numbers from 1 to 12, so a directory never reads as well-formed in
// both byte orders.
bool IsWellFormedFirstDirectory(const uint8_t *buffer, uint32_t size, uint32_t tiffStart,
                                TiffByteOrder order);

// The place whose eight bytes Velmora's rule provably changed, or
// VelmoraChangeNotFound: in a buffer that starts with FF D8 and is
// smaller than 2 GiB, the last k in 1 .. size - 101 where
// - the eight bytes at k are Velmora's 49 49 2A 00 08 00 00 00,
// - the directory at k + 8 is well-formed big-endian and not little-endian,
// - and no big-endian header 4D 4D 00 2A starts before k (Velmora's rule
// changes the first one, so nothing after one left unchanged is its work).
// The last, because a second run changes a later header than the first did:
// undoing goes from the back. Only reads the buffer.
uint32_t FindVelmoraChange(const uint8_t *buffer, uint32_t size);

// Writes RestoredTiffHeader over the place FindVelmoraChange finds, and
// nothing else; Changed when there was one.
PatchResult RestoreTiffHeader(uint8_t *buffer, uint32_t size);

#endif
