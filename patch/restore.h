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
// 16-bit number: no offset inside a block reaches this far, and all of a
// block (its directories and their values) lies within this many bytes
// from its header on.
constexpr uint32_t LargestBlockOffset = 0xFFFF;
constexpr uint32_t LargestBlockSize = LargestBlockOffset + 1;

enum class TiffByteOrder { BigEndian, LittleEndian };

// Whether the directory at tiffStart + directory reads as a TIFF directory
// in the given byte order, inside the block at tiffStart: its bytes up to
// LargestBlockSize from tiffStart on, and not past the buffer's `size`.
// All offsets are relative to tiffStart; any 32-bit values are safe.
// It reads when:
// - the entry count is not 0;
// - the count, all 12-byte entries and the 4-byte next-directory offset lie
// inside the block;
// - every entry of a TIFF type (1 to 12, and 13, IFD, a directory pointer)
// has its value, where it is longer than 4 bytes (count times the type's
// size), wholly inside the block;
// - entries of an unknown type (0, 14 and up: some cameras write one) are
// fewer than those of a TIFF type;
// - an entry of a TIFF type holds a value (a count that is not 0): entries
// with nothing in them (tag 0, type 1, count 0, as a maker's own layout
// can read) make no directory;
// - the next-directory offset is 0 or points inside the block.
// A TIFF type read in the other byte order is none (1 to 13 read as 256 and
// up), so a directory that reads has more entries of an unknown type than of
// a TIFF type the other way round: no directory reads in both orders.
// Tags need not ascend: some cameras write them out of order.
bool DirectoryReads(const uint8_t *buffer, uint32_t size, uint32_t tiffStart, uint32_t directory,
                    TiffByteOrder order);

// A change of Velmora's: where its eight bytes stand, and the first
// directory's offset that the header held before, as far as the block
// proves it.
struct VelmoraChange {
    uint32_t place;          // VelmoraChangeNotFound when there is none
    uint32_t firstDirectory; // FirstDirectoryUnproven where the block cannot tell
};

// Going through a buffer's changes from the back, the latest first: a
// second run of Velmora changes a later header than the first did. The
// buffer may be written between calls (a change put back); places already
// met are not met again.
struct VelmoraChangeSearch {
    const uint8_t *buffer;
    uint32_t size;
    uint32_t below; // the next change is found before this place
    uint32_t work;      // what is left of the work allowed for this buffer
    uint32_t blockWork; // what is left of it for the block being judged
    // Behind a change of Velmora's over a marker, where the segments can no
    // longer be followed, no place can be told to lie in one.
    uint32_t segmentsLostAfter;
};

// Starts the search in a buffer that starts with FF D8 and is smaller than
// 2 GiB (any other has no change): the big-endian header left nearest the
// start is found once, and places run from before it, or from size - 101
// where there is none, down to 1.
void StartVelmoraChangeSearch(VelmoraChangeSearch &search, const uint8_t *buffer, uint32_t size);

// The next change, the last k before the places already met where
// - the eight bytes at k are Velmora's 49 49 2A 00 08 00 00 00,
// - no big-endian header 4D 4D 00 2A starts before k (Velmora's rule
// changes the first one, so nothing after one left unchanged is its work),
// - they are no genuine little-endian header: where such a header points,
// at 8, a directory reads little-endian (Velmora never changes a
// directory's entries),
// - and they are not bytes of a value of the block before them (an
// undefined value, say), unless the value is a maker note or a thumbnail,
// which may hold a block of its own, ending with the value.
// The first directory is proven (see OriginalFirstDirectory in the source)
// where the block shows the one root that only its header points to.
// Each block is judged on an allowance of work of its own, and all of them
// on the buffer's, which grows with its size: a block whose allowance runs
// out is reported unproven, and once the buffer's is spent every further
// change is, without being read. Only reads the buffer.
VelmoraChange NextVelmoraChange(VelmoraChangeSearch &search);

// The latest change before `before`, as NextVelmoraChange finds it.
VelmoraChange FindVelmoraChange(const uint8_t *buffer, uint32_t size, uint32_t before = VelmoraChangeNotFound);

// The header that stood at a proven change: big-endian, with its first
// directory at `firstDirectory`.
void RestoredTiffHeader(uint32_t firstDirectory, uint8_t header[8]);

// Writes the restored header over Velmora's latest change where the block
// proves its first directory, and nothing else; Changed when it did.
PatchResult RestoreTiffHeader(uint8_t *buffer, uint32_t size);

#endif
