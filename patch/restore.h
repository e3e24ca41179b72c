// Undoing Velmora's change: the pure rule beside RewriteTiffHeader. Pure and
// freestanding: builds and runs without Windows or a C runtime.
#ifndef VELMORA_RESTORE_H
#define VELMORA_RESTORE_H

#include <cstdint>

#include "../common/patch_result.h"

// The largest buffer Velmora's rule scans: it never changes anything of
// 2 GiB or more, so there is nothing to undo there either.
constexpr uint32_t LargestChangedSize = 0x7FFFFFFFu;

// FindVelmoraChange's place where there is no change, and its `before`
// that searches the whole buffer.
constexpr uint32_t VelmoraChangeNotFound = 0xFFFFFFFFu;

// The first directory's offset of a change whose block does not prove what
// the header held: 0 is never a directory's offset.
constexpr uint32_t FirstDirectoryUnproven = 0;

// Every TIFF block in a JPEG sits in one marker segment, whose length is a
// 16-bit number: no offset inside a block reaches this far.
constexpr uint32_t LargestBlockOffset = 0xFFFF;

enum class TiffByteOrder { BigEndian, LittleEndian };

// Whether the directory at tiffStart + directory reads as a well-formed TIFF
// directory in the given byte order, inside a buffer of `size` bytes. All
// offsets are relative to tiffStart; any 32-bit values are safe.
// Well-formed means:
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
bool IsWellFormedDirectory(const uint8_t *buffer, uint32_t size, uint32_t tiffStart, uint32_t directory,
                           TiffByteOrder order);

// A change of Velmora's: where its eight bytes stand, and the first
// directory's offset that the header held before, as far as the block
// proves it.
struct VelmoraChange {
    uint32_t place;          // VelmoraChangeNotFound when there is none
    uint32_t firstDirectory; // FirstDirectoryUnproven where the block cannot tell
};

// Velmora's latest change before `before`, in a buffer that starts with
// FF D8 and is smaller than 2 GiB: the last k in 1 .. size - 101 where
// - the eight bytes at k are Velmora's 49 49 2A 00 08 00 00 00,
// - no big-endian header 4D 4D 00 2A starts before k (Velmora's rule
// changes the first one, so nothing after one left unchanged is its work),
// - and the block at k is not a genuine little-endian one: its directory
// at 8 does not read well-formed little-endian, or k lies inside a value
// (a maker note, say) of an earlier block with Velmora's eight bytes, where
// its own header was written in the earlier block's time and cannot be
// told from Velmora's.
// The last, because a second run changes a later header than the first did:
// undoing goes from the back. The first directory is proven (see
// OriginalFirstDirectory in the source) where the block shows one
// directory that only its header can point to. Only reads the buffer.
VelmoraChange FindVelmoraChange(const uint8_t *buffer, uint32_t size, uint32_t before = VelmoraChangeNotFound);

// The header that stood at a proven change: big-endian, with its first
// directory at `firstDirectory`.
void RestoredTiffHeader(uint32_t firstDirectory, uint8_t header[8]);

// Writes the restored header over Velmora's latest change where the block
// proves its first directory, and nothing else; Changed when it did.
PatchResult RestoreTiffHeader(uint8_t *buffer, uint32_t size);

#endif
