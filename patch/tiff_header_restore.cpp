#include "jpeg_segments.h"
#include "patch.h"
#include "restore.h"
#include "tiff_header_search.h"

namespace {

// Velmora's rule starts no change in the last 100 bytes.
constexpr uint32_t TailNeverChanged = 100;

// Where Velmora's header says the first directory is.
constexpr uint32_t VelmorasFirstDirectory = 8;

// Past every place of any buffer.
constexpr uint32_t NoPlace = 0xFFFFFFFFu;

// Offsets inside a directory: its 16-bit entry count, then the 12-byte
// entries, then the next directory's offset. Inside an entry: the tag, the
// field type, the count and the value (or the value's offset).
constexpr uint32_t FirstEntry = 2, EntrySize = 12, NextSize = 4;
constexpr uint32_t EntryType = 2, EntryCount = 4, EntryValue = 8;
constexpr uint32_t LongType = 4;
// Cameras give a directory pointer the type LONG or IFD, the one type
// TIFF's later supplements add: a LONG that names a directory.
constexpr uint32_t IfdType = 13;
constexpr uint32_t SmallestDirectory = FirstEntry + EntrySize + NextSize;

// How many bits to shift a value count by to get its size in bytes, for the
// TIFF types 1 to 13: BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED,
// SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE, IFD.
constexpr uint8_t TypeSizeShift[IfdType] = {0, 0, 1, 2, 3, 0, 0, 1, 2, 3, 2, 3, 2};

// The work allowed, in directory entries and places looked at: for one
// block, enough for a camera's many times over; for a buffer, growing only
// with its size.
constexpr uint32_t WorkPerBlock = 1u << 24, WorkPerByte = 16, WorkAtLeast = 1u << 25;

uint32_t Read16(const uint8_t *p, TiffByteOrder order)
{
    return order == TiffByteOrder::BigEndian ? static_cast<uint32_t>(p[0] << 8 | p[1]) : static_cast<uint32_t>(p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t *p, TiffByteOrder order)
{
    return order == TiffByteOrder::BigEndian ? Read16(p, order) << 16 | Read16(p + 2, order)
                                             : Read16(p + 2, order) << 16 | Read16(p, order);
}

bool HasVelmorasBytes(const uint8_t *buffer, uint32_t k)
{
    for (uint32_t i = 0; i < sizeof RewrittenTiffHeader; i++)
        if (buffer[k + i] != RewrittenTiffHeader[i])
            return false;
    return true;
}

// A TIFF block: its header at `start` and its bytes, up to LargestBlockSize
// and not past the buffer, read in one byte order.
struct Block {
    const uint8_t *buffer;
    uint32_t start;
    uint32_t length;
    TiffByteOrder order;
};

Block BlockAt(const uint8_t *buffer, uint32_t size, uint32_t start, TiffByteOrder order)
{
    const uint32_t left = start < size ? size - start : 0;
    return {buffer, start, left < LargestBlockSize ? left : LargestBlockSize, order};
}

// Whether `length` bytes at `offset` and `otherLength` at `other` share a
// byte, both known to lie inside a block (no sum wraps).
bool Overlaps(uint32_t offset, uint32_t length, uint32_t other, uint32_t otherLength)
{
    return offset < other + otherLength && other < offset + length;
}

// Whether `length` bytes at `offset` lie inside the block, for any 32-bit
// values: only differences that cannot go below 0 are formed.
bool Inside(const Block &block, uint32_t offset, uint32_t length)
{
    return offset <= block.length && length <= block.length - offset;
}

const uint8_t *At(const Block &block, uint32_t offset)
{
    return block.buffer + block.start + offset;
}

// Entry i of a directory that fits the block; entry `entries` is where the
// next directory's offset stands.
const uint8_t *EntryAt(const Block &block, uint32_t directory, uint32_t i)
{
    return At(block, directory + FirstEntry + EntrySize * i);
}

uint32_t EntriesOf(const Block &block, uint32_t directory)
{
    return Read16(At(block, directory), block.order);
}

// The length of an entry's value in bytes, where its type is a TIFF type;
// false where it is not, or where the length passes 4 GiB.
bool ValueLength(const Block &block, const uint8_t *entry, uint32_t &length)
{
    const uint32_t type = Read16(entry + EntryType, block.order);
    if (type < 1 || type > IfdType)
        return false;
    const uint32_t count = Read32(entry + EntryCount, block.order), shift = TypeSizeShift[type - 1];
    length = count << shift;
    return count <= 0xFFFFFFFFu >> shift;
}

// How a directory's entries read in the block's byte order: whether its
// table fits (count, entries and next offset inside the block), whether
// all of it does (the values of TIFF types too), how many entries are of a
// TIFF type and how many not, and how many of the former hold a value (a
// count that is not 0).
struct Reading {
    bool table;
    bool fits;
    uint32_t known;
    uint32_t odd;
    uint32_t valued;
};

// How far ReadEntries reads: a search looks at every place of a block, and
// stops reading one as soon as it cannot be what is looked for, with
// `fits` false.
enum class Until {
    End,        // every entry
    Misfit,     // the table does not fit the block
    Unreadable, // that, a value outside, or more entries of an unknown type than can be outweighed
};

// Adds the entries looked at to `examined`.
Reading ReadEntries(const Block &block, uint32_t directory, uint32_t &examined, Until until)
{
    Reading reading = {false, false, 0, 0, 0};
    if (!Inside(block, directory, FirstEntry))
        return reading;
    // At most 65,535 entries: 786,426 bytes, no sum here wraps.
    const uint32_t entries = EntriesOf(block, directory);
    if (entries == 0 || !Inside(block, directory, FirstEntry + EntrySize * entries + NextSize))
        return reading;
    const uint32_t next = Read32(EntryAt(block, directory, entries), block.order);
    reading.table = next == 0 || Inside(block, next, 1);
    if (!reading.table && until != Until::End)
        return reading;
    const uint32_t tableLength = FirstEntry + EntrySize * entries + NextSize;
    bool valuesInside = true;
    for (uint32_t e = 0; e < entries; e++) {
        if (until == Until::Unreadable && (!valuesInside || 2 * reading.odd > entries))
            return reading;
        examined++;
        const uint8_t *entry = EntryAt(block, directory, e);
        const uint32_t type = Read16(entry + EntryType, block.order);
        if (type < 1 || type > IfdType) {
            reading.odd++;
            continue;
        }
        // A value never overlaps its own directory's table: bytes that
        // read so are a run of some other table or value.
        uint32_t length;
        valuesInside = valuesInside && ValueLength(block, entry, length) &&
                       (length <= 4 || (Inside(block, Read32(entry + EntryValue, block.order), length) &&
                                        !Overlaps(Read32(entry + EntryValue, block.order), length, directory, tableLength)));
        reading.known++;
        reading.valued += Read32(entry + EntryCount, block.order) != 0;
    }
    reading.fits = reading.table && valuesInside;
    return reading;
}

// Whether the directory reads in the block's byte order (see
// DirectoryReads); adds the entries looked at to `examined`. `reading` is
// how it reads, read `until` a fault (Misfit: on through entries of unknown
// types and values outside, to tell a table too odd to read).
bool Reads(const Block &block, uint32_t directory, uint32_t &examined, Reading &reading,
           Until until = Until::Unreadable)
{
    reading = ReadEntries(block, directory, examined, until);
    return reading.fits && reading.odd < reading.known && reading.valued != 0;
}

// Takes `units` of the work allowed for the block being judged; false,
// and nothing left of it, when there is not that much.
bool Spend(VelmoraChangeSearch &search, uint64_t units)
{
    if (units > search.blockWork) {
        search.blockWork = 0;
        return false;
    }
    search.blockWork -= units;
    return true;
}

// Whether the directory reads in the block's byte order, paid for with
// the entries looked at; false too when the work allowed is used up.
bool PaidReads(VelmoraChangeSearch &search, const Block &block, uint32_t directory)
{
    uint32_t examined = 0;
    Reading reading;
    const bool reads = Reads(block, directory, examined, reading);
    return Spend(search, 1 + examined) && reads;
}

// How the directory at 8 behind a header with Velmora's bytes reads
// little-endian. Velmora never changes a directory's entries, so a block it
// changed holds big-endian entries there (or no directory at all), and a
// genuine header with Velmora's bytes points to a little-endian directory
// at 8.
enum class LittleEndianReading {
    // A directory that fits the block, with an entry of a TIFF type, no
    // more entries of an unknown type than of a TIFF type (a camera's odd
    // entry: one of two, say), and a big-endian reading that does not fit
    // with more entries of a TIFF type; a big-endian directory read
    // little-endian has no entry of a TIFF type at all, as types 1 to 12
    // read as 256 and up. Or an empty first directory whose next one reads
    // little-endian (some cameras leave IFD0 empty before IFD1); padding
    // read so has no next directory.
    Genuine,
    // A directory that fits but reads no better (mostly entries of unknown
    // types), or whose table fits with entries mostly of TIFF types while a
    // value lies outside, as a camera's genuine one may be. Only a
    // big-endian directory at 8 itself then tells it apart.
    Fits,
    // No directory that fits: nothing a genuine block shows.
    Fails,
};

// Whether a directory of a block already known to be one of its own order
// fits it, with an entry of a TIFF type and no more of an unknown type (an
// IFD pointer of type 13 beside a value, say); paid for with the entries
// looked at.
bool Fits(VelmoraChangeSearch &search, const Block &block, uint32_t directory)
{
    uint32_t examined = 0;
    const Reading reading = ReadEntries(block, directory, examined, Until::Unreadable);
    return Spend(search, 1 + examined) && reading.fits && reading.known != 0 && reading.odd <= reading.known;
}

// The block ends at `end`: a maker note holds a genuine block only within
// itself.
LittleEndianReading ReadLittleEndianAt8(VelmoraChangeSearch &search, uint32_t k, uint32_t end)
{
    const Block little = BlockAt(search.buffer, end, k, TiffByteOrder::LittleEndian);
    if (!Spend(search, 1) || !Inside(little, VelmorasFirstDirectory, SmallestDirectory))
        return LittleEndianReading::Fails;
    if (EntriesOf(little, VelmorasFirstDirectory) == 0) {
        const uint32_t next = Read32(At(little, VelmorasFirstDirectory + FirstEntry), little.order);
        return next != 0 && PaidReads(search, little, next) ? LittleEndianReading::Genuine : LittleEndianReading::Fails;
    }
    uint32_t examined = 0;
    const Reading reading = ReadEntries(little, VelmorasFirstDirectory, examined, Until::End);
    Block big = little;
    big.order = TiffByteOrder::BigEndian;
    const Reading bigReading = ReadEntries(big, VelmorasFirstDirectory, examined, Until::End);
    if (!Spend(search, examined) || !reading.table)
        return LittleEndianReading::Fails;
    if (reading.fits && reading.known != 0 && reading.odd <= reading.known &&
        !(bigReading.fits && bigReading.known > reading.known))
        return LittleEndianReading::Genuine;
    return reading.fits || (reading.known != 0 && reading.odd <= reading.known) ? LittleEndianReading::Fits
                                                                                : LittleEndianReading::Fails;
}

// Whether a TIFF header of either byte order starts at `at`: a block of its
// own, whose offsets count from there.
bool StartsTiffHeader(const Block &block, uint32_t at)
{
    if (!Inside(block, at, sizeof BigEndianTiffMark))
        return false;
    bool big = true, little = true;
    for (uint32_t i = 0; i < sizeof BigEndianTiffMark; i++) {
        big = big && At(block, at)[i] == BigEndianTiffMark[i];
        little = little && At(block, at)[i] == RewrittenTiffHeader[i];
    }
    return big || little;
}

// The directory pointers a reader follows: the next directory, and the
// Exif, GPS and interoperability directories that entries point to.
constexpr uint16_t PointerTags[] = {0x8769, 0x8825, 0xA005};
constexpr uint32_t Pointers = 1 + sizeof PointerTags / sizeof PointerTags[0];

// A camera's block holds a handful of directories, and its maker note
// some dozens of lookalikes; one with more than this is none that can be
// told apart.
constexpr uint32_t MostDirectories = 64;
// The other TIFF headers looked at in a block: a thumbnail's, a maker
// note's, the next block's.
constexpr uint32_t MostHeaders = 8;
// The tables too odd to read looked at in a block.
constexpr uint32_t MostOddTables = 64;

struct Directory {
    uint32_t offset;
    uint32_t entries;
    uint32_t pointer[Pointers]; // the next directory's, then one per tag; 0 where none
    uint64_t reaches;           // the block's directories it leads to, by index, itself not
};

void Describe(const Block &block, uint32_t offset, Directory &directory)
{
    directory.offset = offset;
    directory.entries = EntriesOf(block, offset);
    directory.reaches = 0;
    directory.pointer[0] = Read32(EntryAt(block, offset, directory.entries), block.order);
    for (uint32_t p = 1; p < Pointers; p++)
        directory.pointer[p] = 0;
    for (uint32_t e = 0; e < directory.entries; e++) {
        const uint8_t *entry = EntryAt(block, offset, e);
        const uint32_t tag = Read16(entry, block.order);
        for (uint32_t p = 1; p < Pointers; p++)
            if (tag == PointerTags[p - 1] && Read32(entry + EntryCount, block.order) == 1 &&
                (Read16(entry + EntryType, block.order) == LongType || Read16(entry + EntryType, block.order) == IfdType))
                directory.pointer[p] = Read32(entry + EntryValue, block.order);
    }
}

// The end of a directory's table: its count, entries and next offset.
uint32_t TableEnd(const Directory &directory)
{
    return directory.offset + FirstEntry + EntrySize * directory.entries + NextSize;
}

// Whether `length` bytes at `offset` lie within the `size` bytes at
// `start`, for any 32-bit values.
bool Within(uint32_t offset, uint32_t length, uint32_t start, uint32_t size)
{
    return offset >= start && offset - start <= size && length <= size - (offset - start);
}

// Whether the directory points to `offset`: as its next directory, or
// with an entry of one LONG or IFD value that is that offset. Beside the
// Exif, GPS and interoperability pointers, cameras point to directories of
// their own so (a maker note's preview directory, SubIFDs).
bool PointsTo(const Block &block, const Directory &directory, uint32_t offset)
{
    if (directory.pointer[0] == offset)
        return true;
    for (uint32_t e = 0; e < directory.entries; e++) {
        const uint8_t *entry = EntryAt(block, directory.offset, e);
        const uint32_t type = Read16(entry + EntryType, block.order);
        if ((type == LongType || type == IfdType) && Read32(entry + EntryCount, block.order) == 1 &&
            Read32(entry + EntryValue, block.order) == offset)
            return true;
    }
    return false;
}

// What of a directory holds `length` bytes at `offset`.
enum class Holding {
    None,
    Table,    // its entry table
    Value,    // one of its values of more than four bytes
    OwnBlock, // its maker note (tag 0x927C) or the thumbnail it points to
              // (tags 0x0201 and 0x0202), which may hold a block of their
              // own: a maker's directories, the thumbnail's own EXIF
};

// Where something lies in the buffer, from its start up to its end.
struct Span {
    uint32_t start;
    uint32_t end;
};

// What of the directory holds `length` bytes at `offset`; `span` is where
// that lies, counted from the buffer's start.
Holding HeldBy(const Block &block, const Directory &directory, uint32_t offset, uint32_t length, Span &span)
{
    if (Within(offset, length, directory.offset, TableEnd(directory) - directory.offset)) {
        span = {block.start + directory.offset, block.start + TableEnd(directory)};
        return Holding::Table;
    }
    // Without both tags there is no thumbnail: its length alone would hold
    // everything from the block's start.
    uint32_t thumbnail = 0, thumbnailLength = 0;
    bool thumbnailAt = false;
    for (uint32_t e = 0; e < directory.entries; e++) {
        const uint8_t *entry = EntryAt(block, directory.offset, e);
        const uint32_t tag = Read16(entry, block.order), value = Read32(entry + EntryValue, block.order);
        uint32_t valueLength;
        if (!ValueLength(block, entry, valueLength))
            continue;
        if (tag == 0x0201) {
            thumbnail = value;
            thumbnailAt = true;
        } else if (tag == 0x0202)
            thumbnailLength = value;
        // A value over the block's own header is none that holds anything
        // (an odd entry of type IFD and a count, pointing to 0).
        else if (valueLength > 4 && value >= sizeof RewrittenTiffHeader && Within(offset, length, value, valueLength)) {
            span = {block.start + value, block.start + value + valueLength};
            return tag == 0x927C ? Holding::OwnBlock : Holding::Value;
        }
    }
    // The two values are no thumbnail unless they lie in the block.
    if (!thumbnailAt || !Inside(block, thumbnail, thumbnailLength) ||
        !Within(offset, length, thumbnail, thumbnailLength))
        return Holding::None;
    span = {block.start + thumbnail, block.start + thumbnail + thumbnailLength};
    return Holding::OwnBlock;
}

bool Holds(const Block &block, const Directory &directory, uint32_t offset, uint32_t length)
{
    Span span;
    return HeldBy(block, directory, offset, length, span) != Holding::None;
}

// Whether two directories play one part: the same pointer tags and next
// directory, each to the same directory, and at least one of them.
bool SamePart(const Directory &a, const Directory &b)
{
    bool any = false;
    for (uint32_t p = 0; p < Pointers; p++) {
        if (a.pointer[p] != b.pointer[p])
            return false;
        any = any || a.pointer[p] != 0;
    }
    return any;
}

// Sets the `reaches` of each directory among `members`: the members it
// points to, directly or through others.
void Link(const Block &block, Directory *directories, uint32_t count, uint64_t members)
{
    for (uint32_t d = 0; d < count; d++)
        for (uint32_t other = 0; other < count; other++)
            if ((members >> d & 1) && (members >> other & 1) && other != d &&
                PointsTo(block, directories[d], directories[other].offset))
                directories[d].reaches |= uint64_t{1} << other;
    // Each round adds one more step; no path is longer than `count` steps.
    for (uint32_t round = 0; round < count; round++)
        for (uint32_t d = 0; d < count; d++)
            for (uint32_t other = 0; other < count; other++)
                if (directories[d].reaches >> other & 1)
                    directories[d].reaches |= directories[other].reaches & ~(uint64_t{1} << d);
}

// Whether a value of more than four bytes of the directory lies over the
// block's header; paid for with the entries looked at.
bool ValueOverTheHeader(VelmoraChangeSearch &search, const Block &block, uint32_t directory)
{
    const uint32_t entries = EntriesOf(block, directory);
    if (!Spend(search, entries))
        return true;
    for (uint32_t e = 0; e < entries; e++) {
        const uint8_t *entry = EntryAt(block, directory, e);
        uint32_t length;
        if (ValueLength(block, entry, length) && length > 4 &&
            Read32(entry + EntryValue, block.order) < sizeof RewrittenTiffHeader)
            return true;
    }
    return false;
}

// Whether the bytes from 8 up to the first directory are what a camera or
// an editor leaves there: zero padding, a few bytes too short to hold a
// directory that read as a table of entries of unknown types (a Pentax's
// 00 01), or the tables and values of the block's other directories (the
// Exif directory at 8, an editor's old copy). Bytes of some other
// layout there (a maker note's own) do not make a block whose first
// directory lies further on, nor do the first directory's own values: a
// lookalike's values may claim anything, even bytes a later change of
// Velmora's broke.
bool GapAccounted(const Block &block, const Directory *directories, uint32_t count, uint64_t members, uint32_t first)
{
    // A table at 8 that fits the block with entries of TIFF types, where
    // the header points, is a directory too odd to read (an IFD0 of unknown
    // types, a value outside the block) unless it is a member: what stands
    // further on is no first directory the block proves.
    if (first == VelmorasFirstDirectory)
        return true;
    uint32_t examined = 0;
    const Reading atEight = ReadEntries(block, VelmorasFirstDirectory, examined, Until::End);
    bool memberAtEight = false;
    for (uint32_t d = 0; d < count; d++)
        memberAtEight = memberAtEight || ((members >> d & 1) && directories[d].offset == VelmorasFirstDirectory);
    if (atEight.table && atEight.known != 0 && !memberAtEight)
        return false;
    // A few bytes, too few for a directory, are padding, or the count of
    // entries of unknown types only that lie in the block (a Pentax's
    // 00 01); any others are some other layout's.
    if (first - VelmorasFirstDirectory < SmallestDirectory) {
        bool zeros = true;
        for (uint32_t at = VelmorasFirstDirectory; at < first; at++)
            zeros = zeros && *At(block, at) == 0;
        return zeros || (atEight.odd != 0 && atEight.known == 0);
    }
    for (uint32_t at = VelmorasFirstDirectory; at < first; at++) {
        if (*At(block, at) == 0)
            continue;
        bool held = false;
        for (uint32_t d = 0; d < count && !held; d++)
            held = (members >> d & 1) && directories[d].offset != first && Holds(block, directories[d], at, 1);
        if (!held)
            return false;
    }
    return true;
}

// The directories of a big-endian block and its members (steps 1 to 4 of
// OriginalFirstDirectory).
struct Survey {
    Directory directories[MostDirectories];
    uint32_t count;
    uint32_t own;     // the directories standing before another block's header
    uint32_t ownEnd;  // where that header stands, else the end looked at
    uint64_t members; // by index
    uint64_t held;    // inside a table, value or thumbnail of another one, by index
    uint32_t entries; // of all the directories
    // Tables that fit with an entry of a TIFF type holding a value, and yet
    // do not read (mostly entries of unknown types, or a value outside the
    // block): each may be a first directory too odd to read.
    uint32_t odd[MostOddTables];
    uint32_t oddCount;
};

// Surveys the big-endian block; false where it cannot be told apart: more
// directories or headers than are looked at, or the work allowed spent.
// Where the block's end is known (`bounded`: its marker segment's, or that
// of the maker note or thumbnail holding it), its directories stand before
// `end` (counted from the block's header), and another header there outside
// every value is stray bytes that ends nothing; elsewhere such a header is
// what tells where the block ends. Values are read wherever the block
// reaches: one that runs past the segment makes no directory of the block
// a lookalike.
bool SurveyBlock(VelmoraChangeSearch &search, const Block &block, bool bounded, uint32_t end, Survey &survey)
{
    Directory *directories = survey.directories;
    uint32_t headers[MostHeaders];
    uint32_t count = 0, headerCount = 0, entries = 0;
    survey.oddCount = 0;
    for (uint32_t at = VelmorasFirstDirectory; Inside(block, at, sizeof RewrittenTiffHeader) && at < end; at++) {
        if (!Spend(search, 1))
            return false;
        if (!bounded && StartsTiffHeader(block, at)) {
            if (headerCount < MostHeaders)
                headers[headerCount++] = at;
            continue;
        }
        if (!Inside(block, at, SmallestDirectory))
            continue;
        uint32_t examined = 0;
        Reading reading;
        const bool reads = Reads(block, at, examined, reading, Until::Misfit);
        if (!Spend(search, 1 + examined))
            return false;
        if (!reads) {
            if (reading.fits && reading.valued != 0) {
                if (survey.oddCount == MostOddTables)
                    return false;
                survey.odd[survey.oddCount++] = at;
            }
            continue;
        }
        if (count == MostDirectories)
            return false;
        Describe(block, at, directories[count]);
        entries += directories[count].entries;
        count++;
    }
    // Every directory is weighed against every other one, entry by entry,
    // three times (held, members, links); closing the links and weighing
    // the candidates take at most count^3 steps each.
    if (!Spend(search, 3 * count * entries + 2 * count * count * count + MostHeaders * entries))
        return false;
    // Entry tables first: the directories come in the order they stand,
    // and one that starts inside the table of one before it is a run of
    // that table's bytes. Then values: a directory inside a value of
    // another (a maker note's own) is no member either.
    uint64_t tables = 0;
    for (uint32_t d = 0, tablesEnd = 0; d < count; d++)
        if (directories[d].offset >= tablesEnd) {
            tables |= uint64_t{1} << d;
            tablesEnd = TableEnd(directories[d]);
        }
    // The block ends at the first other header that no directory before
    // it holds in a value.
    uint32_t own = count;
    survey.ownEnd = end;
    for (uint32_t h = 0; h < headerCount && survey.ownEnd == end; h++) {
        bool held = false;
        for (uint32_t d = 0; d < count && directories[d].offset < headers[h] && !held; d++)
            held = (tables >> d & 1) && Holds(block, directories[d], headers[h], sizeof RewrittenTiffHeader);
        if (held)
            continue;
        own = 0;
        while (own < count && directories[own].offset < headers[h])
            own++;
        survey.ownEnd = headers[h];
    }
    // A header may come after the ones looked at: none of them may be
    // outside every value then, as nothing tells where this block ends.
    if (headerCount == MostHeaders && own == count)
        return false;
    // Only a directory that no other one holds can vouch for what its
    // values hold: a lookalike inside a value may claim anything.
    uint64_t held = 0;
    for (uint32_t d = 0; d < own; d++)
        for (uint32_t other = 0; other < own; other++)
            if (other != d && (tables >> other & 1) && Holds(block, directories[other], directories[d].offset, 1))
                held |= uint64_t{1} << d;
    uint64_t members = 0;
    for (uint32_t d = 0; d < own; d++) {
        bool inner = !(tables >> d & 1);
        for (uint32_t other = 0; other < own && !inner; other++)
            inner = other != d && (tables >> other & 1) && !(held >> other & 1) &&
                    Holds(block, directories[other], directories[d].offset, 1);
        if (!inner)
            members |= uint64_t{1} << d;
    }
    survey.count = count;
    survey.own = own;
    survey.members = members;
    survey.held = held;
    survey.entries = entries;
    return true;
}

// Whether something elsewhere in the block, outside every table, value and
// thumbnail of the members, says `first` is not the first directory:
// - an Exif, GPS or interoperability pointer entry pointing to it, or the
//   next offset of a table there that fits (with entries of TIFF types
//   where `first` is at 8): that of an IFD0 too odd to read (mostly
//   entries of unknown types) pointing to the GPS directory at 8, or on to
//   its IFD1. Such an entry, tag, type, count and value, does not stand
//   anywhere by chance;
// - where `first` is not at 8, any table of the block's own bytes (before
//   another block's header) that fits with an entry of a TIFF type holding
//   a value: an IFD0 too odd to read (mostly entries of unknown types, a
//   value outside the block) may stand there, and a lookalike in the bytes
//   before it only looks first;
// - Velmora's bytes where the block's end is known (`bounded`: all bytes up
//   to it are the block's), not all inside one member's value, maker note
//   or thumbnail: a later change that could not be put back; what
//   stood there is unknown, the next offset of the first directory as like
//   as not, and the directories that read now prove nothing.
bool RefutedElsewhere(VelmoraChangeSearch &search, const Block &block, bool bounded, uint32_t end,
                      const Survey &survey, const Directory &first)
{
    for (uint32_t at = VelmorasFirstDirectory; Inside(block, at, EntrySize) && at < end; at++) {
        if (!Spend(search, 1))
            return true;
        const uint8_t *entry = At(block, at);
        const uint32_t tag = Read16(entry, block.order), type = Read16(entry + EntryType, block.order);
        bool refutes = false;
        for (uint32_t p = 1; p < Pointers; p++)
            refutes = refutes || tag == PointerTags[p - 1];
        refutes = refutes && (type == LongType || type == IfdType) && Read32(entry + EntryCount, block.order) == 1 &&
                  Read32(entry + EntryValue, block.order) == first.offset;
        // Or the next offset of a table that fits. Its entries are read
        // whole, as most of them may be of unknown types, and only where the
        // next offset matches: reading every place's entries costs far more,
        // and is done below only for a first directory not at 8. Where the
        // first directory is not at 8, even a table of unknown types alone
        // (an index's one odd entry) refutes it: nothing else proves it
        // first.
        const uint32_t entries = EntriesOf(block, at);
        if (!refutes && at != first.offset && entries != 0 &&
            Inside(block, at, FirstEntry + EntrySize * entries + NextSize) &&
            Read32(EntryAt(block, at, entries), block.order) == first.offset) {
            uint32_t examined = 0;
            const Reading reading = ReadEntries(block, at, examined, Until::End);
            refutes = Spend(search, examined) && reading.table &&
                      (reading.known != 0 || first.offset != VelmorasFirstDirectory);
        }
        if (!refutes && at != first.offset && first.offset != VelmorasFirstDirectory && at < survey.ownEnd) {
            uint32_t examined = 0;
            const Reading reading = ReadEntries(block, at, examined, Until::Misfit);
            refutes = Spend(search, examined) && reading.table && reading.valued != 0;
        }
        const bool velmoras = !refutes && bounded && HasVelmorasBytes(block.buffer, block.start + at);
        if (!refutes && !velmoras)
            continue;
        // Velmora's eight bytes must lie wholly in a member's value: over a
        // value's end, or in an entry table, they may have changed entries
        // (a pointer lost, and the directory it named looks first).
        const uint32_t length = velmoras ? sizeof RewrittenTiffHeader : 1;
        bool held = false;
        for (uint32_t d = 0; d < survey.count && !held; d++) {
            Span span;
            const Holding holding = (survey.members >> d & 1) && Spend(search, survey.directories[d].entries)
                                        ? HeldBy(block, survey.directories[d], at, length, span)
                                        : Holding::None;
            held = velmoras ? holding == Holding::Value || holding == Holding::OwnBlock : holding != Holding::None;
        }
        if (!held)
            return true;
    }
    return false;
}

// The first directory's offset that the header at k held before Velmora
// wrote 8 over it, where the big-endian block, its directories before
// `end` (`bounded` where that is known to be the block's end), proves it.
//
// The first directory is the block's root: the header points to it and no
// directory of the block does (every other one is reached from it, or from
// a directory it reaches). So:
// 1. Every place from 8 on where a directory reads big-endian is looked
//    at, up to LargestBlockSize: no block in a JPEG reaches further.
// 2. One that starts inside the entry table of one before it is a run of
//    that table's bytes, no directory.
// 3. The block ends at another TIFF header (of either byte order) that no
//    directory before it holds in a value: from there on the bytes belong
//    to a block whose offsets count from that header (the multi-picture
//    index). One inside a value is the value's own (a maker note's, a
//    thumbnail's).
// 4. A directory inside a value or the thumbnail of another one is no
//    member of the block: a maker note's own directories are reached
//    through a tag's value, never through a directory pointer. Only a
//    directory no other one holds vouches for its values so.
// 5. A member another one points to is not the first.
// 6. A root that plays the part of a directory reached from another root
//    (the same pointers to the same directories) is a sub-directory an
//    editor rewrote and left in place, not the first.
// 7. What remains are the candidates. One is the first directory. An
//    editor that rewrites the first directory writes the new one behind
//    the block's data, points the header at it and leaves the old one in
//    place: two roots that play one part, the later the live one (a
//    rewrite never puts the new copy in front of the old one it keeps).
//    Any other pair of candidates, or more than one later copy, does not
//    say which the header held: nothing is proven.
// 8. The bytes between 8 and the first directory are accounted for (see
//    GapAccounted).
// 9. Behind another block's header a directory laid out like this block's
//    can play the first directory's part by chance: where one does, it
//    cannot be told from a rewritten copy, and nothing is proven.
// 10. Nothing outside the members points to it, and no later change that
//    could not be put back lies there (see RefutedElsewhere).
// 11. No table outside the members fits with values, as a directory too
//    odd to read would.
uint32_t OriginalFirstDirectory(VelmoraChangeSearch &search, uint32_t k, uint32_t end, bool bounded)
{
    const Block block = BlockAt(search.buffer, search.size, k, TiffByteOrder::BigEndian);
    Survey survey;
    if (!SurveyBlock(search, block, bounded, end - k, survey))
        return FirstDirectoryUnproven;
    Directory *directories = survey.directories;
    const uint32_t count = survey.count, own = survey.own, entries = survey.entries;
    const uint64_t members = survey.members;
    // A directory at 8, where Velmora's header points, that reads and yet
    // counts as bytes of another one's value: the block contradicts itself
    // (a lookalike's value can claim anything), and nothing is proven.
    if (count != 0 && directories[0].offset == VelmorasFirstDirectory && !(members & 1))
        return FirstDirectoryUnproven;
    Link(block, directories, count, members);
    uint64_t roots = members;
    for (uint32_t d = 0; d < count; d++)
        roots &= ~directories[d].reaches;

    uint64_t candidates = roots;
    for (uint32_t r = 0; r < count; r++)
        for (uint32_t other = 0; other < count; other++)
            for (uint32_t y = 0; y < count; y++)
                if ((roots >> r & 1) && (roots >> other & 1) && other != r && (directories[other].reaches >> y & 1) &&
                    y != r && SamePart(directories[y], directories[r]))
                    candidates &= ~(uint64_t{1} << r);

    uint32_t first = count, live = count;
    for (uint32_t d = 0; d < count; d++) {
        if (!(candidates >> d & 1))
            continue;
        if (first == count)
            first = d;
        else if (live == count && SamePart(directories[first], directories[d]))
            live = d;
        else
            return FirstDirectoryUnproven;
    }
    if (first == count)
        return FirstDirectoryUnproven;
    const uint32_t proven = live == count ? first : live;
    // One inside a value or the thumbnail of another directory may be that
    // value's own, even where that one cannot vouch for it (each inside
    // the other): nothing is proven.
    if (survey.held >> proven & 1)
        return FirstDirectoryUnproven;
    // One further on than 8 with a value over the block's header is a
    // lookalike in the bytes before the real first directory.
    if (directories[proven].offset != VelmorasFirstDirectory &&
        ValueOverTheHeader(search, block, directories[proven].offset))
        return FirstDirectoryUnproven;
    if (!Spend(search, uint64_t{directories[proven].offset} * entries) ||
        !GapAccounted(block, directories, count, members, directories[proven].offset))
        return FirstDirectoryUnproven;
    for (uint32_t d = own; d < count; d++)
        if (SamePart(directories[d], directories[proven]))
            return FirstDirectoryUnproven;
    if (RefutedElsewhere(search, block, bounded, end - k, survey, directories[proven]))
        return FirstDirectoryUnproven;
    // A table too odd to read that no member holds may be the first
    // directory itself (a few entries, most of unknown types), beside a
    // lookalike that only looks first.
    if (!Spend(search, uint64_t{survey.oddCount} * entries))
        return FirstDirectoryUnproven;
    for (uint32_t t = 0; t < survey.oddCount; t++) {
        bool held = false;
        for (uint32_t d = 0; d < count && !held; d++)
            held = (members >> d & 1) && Holds(block, directories[d], survey.odd[t], 1);
        if (!held)
            return FirstDirectoryUnproven;
    }
    return directories[proven].offset;
}


// Where a place lies among the blocks before it: Velmora's bytes inside a
// value or an entry table of another block are bytes of that block, unless
// the value is a block of its own.
enum class Enclosure {
    None,     // no block before it holds it: a block of its own
    OwnBlock, // in a maker note or a thumbnail: a block of its own, ending with it
    Data,     // in any other value or in an entry table
};

// The marker segments walked to find the one a place lies in: a camera's
// photo has a dozen before its image data.
constexpr uint32_t MostSegments = 64;
// The longest identifier a segment starts with before its TIFF block.
constexpr uint32_t LongestIdentifier = 16;

// The little-endian TIFF headers looked at before a place, the nearest
// first, for a block that holds it.
constexpr uint32_t MostEnclosingHeaders = 4;

// The marker segment holding the eight bytes at k among those of the JPEG
// from `jpeg` (its FF D8) up to `jpegEnd`, where they can be followed that
// far: its payload's start and its end, counted from the buffer's start
// (else `end` stays as it is).
bool SegmentIn(VelmoraChangeSearch &search, uint32_t jpeg, uint32_t jpegEnd, uint32_t k, uint32_t &payload,
               uint32_t &end)
{
    uint32_t inJpeg, segmentEnd;
    if (!Spend(search, MostSegments) || !FindSegment(search.buffer + jpeg, jpegEnd - jpeg, k - jpeg,
                                                     sizeof RewrittenTiffHeader, MostSegments, inJpeg, segmentEnd))
        return false;
    payload = jpeg + inJpeg;
    end = jpeg + segmentEnd;
    return true;
}

// The photo's marker segment holding the eight bytes at k: its payload's
// start and its end (else the buffer's).
bool SegmentOf(VelmoraChangeSearch &search, uint32_t k, uint32_t &payload, uint32_t &end)
{
    end = search.size;
    return SegmentIn(search, 0, search.size, k, payload, end);
}

// Whether the TIFF header at k is its segment's block: within the
// identifier's length from the payload's start, and the first header there.
bool HeadsItsSegment(const VelmoraChangeSearch &search, uint32_t k, uint32_t payload)
{
    if (k - payload > LongestIdentifier)
        return false;
    const Block segment = BlockAt(search.buffer, search.size, payload, TiffByteOrder::BigEndian);
    for (uint32_t at = 0; at < k - payload; at++)
        if (StartsTiffHeader(segment, at))
            return false;
    return true;
}

// What a place inside what the directory holds is.
Enclosure EnclosureOf(Holding holding)
{
    return holding == Holding::None ? Enclosure::None
           : holding == Holding::OwnBlock ? Enclosure::OwnBlock
                                          : Enclosure::Data;
}

// What a genuine little-endian block holds of the byte at `offset`, read
// from its first directory along the directory pointers.
Enclosure HeldInTree(VelmoraChangeSearch &search, const Block &block, uint32_t root, uint32_t offset, Span &span)
{
    uint32_t tree[MostDirectories], count = 1;
    tree[0] = root;
    for (uint32_t i = 0; i < count; i++) {
        if (!Fits(search, block, tree[i]))
            continue;
        Directory directory;
        Describe(block, tree[i], directory);
        const Enclosure enclosure = EnclosureOf(HeldBy(block, directory, offset, 1, span));
        if (enclosure != Enclosure::None)
            return enclosure;
        for (uint32_t d = 0; d < Pointers; d++) {
            bool known = directory.pointer[d] == 0;
            for (uint32_t j = 0; j < count && !known; j++)
                known = tree[j] == directory.pointer[d];
            if (!known && count < MostDirectories)
                tree[count++] = directory.pointer[d];
        }
    }
    return Enclosure::None;
}

// What the block whose little-endian header stands at p holds of the byte
// at `offset`: a genuine block (with Velmora's bytes or another offset) read
// from its first directory, or Velmora's change read through its members,
// whether or not they prove its first directory; its directories stand
// before `limit` (`bounded` where that is known to be its end).
Enclosure HeldInBlock(VelmoraChangeSearch &search, uint32_t p, uint32_t offset, uint32_t limit, bool bounded,
                      Span &span)
{
    const Block little = BlockAt(search.buffer, search.size, p, TiffByteOrder::LittleEndian);
    if (!HasVelmorasBytes(search.buffer, p)) {
        const uint32_t first = Read32(At(little, 4), little.order);
        return HeldInTree(search, little, first, offset, span);
    }
    if (ReadLittleEndianAt8(search, p, search.size) == LittleEndianReading::Genuine)
        return HeldInTree(search, little, VelmorasFirstDirectory, offset, span);
    const Block big = BlockAt(search.buffer, search.size, p, TiffByteOrder::BigEndian);
    Survey survey;
    if (!SurveyBlock(search, big, bounded, limit - p, survey) || !Spend(search, survey.entries))
        return Enclosure::None;
    for (uint32_t d = 0; d < survey.count; d++) {
        const Enclosure enclosure =
            survey.members >> d & 1 ? EnclosureOf(HeldBy(big, survey.directories[d], offset, 1, span)) : Enclosure::None;
        if (enclosure != Enclosure::None)
            return enclosure;
    }
    return Enclosure::None;
}

bool LittleEndianMarkAt(const VelmoraChangeSearch &search, uint32_t p)
{
    return search.buffer[p] == 0x49 && search.buffer[p + 1] == 0x49 && search.buffer[p + 2] == 0x2A &&
           search.buffer[p + 3] == 0x00;
}

// What holds the eight bytes at k among the blocks whose little-endian
// headers stand before k (and no further than a block reaches), where the
// marker segments cannot be followed to k: the nearest that holds them in
// a table or a value, each with its directories before its own segment's
// end where that is known. A maker note (tag 0x927C) and a thumbnail (with
// its own EXIF) may hold a block of their own, which then lies within them
// (`span`).
Enclosure Enclose(VelmoraChangeSearch &search, uint32_t k, Span &span)
{
    // No block reaches further than LargestBlockOffset.
    const uint32_t from = k > LargestBlockOffset ? k - LargestBlockOffset : 1;
    uint32_t p = k;
    for (uint32_t tries = 0; tries < MostEnclosingHeaders; tries++) {
        do
            p--;
        while (p > from && !LittleEndianMarkAt(search, p));
        if (!Spend(search, k - p) || !LittleEndianMarkAt(search, p) || p < from)
            return Enclosure::None;
        uint32_t payload, blockEnd;
        const bool bounded = SegmentOf(search, p, payload, blockEnd);
        const Enclosure enclosure = HeldInBlock(search, p, k - p, blockEnd, bounded, span);
        if (enclosure != Enclosure::None)
            return enclosure;
        if (p == from)
            return Enclosure::None;
    }
    return Enclosure::None;
}

// What holds the eight bytes at k in the marker segment whose payload
// starts at `payload` and that ends at `end`. The segment's own block,
// right behind its identifier, holds everything in it: a place that is not
// that block's header is bytes of it, unless it lies in a maker note or a
// thumbnail. There the note's own block, within an identifier's length of
// its start, or the block behind the identifier of the thumbnail's own
// segment, holds it in turn; Velmora's bytes anywhere else in them are
// data, whatever they are followed by.
Enclosure EncloseInSegment(VelmoraChangeSearch &search, uint32_t k, uint32_t payload, uint32_t end, Span &span)
{
    for (bool nested = false;; nested = true) {
        span = {payload, end};
        if (HeadsItsSegment(search, k, payload))
            return nested ? Enclosure::OwnBlock : Enclosure::None;
        uint32_t head = payload;
        while (head < k && head - payload <= LongestIdentifier && !LittleEndianMarkAt(search, head))
            head++;
        if (head == k || head - payload > LongestIdentifier)
            return Enclosure::Data;
        Span holder;
        if (HeldInBlock(search, head, k - head, end, true, holder) != Enclosure::OwnBlock || holder.start <= head)
            return Enclosure::Data;
        payload = holder.start;
        if (holder.end > holder.start && holder.end < end)
            end = holder.end;
        // A thumbnail is a JPEG of its own: its block stands in its segment.
        const uint8_t *thumbnail = search.buffer + payload;
        if (end - payload > 2 && thumbnail[0] == 0xFF && thumbnail[1] == 0xD8 &&
            !SegmentIn(search, payload, end, k, payload, end))
            return Enclosure::Data;
    }
}

} // namespace

bool DirectoryReads(const uint8_t *buffer, uint32_t size, uint32_t tiffStart, uint32_t directory,
                    TiffByteOrder order)
{
    uint32_t examined = 0;
    Reading reading;
    return Reads(BlockAt(buffer, size, tiffStart, order), directory, examined, reading);
}

void StartVelmoraChangeSearch(VelmoraChangeSearch &search, const uint8_t *buffer, uint32_t size)
{
    search = {buffer, size, 0, 0, 0, NoPlace};
    if (size <= TailNeverChanged || size > LargestChangedSize || buffer[0] != 0xFF || buffer[1] != 0xD8)
        return;
    // Places run from 1 to size - 101; only those before the first
    // big-endian header left in the buffer can be Velmora's.
    const int32_t end = static_cast<int32_t>(size - TailNeverChanged);
    const int32_t firstBigEndian = FindTiffHeaderWordwise(buffer, 1, end);
    search.below = static_cast<uint32_t>(firstBigEndian == TiffHeaderNotFound ? end : firstBigEndian);
    // Where the segments lead to the image data, Velmora's rule changed
    // only a header whose eight bytes all lie before it.
    const uint32_t imageData = FindImageDataStart(buffer, size);
    if (imageData != ImageDataStartUnknown) {
        const uint32_t lastPlace = imageData < sizeof RewrittenTiffHeader ? 0 : imageData - sizeof RewrittenTiffHeader;
        if (lastPlace + 1 < search.below)
            search.below = lastPlace + 1;
    } else {
        // Velmora's rule changes a big-endian header wherever it stands,
        // even over the end of a segment and the next one's marker; from
        // there on the segments followed so far are lost.
        const uint32_t walkFailure = FindSegmentWalkFailure(buffer, size);
        if (walkFailure > 2)
            for (uint32_t p = walkFailure < sizeof RewrittenTiffHeader ? 1 : walkFailure - 7;
                 p <= walkFailure && p + sizeof RewrittenTiffHeader <= size && search.segmentsLostAfter == NoPlace;
                 p++)
                if (HasVelmorasBytes(buffer, p))
                    search.segmentsLostAfter = p;
    }
    search.work = size < (0xFFFFFFFFu - WorkAtLeast) / WorkPerByte ? WorkAtLeast + WorkPerByte * size : 0xFFFFFFFFu;
}

VelmoraChange NextVelmoraChange(VelmoraChangeSearch &search)
{
    for (uint32_t k = search.below; k-- > 1;) {
        if (!HasVelmorasBytes(search.buffer, k))
            continue;
        search.below = k;
        // Each block is judged on an allowance of its own, taken from what
        // is left of the buffer's: one that cannot be proven does not use
        // up what the next one needs, and once the buffer's is spent, no
        // place is read any further.
        const uint32_t allowance = search.work < WorkPerBlock ? search.work : WorkPerBlock;
        search.blockWork = allowance;
        // Where the marker segments can be followed, a block of its own
        // lies in one segment, right behind the segment's identifier
        // ("Exif", "MPF"), or in a maker note or a thumbnail.
        uint32_t payload, end;
        const bool inSegment = SegmentOf(search, k, payload, end);
        Span holder = {0, search.size};
        const Enclosure enclosure =
            inSegment                       ? EncloseInSegment(search, k, payload, end, holder)
            : k > search.segmentsLostAfter ? Enclosure::Data
                                           : Enclose(search, k, holder);
        // The block ends with its segment or with what holds it, whichever
        // ends first.
        if (holder.end < end)
            end = holder.end;
        // Bytes of a value or a table may have been a big-endian header
        // Velmora changed (its rule changes the first one wherever it
        // stands), and nothing there tells what stood behind it: not even a
        // little-endian directory behind them, which may be the bytes of
        // the block around them.
        const LittleEndianReading little =
            enclosure == Enclosure::Data ? LittleEndianReading::Fails : ReadLittleEndianAt8(search, k, end);
        uint32_t firstDirectory = FirstDirectoryUnproven;
        if (enclosure != Enclosure::Data && little != LittleEndianReading::Genuine) {
            firstDirectory = OriginalFirstDirectory(search, k, end, inSegment || enclosure == Enclosure::OwnBlock);
            // Inside a maker note or a thumbnail, a block's own first
            // directory stands at 8 (a Nikon's); one further on may be a
            // lookalike in a maker's layout of its own behind zero bytes.
            if ((little == LittleEndianReading::Fits || enclosure == Enclosure::OwnBlock) &&
                firstDirectory != VelmorasFirstDirectory)
                firstDirectory = FirstDirectoryUnproven;
        }
        search.work -= allowance - search.blockWork;
        if (little != LittleEndianReading::Genuine || search.blockWork == 0)
            return {k, firstDirectory};
    }
    search.below = 0;
    return {VelmoraChangeNotFound, FirstDirectoryUnproven};
}

VelmoraChange FindVelmoraChange(const uint8_t *buffer, uint32_t size, uint32_t before)
{
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, buffer, size);
    if (before < search.below)
        search.below = before;
    return NextVelmoraChange(search);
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
