#include "patch.h"
#include "restore.h"
#include "tiff_header_search.h"

namespace {

// Velmora's rule starts no change in the last 100 bytes.
constexpr uint32_t TailNeverChanged = 100;

// Where Velmora's header says the first directory is.
constexpr uint32_t VelmorasFirstDirectory = 8;

// Offsets inside a directory: its 16-bit entry count, then the 12-byte
// entries, then the next directory's offset. Inside an entry: the tag, the
// field type, the count and the value (or the value's offset).
constexpr uint32_t FirstEntry = 2, EntrySize = 12;
constexpr uint32_t EntryType = 2, EntryCount = 4, EntryValue = 8;
constexpr uint32_t LongType = 4;

// How many bits to shift a value count by to get its size in bytes, for the
// TIFF types 1 to 12: BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED,
// SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE.
constexpr uint8_t TypeSizeShift[12] = {0, 0, 1, 2, 3, 0, 0, 1, 2, 3, 2, 3};

uint32_t Read16(const uint8_t *p, TiffByteOrder order)
{
    return order == TiffByteOrder::BigEndian ? static_cast<uint32_t>(p[0] << 8 | p[1]) : static_cast<uint32_t>(p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t *p, TiffByteOrder order)
{
    return order == TiffByteOrder::BigEndian ? Read16(p, order) << 16 | Read16(p + 2, order)
                                             : Read16(p + 2, order) << 16 | Read16(p, order);
}

// Whether `length` bytes at tiffStart + offset lie inside the buffer, for any
// 32-bit values: only differences that cannot go below 0 are formed, never a
// sum that could wrap.
bool LiesInside(uint32_t size, uint32_t tiffStart, uint32_t offset, uint32_t length)
{
    return tiffStart <= size && offset <= size - tiffStart && length <= size - tiffStart - offset;
}

bool HasVelmorasBytes(const uint8_t *buffer, uint32_t k)
{
    for (uint32_t i = 0; i < sizeof RewrittenTiffHeader; i++)
        if (buffer[k + i] != RewrittenTiffHeader[i])
            return false;
    return true;
}

// A TIFF block inside the buffer, read in one byte order.
struct Block {
    const uint8_t *buffer;
    uint32_t size;
    uint32_t start;
    TiffByteOrder order;
};

bool IsWellFormed(const Block &block, uint32_t directory)
{
    return IsWellFormedDirectory(block.buffer, block.size, block.start, directory, block.order);
}

// Entry i of a well-formed directory; entry `entries` is where the next
// directory's offset stands.
const uint8_t *EntryAt(const Block &block, uint32_t directory, uint32_t i)
{
    return block.buffer + block.start + directory + FirstEntry + EntrySize * i;
}

uint32_t EntriesOf(const Block &block, uint32_t directory)
{
    return Read16(block.buffer + block.start + directory, block.order);
}

// The directories a reader reaches from one: the chain of next directories
// and the Exif, GPS and interoperability directories that entries point
// to. A camera's block has a handful; more than this are not followed.
constexpr uint32_t MostDirectories = 32;

struct DirectoryTree {
    uint32_t count;
    uint32_t at[MostDirectories]; // at[0] is where the walk started
};

bool Holds(const DirectoryTree &tree, uint32_t directory)
{
    for (uint32_t i = 0; i < tree.count; i++)
        if (tree.at[i] == directory)
            return true;
    return false;
}

bool PointsToDirectory(const Block &block, const uint8_t *entry)
{
    const uint32_t tag = Read16(entry, block.order);
    return (tag == 0x8769 || tag == 0x8825 || tag == 0xA005) && Read16(entry + EntryType, block.order) == LongType &&
           Read32(entry + EntryCount, block.order) == 1;
}

void Visit(const Block &block, DirectoryTree &tree, uint32_t directory)
{
    if (directory != 0 && tree.count < MostDirectories && !Holds(tree, directory) && IsWellFormed(block, directory))
        tree.at[tree.count++] = directory;
}

// Every directory reached from `root`, which must be well-formed.
void Walk(const Block &block, uint32_t root, DirectoryTree &tree)
{
    tree.count = 1;
    tree.at[0] = root;
    for (uint32_t i = 0; i < tree.count; i++) {
        const uint32_t directory = tree.at[i];
        const uint32_t entries = EntriesOf(block, directory);
        for (uint32_t e = 0; e < entries; e++) {
            const uint8_t *entry = EntryAt(block, directory, e);
            if (PointsToDirectory(block, entry))
                Visit(block, tree, Read32(entry + EntryValue, block.order));
        }
        Visit(block, tree, Read32(EntryAt(block, directory, entries), block.order));
    }
}

// Whether the well-formed directory `other` and the tree's root are two
// copies of one directory: they reach a directory in common, and neither
// reaches the other.
bool AreCopies(const Block &block, const DirectoryTree &tree, uint32_t other)
{
    DirectoryTree otherTree;
    Walk(block, other, otherTree);
    if (Holds(tree, other) || Holds(otherTree, tree.at[0]))
        return false;
    for (uint32_t i = 1; i < otherTree.count; i++)
        if (Holds(tree, otherTree.at[i]))
            return true;
    return false;
}

// Whether a TIFF header of either byte order starts at `at`: a block of its
// own, with offsets of its own.
bool StartsTiffHeader(const uint8_t *buffer, uint32_t size, uint32_t at)
{
    if (!LiesInside(size, at, 0, sizeof BigEndianTiffMark))
        return false;
    bool big = true, little = true;
    for (uint32_t i = 0; i < sizeof BigEndianTiffMark; i++) {
        big = big && buffer[at + i] == BigEndianTiffMark[i];
        little = little && buffer[at + i] == RewrittenTiffHeader[i];
    }
    return big || little;
}

// The well-formed big-endian directory that follows the header at k: at 8,
// or behind the zero bytes some cameras pad with (it starts at the first
// 16-bit word that is not 0, since no directory has 0 entries); or
// FirstDirectoryUnproven.
uint32_t DirectoryBehindHeader(const uint8_t *buffer, uint32_t size, uint32_t k)
{
    uint32_t directory = VelmorasFirstDirectory;
    while (directory < LargestBlockOffset && LiesInside(size, k, directory, 2) &&
           Read16(buffer + k + directory, TiffByteOrder::BigEndian) == 0)
        directory += 2;
    if (directory > LargestBlockOffset ||
        !IsWellFormedDirectory(buffer, size, k, directory, TiffByteOrder::BigEndian))
        return FirstDirectoryUnproven;
    return directory;
}

// The first directory's offset that the header at k held before Velmora
// wrote 8 over it, where the big-endian block proves it: the directory
// behind the header, unless the block holds a rewritten copy of it.
// A program that rewrites the first directory (to add the orientation, say)
// writes the new one behind the block's other data, points the header at it
// and leaves the old one in place: a well-formed directory further on that
// reaches the same directories as the one behind the header, neither
// reaching the other, is that new one, and was the first. A camera writes
// one first directory, and a rewrite never puts the new copy in front of
// the old one it keeps, so the later copy is the live one. Where there is
// more than one such copy, the block does not say which was written last.
// Behind another TIFF header (a thumbnail's own EXIF, the multi-picture
// index) the bytes belong to a block whose offsets count from elsewhere,
// and a camera that lays both blocks out alike makes its directories look
// like copies: a copy there cannot be told from chance.
uint32_t OriginalFirstDirectory(const uint8_t *buffer, uint32_t size, uint32_t k)
{
    const uint32_t behindHeader = DirectoryBehindHeader(buffer, size, k);
    if (behindHeader == FirstDirectoryUnproven)
        return FirstDirectoryUnproven;
    const Block block = {buffer, size, k, TiffByteOrder::BigEndian};

    DirectoryTree tree;
    Walk(block, behindHeader, tree);
    uint32_t live = behindHeader;
    bool inAnotherBlock = false;
    // The old copy stays whole, so the new one starts behind it.
    const uint32_t behindIt = behindHeader + FirstEntry + EntrySize * EntriesOf(block, behindHeader) + 4;
    for (uint32_t other = behindIt; other <= LargestBlockOffset && LiesInside(size, k, other, 2); other++) {
        inAnotherBlock = inAnotherBlock || StartsTiffHeader(buffer, size, k + other);
        if (!IsWellFormed(block, other) || !AreCopies(block, tree, other))
            continue;
        if (live != behindHeader || inAnotherBlock)
            return FirstDirectoryUnproven;
        live = other;
    }
    return live;
}

// Whether the eight bytes at k lie inside a value of more than four bytes
// (a maker note, say) of the block at p, in the directories reached from
// the one behind its header, read in the byte order it reads well-formed
// in. A rewritten first directory reaches the same values as the old one
// behind the header, so no search for it is needed here.
bool LiesInAValue(const uint8_t *buffer, uint32_t size, uint32_t p, uint32_t k)
{
    Block block = {buffer, size, p, TiffByteOrder::LittleEndian};
    uint32_t root = VelmorasFirstDirectory;
    if (!IsWellFormed(block, root)) {
        block.order = TiffByteOrder::BigEndian;
        root = DirectoryBehindHeader(buffer, size, p);
        if (root == FirstDirectoryUnproven)
            return false;
    }
    DirectoryTree tree;
    Walk(block, root, tree);
    const uint32_t offset = k - p;
    for (uint32_t i = 0; i < tree.count; i++) {
        for (uint32_t e = 0, entries = EntriesOf(block, tree.at[i]); e < entries; e++) {
            const uint8_t *entry = EntryAt(block, tree.at[i], e);
            // Well-formed: the type is 1 to 12 and the length fits 32 bits.
            const uint32_t length = Read32(entry + EntryCount, block.order)
                                    << TypeSizeShift[Read16(entry + EntryType, block.order) - 1];
            const uint32_t value = Read32(entry + EntryValue, block.order);
            if (length >= sizeof RewrittenTiffHeader && offset >= value && offset - value <= length - sizeof RewrittenTiffHeader)
                return true;
        }
    }
    return false;
}

// Whether the block at k, which holds Velmora's eight bytes, is a genuine
// little-endian one: its directory at 8 reads little-endian, and it does
// not sit inside a value of an earlier such block, where it would belong
// to that block's writer and its header might as well have been
// big-endian.
bool IsGenuineLittleEndian(const uint8_t *buffer, uint32_t size, uint32_t k)
{
    if (!IsWellFormedDirectory(buffer, size, k, VelmorasFirstDirectory, TiffByteOrder::LittleEndian))
        return false;
    for (uint32_t p = k > LargestBlockOffset ? k - LargestBlockOffset : 1; p < k; p++)
        if (HasVelmorasBytes(buffer, p) && LiesInAValue(buffer, size, p, k))
            return false;
    return true;
}

} // namespace

bool IsWellFormedDirectory(const uint8_t *buffer, uint32_t size, uint32_t tiffStart, uint32_t directory,
                           TiffByteOrder order)
{
    if (!LiesInside(size, tiffStart, directory, FirstEntry))
        return false;
    const uint8_t *tiff = buffer + tiffStart;
    const uint32_t entries = Read16(tiff + directory, order);
    // The directory lies inside a buffer under 4 GiB, and its entries take
    // at most 12 * 65535 + 6 bytes: no sum here wraps.
    const uint32_t nextDirectoryAt = directory + FirstEntry + EntrySize * entries;
    if (entries == 0 || !LiesInside(size, tiffStart, directory, nextDirectoryAt + 4 - directory))
        return false;

    for (uint32_t at = directory + FirstEntry; at < nextDirectoryAt; at += EntrySize) {
        const uint8_t *entry = tiff + at;
        const uint32_t type = Read16(entry + EntryType, order);
        if (type < 1 || type > 12)
            return false;
        const uint32_t count = Read32(entry + EntryCount, order);
        const uint32_t shift = TypeSizeShift[type - 1];
        // 4 GiB or more: larger than any buffer.
        if (count > 0xFFFFFFFFu >> shift)
            return false;
        const uint32_t length = count << shift;
        if (length > 4 && !LiesInside(size, tiffStart, Read32(entry + EntryValue, order), length))
            return false;
    }
    const uint32_t nextDirectory = Read32(tiff + nextDirectoryAt, order);
    return nextDirectory == 0 || LiesInside(size, tiffStart, nextDirectory, 1);
}

VelmoraChange FindVelmoraChange(const uint8_t *buffer, uint32_t size, uint32_t before)
{
    const VelmoraChange none = {VelmoraChangeNotFound, FirstDirectoryUnproven};
    if (size <= TailNeverChanged || size > LargestChangedSize || buffer[0] != 0xFF || buffer[1] != 0xD8)
        return none;

    // Places run from 1 to size - 101; only those before the first
    // big-endian header left in the buffer can be Velmora's.
    const int32_t end = static_cast<int32_t>(size - TailNeverChanged);
    const int32_t firstBigEndian = FindTiffHeaderWordwise(buffer, 1, end);
    uint32_t limit = static_cast<uint32_t>(firstBigEndian == TiffHeaderNotFound ? end : firstBigEndian);
    if (before < limit)
        limit = before;
    for (uint32_t k = limit; k-- > 1;)
        if (HasVelmorasBytes(buffer, k) && !IsGenuineLittleEndian(buffer, size, k))
            return {k, OriginalFirstDirectory(buffer, size, k)};
    return none;
}

void RestoredTiffHeader(uint32_t firstDirectory, uint8_t header[8])
{
    for (uint32_t i = 0; i < sizeof BigEndianTiffMark; i++)
        header[i] = BigEndianTiffMark[i];
    for (uint32_t i = 0; i < 4; i++)
        header[4 + i] = static_cast<uint8_t>(firstDirectory >> (24 - 8 * i));
}

PatchResult RestoreTiffHeader(uint8_t *buffer, uint32_t size)
{
    const VelmoraChange change = FindVelmoraChange(buffer, size);
    if (change.place == VelmoraChangeNotFound || change.firstDirectory == FirstDirectoryUnproven)
        return NotChanged;
    RestoredTiffHeader(change.firstDirectory, buffer + change.place);
    return Changed;
}
