// Velmora's rule and then the restore on JPEGs laid out as cameras write
// them. The input does not become the photo: it drives a generator that
// builds one (an EXIF block of either byte order with IFD0, Exif, GPS and
// Interop directories, IFD1 with a thumbnail that may hold EXIF of its
// own, maker notes with and without a TIFF header of their own, a
// multi-picture index), with values of any bytes, offsets anywhere and
// directories in any order. Velmora's rule runs on it 0, 1 or 2 times, then
// the changes are put back as the restore program does, in one search from
// the back. The restore may refuse a change; what it writes must be right:
// only at a place Velmora's rule changed, only the 8 bytes that stood
// there, and the file is reported whole (Restored) only when it is the
// original byte for byte. Allowed otherwise are the rule's stated limits,
// where the photo cannot tell: a header that pointed past bytes reading as
// a directory at 8 gets 8, as nothing tells it from one that pointed
// there; a change over bytes that read as a genuine little-endian
// directory at 8 looks like no change; and a genuine little-endian header
// (a maker note's, in a layout of its own) over bytes that read as a
// big-endian directory at 8 looks like one that a further run changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

#include "patch/patch.h"
#include "patch/restore.h"
#include "fuzz_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The generator's choices, taken from the input. Once the input is spent,
// every number is 0 and no rare choice is taken, so a short input still
// builds a plain camera photo.
class Choices {
public:
    Choices(const uint8_t *data, size_t size) : input(data, size) {}

    // A number from 0 to `most`.
    uint32_t UpTo(uint32_t most) { return input.ConsumeIntegralInRange<uint32_t>(0, most); }

    // True once in `n` times.
    bool OnceIn(uint32_t n) { return UpTo(n - 1) == n - 1; }

    // `n` bytes of content, taken from the other end of the input than the
    // numbers, so that the layout and the bytes mutate apart.
    Bytes Random(size_t n)
    {
        Bytes bytes = input.ConsumeBytes<uint8_t>(n);
        bytes.resize(n);
        return bytes;
    }

private:
    FuzzedDataProvider input;
};

const uint8_t kVelmoraBytes[8] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};

void Put(Bytes &bytes, size_t at, uint32_t value, unsigned width, bool big)
{
    for (unsigned i = 0; i < width; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> 8 * (big ? width - 1 - i : i));
}

void Append(Bytes &bytes, const Bytes &more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

template <typename T> void Shuffle(Choices &choices, std::vector<T> &items)
{
    for (size_t i = items.size(); i > 1; i--)
        std::swap(items[i - 1], items[i - 1 - choices.UpTo(static_cast<uint32_t>(i - 1))]);
}

// The size of one value of a TIFF type (1 to 12), 0 for any other type.
uint32_t TypeSize(uint16_t type)
{
    static const uint32_t kSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type <= 12 ? kSize[type] : 0;
}

// A value of `length` bytes of `type`, one of the kinds cameras and
// editors write, or bytes that make the restore's work hard: numbers that
// end in 00 0n (a lookalike directory's count), Velmora's 8 bytes, a
// big-endian header Velmora's rule may change.
Bytes Value(Choices &choices, uint16_t type, uint32_t length, bool big)
{
    Bytes value(length);
    switch (choices.UpTo(5)) {
    case 0: { // small numbers in the block's order, as in 00 02 00 02
        const unsigned width = std::min<uint32_t>(std::max<uint32_t>(TypeSize(type), 1), 4);
        for (uint32_t at = 0; at + width <= length; at += width)
            Put(value, at, choices.UpTo(choices.OnceIn(4) ? 0xFFFF : 3), width, big);
        break;
    }
    case 1:
        value = choices.Random(length);
        break;
    case 2: // text, closed by a NUL
        for (uint32_t at = 0; at + 1 < length; at++)
            value[at] = static_cast<uint8_t>(' ' + choices.UpTo(94));
        break;
    case 3: // ends in 00 0n
        value = choices.Random(length);
        if (length >= 2) {
            value[length - 2] = 0;
            value[length - 1] = static_cast<uint8_t>(choices.UpTo(15));
        }
        break;
    case 4: // holds Velmora's 8 bytes
        value = choices.Random(length);
        if (length >= 8)
            std::memcpy(&value[choices.UpTo(length - 8)], kVelmoraBytes, 8);
        break;
    case 5: // holds a big-endian header with a small offset
        value = choices.Random(length);
        if (length >= 8) {
            const uint32_t at = choices.UpTo(length - 8);
            Put(value, at, 0x4D4D002A, 4, true);
            Put(value, at + 4, choices.UpTo(64), 4, true);
        }
        break;
    }
    return value;
}

// What an entry's value field holds when it is not the value itself.
enum class Link { None, Directory, Thumbnail, ThumbnailLength };

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    Bytes value;          // up to 4 bytes stand in the entry, longer ones elsewhere
    Link link = Link::None;
    size_t directory = 0; // the directory a pointer points to
};

struct Directory {
    std::vector<Entry> entries;
    bool hasNext = false;
    size_t next = 0;
};

// One TIFF block: its directories, the first one the header points to, and
// the thumbnail IFD1 points to.
struct Block {
    bool big;
    std::vector<Directory> directories;
    Bytes thumbnail;
};

// An entry as cameras write one: tag, type and count.
struct Shape {
    uint16_t tag, type;
    uint32_t count; // 0: any
};

const Shape kIfd0[] = {{0x010F, 2, 0}, {0x0110, 2, 0},  {0x0112, 3, 1}, {0x011A, 5, 1},
                       {0x011B, 5, 1}, {0x0128, 3, 1},  {0x0131, 2, 0}, {0x0132, 2, 20},
                       {0x0212, 3, 2}, {0x0213, 3, 1},  {0x02BC, 1, 0}, {0xC4A5, 7, 0}};
const Shape kExif[] = {{0x829A, 5, 1},  {0x829D, 5, 1}, {0x8822, 3, 1}, {0x8827, 3, 1},  {0x9000, 7, 4},
                       {0x9003, 2, 20}, {0x9004, 2, 20}, {0x9101, 7, 4}, {0x9201, 10, 1}, {0x9202, 5, 1},
                       {0x9204, 10, 1}, {0x9207, 3, 1}, {0x9209, 3, 1}, {0x920A, 5, 1},  {0x9286, 7, 0},
                       {0xA000, 7, 4},  {0xA001, 3, 1}, {0xA002, 4, 1}, {0xA003, 4, 1},  {0xA217, 3, 1},
                       {0xA300, 7, 1},  {0xA420, 2, 33}};
const Shape kGps[] = {{0x0000, 1, 4}, {0x0001, 2, 2}, {0x0002, 5, 3}, {0x0003, 2, 2}, {0x0004, 5, 3},
                      {0x0005, 1, 1}, {0x0006, 5, 1}, {0x0007, 5, 3}, {0x001D, 2, 11}};
const Shape kInterop[] = {{0x0001, 2, 4}, {0x0002, 7, 4}, {0x1001, 4, 1}, {0x1002, 4, 1}};
const Shape kIfd1[] = {{0x0103, 3, 1}, {0x011A, 5, 1}, {0x011B, 5, 1}, {0x0128, 3, 1}, {0x0213, 3, 1}};
const Shape kMultiPicture[] = {{0xB000, 7, 4}, {0xB001, 4, 1}, {0xB002, 7, 32}};

// An entry of `type` and `count` with its value; a type that is no TIFF
// type gets 4 bytes of anything in its value field.
Entry WithValue(Choices &choices, uint16_t tag, uint16_t type, uint32_t count, bool big)
{
    const uint32_t size = TypeSize(type);
    return {tag, type, count, size ? Value(choices, type, count * size, big) : choices.Random(4)};
}

// A type no TIFF reader knows: 0, 13 (a camera's IFD type off a pointer)
// or anything above.
uint16_t UnknownType(Choices &choices)
{
    switch (choices.UpTo(2)) {
    case 0:
        return 0;
    case 1:
        return 13;
    default:
        return static_cast<uint16_t>(14 + choices.UpTo(0xFFF1));
    }
}

Entry Typical(Choices &choices, const Shape &shape, bool big)
{
    uint32_t count = shape.count ? shape.count : 1 + choices.UpTo(47);
    if (choices.OnceIn(16))
        count = 0;
    const uint16_t type = choices.OnceIn(32) ? UnknownType(choices) : shape.type;
    return WithValue(choices, shape.tag, type, count, big);
}

// Any tag of any type: a maker's own entries, or an odd one in a standard
// directory.
Entry AnyEntry(Choices &choices, bool big)
{
    const uint16_t tag = static_cast<uint16_t>(choices.UpTo(0xFFFF));
    const uint16_t type = choices.OnceIn(16) ? UnknownType(choices) : static_cast<uint16_t>(1 + choices.UpTo(11));
    return WithValue(choices, tag, type, choices.UpTo(24), big);
}

// A directory of the table's entries, most of them, and now and then some
// of any tag.
Directory FromTable(Choices &choices, const Shape *table, size_t size, bool big)
{
    Directory directory;
    for (size_t i = 0; i < size; i++)
        if (!choices.OnceIn(3))
            directory.entries.push_back(Typical(choices, table[i], big));
    if (choices.OnceIn(4))
        for (uint32_t n = 1 + choices.UpTo(3); n > 0; n--)
            directory.entries.push_back(AnyEntry(choices, big));
    if (directory.entries.empty())
        directory.entries.push_back(Typical(choices, table[0], big));
    return directory;
}

template <size_t N> Directory FromTable(Choices &choices, const Shape (&table)[N], bool big)
{
    return FromTable(choices, table, N, big);
}

Directory OfAnyEntries(Choices &choices, bool big)
{
    Directory directory;
    for (uint32_t n = 1 + choices.UpTo(15); n > 0; n--)
        directory.entries.push_back(AnyEntry(choices, big));
    return directory;
}

size_t Add(Block &block, Directory directory)
{
    block.directories.push_back(std::move(directory));
    return block.directories.size() - 1;
}

// A pointer entry to another directory: LONG, or the IFD type 13.
void Point(Choices &choices, Block &block, size_t from, uint16_t tag, size_t to)
{
    Entry pointer = {tag, static_cast<uint16_t>(choices.OnceIn(4) ? 13 : 4), 1, {}, Link::Directory, to};
    block.directories[from].entries.push_back(pointer);
}

// Tags ascending, as most cameras write them; now and then in any order.
void Arrange(Choices &choices, Block &block)
{
    for (Directory &directory : block.directories) {
        if (choices.OnceIn(8))
            Shuffle(choices, directory.entries);
        else
            std::stable_sort(directory.entries.begin(), directory.entries.end(),
                             [](const Entry &a, const Entry &b) { return a.tag < b.tag; });
    }
}

// Where each part of a block lies, all from the header on.
struct Places {
    std::vector<uint32_t> directory;
    std::vector<std::vector<uint32_t>> value; // per directory, per entry; 0 where it stands in the entry
    uint32_t thumbnail = 0;
};

// Bytes before a part: mostly none but to keep it on an even offset; now
// and then padding of zeros or of anything.
void Gap(Choices &choices, Bytes &bytes)
{
    if (choices.OnceIn(5)) {
        const uint32_t length = 1 + choices.UpTo(40);
        Append(bytes, choices.OnceIn(2) ? choices.Random(length) : Bytes(length));
    }
    if (bytes.size() % 2 != 0 && !choices.OnceIn(4))
        bytes.push_back(0);
}

uint32_t DirectorySize(const Directory &directory)
{
    return static_cast<uint32_t>(2 + 12 * directory.entries.size() + 4);
}

void WriteDirectory(Bytes &bytes, uint32_t at, const Block &block, size_t index, const Places &places)
{
    const Directory &directory = block.directories[index];
    Put(bytes, at, static_cast<uint32_t>(directory.entries.size()), 2, block.big);
    for (size_t e = 0; e < directory.entries.size(); e++) {
        const Entry &entry = directory.entries[e];
        const uint32_t field = at + 2 + 12 * static_cast<uint32_t>(e);
        Put(bytes, field, entry.tag, 2, block.big);
        Put(bytes, field + 2, entry.type, 2, block.big);
        Put(bytes, field + 4, entry.count, 4, block.big);
        switch (entry.link) {
        case Link::Directory:
            Put(bytes, field + 8, places.directory[entry.directory], 4, block.big);
            break;
        case Link::Thumbnail:
            Put(bytes, field + 8, places.thumbnail, 4, block.big);
            break;
        case Link::ThumbnailLength:
            Put(bytes, field + 8, static_cast<uint32_t>(block.thumbnail.size()), 4, block.big);
            break;
        case Link::None:
            if (entry.value.size() > 4)
                Put(bytes, field + 8, places.value[index][e], 4, block.big);
            else
                std::copy(entry.value.begin(), entry.value.end(), bytes.begin() + field + 8);
        }
    }
    const uint32_t next = directory.hasNext ? places.directory[directory.next] : 0;
    Put(bytes, at + 2 + 12 * static_cast<uint32_t>(directory.entries.size()), next, 4, block.big);
}

// The block's bytes: its header, then the directories, their longer values
// and the thumbnail, each after a gap, in the order they were made or now
// and then in any order (IFD0 behind the Exif directory, a value before
// its directory).
Bytes LayOut(Choices &choices, const Block &block)
{
    struct Part {
        size_t directory; // the thumbnail where it is the directory count
        size_t entry;     // SIZE_MAX: the directory itself
    };
    const size_t thumbnail = block.directories.size();
    std::vector<Part> parts;
    for (size_t d = 0; d < block.directories.size(); d++) {
        parts.push_back({d, SIZE_MAX});
        for (size_t e = 0; e < block.directories[d].entries.size(); e++)
            if (block.directories[d].entries[e].value.size() > 4)
                parts.push_back({d, e});
    }
    if (!block.thumbnail.empty())
        parts.push_back({thumbnail, SIZE_MAX});
    if (choices.OnceIn(4))
        Shuffle(choices, parts);

    Bytes bytes(8);
    Places places;
    places.directory.resize(block.directories.size());
    for (const Directory &directory : block.directories)
        places.value.emplace_back(directory.entries.size());
    for (const Part &part : parts) {
        Gap(choices, bytes);
        const uint32_t at = static_cast<uint32_t>(bytes.size());
        if (part.directory == thumbnail) {
            places.thumbnail = at;
            Append(bytes, block.thumbnail);
        } else if (part.entry == SIZE_MAX) {
            places.directory[part.directory] = at;
            bytes.resize(at + DirectorySize(block.directories[part.directory]));
        } else {
            places.value[part.directory][part.entry] = at;
            Append(bytes, block.directories[part.directory].entries[part.entry].value);
        }
    }
    Put(bytes, 0, block.big ? 0x4D4D002A : 0x49492A00, 4, true);
    Put(bytes, 4, places.directory[0], 4, block.big);
    for (size_t d = 0; d < block.directories.size(); d++)
        WriteDirectory(bytes, places.directory[d], block, d, places);
    return bytes;
}

Bytes Text(const char *text, size_t length)
{
    return Bytes(text, text + length);
}

// A marker segment: FF, the marker, the big-endian length, the payload.
Bytes Segment(uint8_t marker, const Bytes &payload)
{
    // The generator keeps every block far below a segment's limit.
    Check(payload.size() + 2 <= 0xFFFF);
    Bytes segment = {0xFF, marker, 0, 0};
    Put(segment, 2, static_cast<uint32_t>(payload.size() + 2), 2, true);
    Append(segment, payload);
    return segment;
}

Bytes ExifSegment(const Bytes &block)
{
    Bytes payload = Text("Exif\0\0", 6);
    Append(payload, block);
    return Segment(0xE1, payload);
}

// Compressed bytes: anything, with every FF followed by 00.
Bytes ScanData(Choices &choices, size_t length)
{
    Bytes data;
    for (uint8_t byte : choices.Random(length)) {
        data.push_back(byte);
        if (byte == 0xFF)
            data.push_back(0x00);
    }
    return data;
}

// The start of scan, its data, the end of the image.
Bytes Scan(Choices &choices, size_t length)
{
    Bytes scan = Segment(0xDA, {0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
    Append(scan, ScanData(choices, length));
    Append(scan, {0xFF, 0xD9});
    return scan;
}

Block CameraBlock(Choices &choices, bool big, bool withThumbnail);

// A thumbnail JPEG, now and then with EXIF of its own.
Bytes Thumbnail(Choices &choices)
{
    Bytes jpeg = {0xFF, 0xD8};
    if (choices.OnceIn(3)) {
        const bool big = !choices.OnceIn(3);
        Append(jpeg, ExifSegment(LayOut(choices, CameraBlock(choices, big, false))));
    }
    Append(jpeg, Segment(0xDB, choices.Random(65)));
    Append(jpeg, Scan(choices, choices.UpTo(200)));
    return jpeg;
}

// What a maker writes before its note's own TIFF header: Nikon's name and
// version, nothing, or anything.
Bytes MakerPrefix(Choices &choices)
{
    switch (choices.UpTo(2)) {
    case 0:
        return Text("Nikon\0\x02\x10\0\0", 10);
    case 1:
        return {};
    default:
        return choices.Random(choices.UpTo(16));
    }
}

// A TIFF header of either order and any offset, then a layout of the
// maker's own: a 4-byte count where a directory's 2-byte one would stand,
// or bytes holding a big-endian lookalike of entries of tag 0, type 1,
// count 0.
Bytes OwnLayout(Choices &choices)
{
    const bool big = choices.OnceIn(2);
    Bytes note(8);
    Put(note, 0, big ? 0x4D4D002A : 0x49492A00, 4, true);
    Put(note, 4, choices.OnceIn(2) ? 8 : choices.UpTo(200), 4, big);
    Bytes rest = Value(choices, 7, choices.UpTo(160), big);
    if (choices.OnceIn(2)) {
        Bytes count(4);
        Put(count, 0, choices.UpTo(20), 4, big);
        Append(note, count);
    } else if (rest.size() >= 2) {
        const uint32_t lookalike = choices.UpTo(static_cast<uint32_t>(rest.size() - 2));
        const uint32_t entries = std::min<uint32_t>(1 + choices.UpTo(3), (rest.size() - lookalike - 2) / 12);
        Put(rest, lookalike, entries, 2, true);
        std::fill(rest.begin() + lookalike + 2, rest.begin() + lookalike + 2 + 12 * entries, 0);
        for (uint32_t e = 0; e < entries; e++)
            Put(rest, lookalike + 2 + 12 * e + 2, 1, 2, true);
    }
    Append(note, rest);
    return note;
}

// A maker note: bytes of anything; a TIFF block of its own after a prefix,
// its directory at 8 or elsewhere; a header followed by a layout of the
// maker's own; or a bare directory whose values all stand in its entries.
Bytes MakerNote(Choices &choices, bool big)
{
    switch (choices.UpTo(3)) {
    case 0:
        return Value(choices, 7, choices.UpTo(300), big);
    case 1: {
        Block own = {choices.OnceIn(2), {}, {}};
        Add(own, OfAnyEntries(choices, own.big));
        if (choices.OnceIn(3)) {
            own.directories[0].hasNext = true;
            own.directories[0].next = Add(own, OfAnyEntries(choices, own.big));
        }
        Arrange(choices, own);
        Bytes note = MakerPrefix(choices);
        Append(note, LayOut(choices, own));
        return note;
    }
    case 2: {
        Bytes note = MakerPrefix(choices);
        Append(note, OwnLayout(choices));
        return note;
    }
    default: {
        // With every value in its entry nothing points anywhere, so the
        // block's header can go.
        Block bare = {big, {OfAnyEntries(choices, big)}, {}};
        for (Entry &entry : bare.directories[0].entries) {
            if (const uint32_t size = TypeSize(entry.type)) {
                entry.count = std::min(entry.count, 4 / size);
                entry.value.resize(entry.count * size);
            }
        }
        const Bytes laidOut = LayOut(choices, bare);
        return Bytes(laidOut.begin() + 8, laidOut.end());
    }
    }
}

// A camera's EXIF block: IFD0, mostly an Exif directory (with a maker note
// and an Interop directory), now and then GPS, and IFD1 with its thumbnail.
Block CameraBlock(Choices &choices, bool big, bool withThumbnail)
{
    Block block = {big, {}, {}};
    const size_t ifd0 = Add(block, FromTable(choices, kIfd0, big));
    if (!choices.OnceIn(8)) {
        const size_t exif = Add(block, FromTable(choices, kExif, big));
        Point(choices, block, ifd0, 0x8769, exif);
        if (!choices.OnceIn(3)) {
            const Bytes note = MakerNote(choices, big);
            block.directories[exif].entries.push_back(
                {0x927C, 7, static_cast<uint32_t>(note.size()), note});
        }
        if (!choices.OnceIn(2))
            Point(choices, block, exif, 0xA005, Add(block, FromTable(choices, kInterop, big)));
    }
    if (choices.OnceIn(2))
        Point(choices, block, ifd0, 0x8825, Add(block, FromTable(choices, kGps, big)));
    if (withThumbnail && !choices.OnceIn(3)) {
        const size_t ifd1 = Add(block, FromTable(choices, kIfd1, big));
        block.directories[ifd0].hasNext = true;
        block.directories[ifd0].next = ifd1;
        block.thumbnail = Thumbnail(choices);
        block.directories[ifd1].entries.push_back({0x0201, 4, 1, {}, Link::Thumbnail});
        block.directories[ifd1].entries.push_back({0x0202, 4, 1, {}, Link::ThumbnailLength});
    }
    Arrange(choices, block);
    return block;
}

// A multi-picture index: its version, the number of pictures and their
// entries, now and then an attribute directory after it.
Bytes MultiPictureSegment(Choices &choices)
{
    Block index = {!choices.OnceIn(4), {}, {}};
    Add(index, FromTable(choices, kMultiPicture, index.big));
    if (choices.OnceIn(2)) {
        index.directories[0].hasNext = true;
        index.directories[0].next = Add(index, OfAnyEntries(choices, index.big));
    }
    Arrange(choices, index);
    Bytes payload = Text("MPF\0", 4);
    Append(payload, LayOut(choices, index));
    return Segment(0xE2, payload);
}

// The photo: FF D8, now and then JFIF, the EXIF block (big-endian mostly),
// now and then a multi-picture index, the quantization table, then the
// scan, long enough that every header before it is in reach of both rules.
Bytes Photo(Choices &choices)
{
    Bytes jpeg = {0xFF, 0xD8};
    if (choices.OnceIn(4))
        Append(jpeg, Segment(0xE0, Text("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)));
    const bool big = !choices.OnceIn(3);
    Append(jpeg, ExifSegment(LayOut(choices, CameraBlock(choices, big, true))));
    if (choices.OnceIn(2))
        Append(jpeg, MultiPictureSegment(choices));
    Append(jpeg, Segment(0xDB, choices.Random(65)));
    Append(jpeg, Scan(choices, 128 + choices.UpTo(256)));
    return jpeg;
}

// Whether the big-endian header at `place` held a first directory other
// than 8 over bytes that read as a directory at 8: Velmora's 8 erased the
// one thing that tells them apart from a header that pointed there, as
// every camera's first directory without padding does, and the rule puts
// back 8.
bool PointedPastADirectoryAt8(const Bytes &photo, size_t place)
{
    const uint32_t held = static_cast<uint32_t>(photo[place + 4] << 24 | photo[place + 5] << 16 |
                                                photo[place + 6] << 8 | photo[place + 7]);
    return held != 8 && DirectoryReads(photo.data(), static_cast<uint32_t>(photo.size()), static_cast<uint32_t>(place),
                                       8, TiffByteOrder::BigEndian);
}

// Whether Velmora's rule, run `runs` times on `photo`, makes `changed`.
bool TurnsInto(Bytes photo, uint32_t runs, const Bytes &changed)
{
    for (uint32_t run = 0; run < runs; run++)
        RewriteTiffHeader(photo.data(), static_cast<uint32_t>(photo.size()));
    return photo == changed;
}

size_t FirstDifference(const Bytes &a, const Bytes &b)
{
    return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Choices choices(data, size);
    const uint32_t runs = choices.UpTo(2);
    const Bytes original = Photo(choices);
    const uint32_t length = static_cast<uint32_t>(original.size());

    // Velmora's rule, run as often as the user did: where each run wrote.
    Bytes photo = original;
    std::vector<size_t> changed;
    for (uint32_t run = 0; run < runs; run++) {
        const Bytes before = photo;
        if (RewriteTiffHeader(photo.data(), length) == Changed)
            changed.push_back(FirstDifference(before, photo));
    }

    const Bytes changedPhoto = photo;

    // The restore program's one search from the back, putting back each
    // change it can prove as it is met.
    bool restored = false, unproven = false, beyondTheRule = false;
    uint32_t furtherRuns = 0;
    Bytes alternative = original;
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, photo.data(), length);
    for (;;) {
        const VelmoraChange change = NextVelmoraChange(search);
        if (change.place == VelmoraChangeNotFound)
            break;
        if (change.firstDirectory == FirstDirectoryUnproven) {
            unproven = true;
            continue;
        }
        uint8_t header[8];
        RestoredTiffHeader(change.firstDirectory, header);
        // Nothing written where Velmora's rule wrote nothing, and only the
        // bytes that stood there; unless what stood there were Velmora's
        // own bytes, a genuine little-endian header that a further run of
        // Velmora's could have made (checked below).
        const bool velmoras = std::find(changed.begin(), changed.end(), change.place) != changed.end();
        Check(velmoras || std::equal(kVelmoraBytes, kVelmoraBytes + 8, original.begin() + change.place));
        furtherRuns += !velmoras;
        if (!velmoras)
            std::copy(header, header + 8, alternative.begin() + change.place);
        const bool right = velmoras && std::equal(header, header + 8, original.begin() + change.place);
        Check(right || !velmoras || (change.firstDirectory == 8 && PointedPastADirectoryAt8(original, change.place)));
        beyondTheRule = beyondTheRule || !right;
        std::copy(header, header + 8, photo.begin() + change.place);
        restored = true;
    }
    // Reported whole only when it is, or when what the restore left is an
    // original just as good: a change it did not find is one over bytes
    // that read as a little-endian directory at 8, and Velmora's rule turns
    // that file into the very same photo, run as often or less often (a
    // file does not tell how often it ran: once over a genuine
    // little-endian maker note, or twice, the second time over a
    // big-endian one whose bytes read so, may leave the same bytes).
    if (restored && !unproven && !beyondTheRule && photo != original) {
        for (const size_t place : changed)
            if (!std::equal(photo.begin() + place, photo.begin() + place + 8, original.begin() + place))
                Check(DirectoryReads(photo.data(), length, static_cast<uint32_t>(place), 8,
                                     TiffByteOrder::LittleEndian));
        bool asGood = false;
        for (uint32_t fewer = 0; fewer < runs && !asGood; fewer++)
            asGood = TurnsInto(photo, runs - fewer, changedPhoto);
        Check(asGood);
    }
    // A write over a genuine header: the original with what the restore
    // wrote there must be one that Velmora, run that much more often,
    // turns into the very same photo, as the restore cannot know how often
    // it ran.
    if (furtherRuns != 0)
        Check(TurnsInto(alternative, runs + furtherRuns, changedPhoto));
    return 0;
}
