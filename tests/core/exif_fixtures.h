// Photos laid out as cameras write them: TIFF blocks in either byte order
// with real-looking directories, JPEG segments around them, and the
// IFD0 and multi-picture index of a camera's photo.
#ifndef VELMORA_TESTS_EXIF_FIXTURES_H
#define VELMORA_TESTS_EXIF_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg_fixtures.h"

inline Bytes Cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One directory entry, its value in the block's byte order. A value of up to
// 4 bytes sits in the entry; a longer one goes behind the directories, with
// its offset in the entry. Going by the value's length rather than by count
// and type lets a case put any count or offset in an entry.
struct Field {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    Bytes value;
};

struct Directory {
    std::vector<Field> fields;
    uint32_t next = 0; // the next directory's offset
};

constexpr uint32_t DirectorySize(size_t entries)
{
    return static_cast<uint32_t>(2 + 12 * entries + 4);
}

// TIFF blocks in one byte order.
class Tiff {
public:
    explicit Tiff(bool bigEndian) : bigEndian_(bigEndian) {}

    Bytes U16(uint32_t v) const
    {
        const uint8_t high = static_cast<uint8_t>(v >> 8), low = static_cast<uint8_t>(v);
        return bigEndian_ ? Bytes{high, low} : Bytes{low, high};
    }
    Bytes U32(uint32_t v) const
    {
        const Bytes high = U16(v >> 16), low = U16(v & 0xFFFF);
        return bigEndian_ ? Cat(high, low) : Cat(low, high);
    }

    Field Ascii(uint16_t tag, const std::string &text) const
    {
        Bytes value(text.begin(), text.end());
        value.push_back(0);
        return {tag, 2, static_cast<uint32_t>(value.size()), value};
    }
    Field Short(uint16_t tag, uint16_t v) const { return {tag, 3, 1, U16(v)}; }
    Field Long(uint16_t tag, uint32_t v) const { return {tag, 4, 1, U32(v)}; }
    Field Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) const
    {
        return {tag, 5, 1, Cat(U32(numerator), U32(denominator))};
    }

    // The header, `padding` zero bytes (some cameras put 2 or 4 there), the
    // directories one after another from there, then the values that do
    // not fit in their entries.
    Bytes Block(const std::vector<Directory> &directories, uint32_t padding = 0) const
    {
        const uint32_t first = 8 + padding;
        uint32_t valuesAt = first;
        for (const Directory &d : directories)
            valuesAt += DirectorySize(d.fields.size());
        Bytes entries, values;
        for (const Directory &d : directories) {
            entries = Cat(entries, U16(static_cast<uint32_t>(d.fields.size())));
            for (const Field &f : d.fields) {
                entries = Cat(Cat(Cat(entries, U16(f.tag)), U16(f.type)), U32(f.count));
                if (f.value.size() <= 4) {
                    Bytes inEntry = f.value;
                    inEntry.resize(4);
                    entries = Cat(entries, inEntry);
                } else {
                    entries = Cat(entries, U32(valuesAt + static_cast<uint32_t>(values.size())));
                    values = Cat(values, f.value);
                }
            }
            entries = Cat(entries, U32(d.next));
        }
        const Bytes header = Cat(bigEndian_ ? Bytes{0x4D, 0x4D, 0x00, 0x2A} : Bytes{0x49, 0x49, 0x2A, 0x00}, U32(first));
        return Cat(Cat(Cat(header, Bytes(padding, 0)), entries), values);
    }

private:
    bool bigEndian_;
};

// The directories of a camera's block, its first directory at
// `firstDirectory`: IFD0, pointing at the Exif directory behind it and on
// to the thumbnail's directory, then those two. A maker note, when given,
// is the Exif directory's last value.
inline std::vector<Directory> CameraDirectories(bool bigEndian, uint32_t firstDirectory = 8,
                                                const Bytes &makerNote = {})
{
    const Tiff t(bigEndian);
    const uint32_t exifDirectory = firstDirectory + DirectorySize(7);
    const uint32_t exifEntries = makerNote.empty() ? 4 : 5;
    const uint32_t thumbnailDirectory = exifDirectory + DirectorySize(exifEntries);
    const std::string when = "2024:05:01 10:20:30";
    std::vector<Field> exif = {t.Rational(0x829A, 1, 250), t.Rational(0x829D, 28, 10), t.Short(0x8827, 400),
                               t.Ascii(0x9003, when)};
    if (!makerNote.empty())
        exif.push_back({0x927C, 7, static_cast<uint32_t>(makerNote.size()), makerNote});
    return {
        {{t.Ascii(0x010F, "Canon"), t.Ascii(0x0110, "Canon EOS 5D Mark IV"), t.Short(0x0112, 1),
          t.Rational(0x011A, 72, 1), t.Rational(0x011B, 72, 1), t.Ascii(0x0132, when),
          t.Long(0x8769, exifDirectory)},
         thumbnailDirectory},
        {exif},
        {{t.Short(0x0103, 6), t.Rational(0x011A, 72, 1), t.Rational(0x011B, 72, 1), t.Short(0x0128, 2)}},
    };
}

// A camera's block: its first directory at 8, or behind `padding` zero
// bytes.
inline Bytes CameraTiff(bool bigEndian, uint32_t padding = 0, const Bytes &makerNote = {})
{
    return Tiff(bigEndian).Block(CameraDirectories(bigEndian, 8 + padding, makerNote), padding);
}

// The multi-picture index that cameras put in APP2: a big-endian TIFF
// block of its own.
inline Bytes MultiPictureTiff()
{
    const Tiff t(true);
    return t.Block({{{{0xB000, 7, 4, Bytes{'0', '1', '0', '0'}}, t.Long(0xB001, 2), {0xB002, 7, 32, Bytes(32, 0)}}}});
}

// A big-endian block whose first directory was rewritten by an editor: the
// old one (without the orientation) stays at 8, or behind `padding` zero
// bytes, the new one and any further copies come behind the Exif and
// thumbnail directories, and the header points at `live` among the copies
// (1 the first). All reach the same Exif and thumbnail directories.
inline Bytes RewrittenFirstDirectory(int copies, int live, uint32_t padding = 0)
{
    const Tiff t(true);
    // Laid out behind an old first directory of 6 entries, not 7.
    std::vector<Directory> directories = CameraDirectories(true, 8 + padding + DirectorySize(6) - DirectorySize(7));
    const Directory rewritten = directories[0];
    directories[0].fields.erase(directories[0].fields.begin() + 2); // the orientation
    uint32_t at = 8 + padding, liveAt = 0;
    for (const Directory &d : directories)
        at += DirectorySize(d.fields.size());
    for (int i = 1; i <= copies; i++, at += DirectorySize(rewritten.fields.size())) {
        if (i == live)
            liveAt = at;
        directories.push_back(rewritten);
    }
    return With(t.Block(directories, padding), 4, t.U32(liveAt));
}

// The first directory's offset that a big-endian block's header holds.
inline uint32_t HeldFirstDirectory(const Bytes &bigEndianBlock)
{
    return static_cast<uint32_t>(bigEndianBlock[4] << 24 | bigEndianBlock[5] << 16 | bigEndianBlock[6] << 8 |
                                 bigEndianBlock[7]);
}

// A maker note with a big-endian header over little-endian entries, as
// some makers write it.
inline Bytes MixedOrderMakerNote()
{
    const Tiff t(false);
    return With(t.Block({{{t.Short(0x0001, 5), t.Long(0x0002, 7)}}}), 0, kBigEndianHeader);
}

// A Nikon's maker note: "Nikon", a version, then a little-endian TIFF
// block of its own, whose header holds the very bytes Velmora writes.
inline Bytes NikonMakerNote()
{
    const Tiff le(false);
    return Cat(Bytes{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0},
               le.Block({{{le.Short(0x0001, 2), le.Ascii(0x0004, "FINE   "), le.Short(0x0007, 1)}}}));
}

inline Bytes Segment(uint8_t marker, const std::string &identifier, const Bytes &body)
{
    const size_t length = 2 + identifier.size() + body.size();
    const Bytes start = {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    return Cat(Cat(start, Bytes(identifier.begin(), identifier.end())), body);
}

// A camera's block, big-endian unless told, whose thumbnail (tags 0x0201
// and 0x0202 in the thumbnail's directory) is a small JPEG with big-endian
// EXIF of its own, laid out as a camera's, behind the thumbnail's segments
// in `thumbnailHead` (a JFIF APP0, say) and before those in `thumbnailTail`;
// the maker note, when given, stands before the thumbnail.
inline Bytes CameraTiffWithThumbnailExif(const Bytes &makerNote = {}, const Bytes &thumbnailHead = {},
                                         bool bigEndian = true, const Bytes &thumbnailTail = {})
{
    const Tiff t(bigEndian);
    const Bytes thumbnail = Cat(Cat(Cat(Cat(Bytes{0xFF, 0xD8}, thumbnailHead),
                                        Segment(0xE1, std::string("Exif\0\0", 6), CameraTiff(true))),
                                    thumbnailTail),
                                Bytes{0xFF, 0xD9});
    std::vector<Directory> directories = CameraDirectories(bigEndian, 8, makerNote);
    directories[2].fields.push_back(t.Long(0x0201, 0));
    directories[2].fields.push_back(t.Long(0x0202, static_cast<uint32_t>(thumbnail.size())));
    const uint32_t thumbnailAt = static_cast<uint32_t>(t.Block(directories).size());
    directories[2].fields[4] = t.Long(0x0201, thumbnailAt);
    return Cat(t.Block(directories), thumbnail);
}

inline const Bytes kJfif = Segment(0xE0, std::string("JFIF\0", 5), {1, 1, 0, 0, 1, 0, 1, 0, 0});
inline Bytes Exif(const Bytes &tiff) { return Segment(0xE1, std::string("Exif\0\0", 6), tiff); }
inline Bytes MultiPicture(const Bytes &tiff) { return Segment(0xE2, std::string("MPF\0", 4), tiff); }

// FF D8, the segments, then picture data up to `size` bytes.
inline Bytes Photo(const std::vector<Bytes> &segments, size_t size = 1200)
{
    Bytes head = {0xFF, 0xD8};
    for (const Bytes &s : segments)
        head = Cat(head, s);
    return MakeJpeg(size, {{0, head}});
}

#endif
