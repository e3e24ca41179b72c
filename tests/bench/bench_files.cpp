// The files of the batch benchmark, and the check of what a timed run left
// in them.
//
//   bench_files make OUT_DIR COUNT PICTURE.jpg...
//     Writes p0001.jpg .. to OUT_DIR from the pictures in turn. Seven files
//     in eight are laid out as a camera writes them: FF D8, an Exif APP1
//     segment whose big-endian TIFF header sits at offset 12 (a small IFD0
//     and Exif IFD of its own making), then the picture's tables and data.
//     Every eighth file is the picture as ImageMagick wrote it (JFIF, no
//     Exif), which Velmora scans to the end and leaves alone.
//
//   bench_files check rule|exiftool PRISTINE_DIR WORK_DIR NAME...
//     rule: each file in WORK_DIR must be its pristine copy with the byte
//     rule applied, byte for byte. exiftool: each file must still start
//     with FF D8, and where the pristine copy had Exif, hold a little-endian
//     Exif header now.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "patch/patch.h"

namespace {

using Bytes = std::vector<uint8_t>;

bool Read(const std::string &path, Bytes &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Write(const std::string &path, const Bytes &a, const Bytes &b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(a.data()), static_cast<std::streamsize>(a.size()));
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

bool HoldsBigEndianHeader(const Bytes &b, size_t from)
{
    for (size_t k = from; k + 4 <= b.size(); k++)
        if (b[k] == 0x4D && b[k + 1] == 0x4D && b[k + 2] == 0x00 && b[k + 3] == 0x2A)
            return true;
    return false;
}

// A big-endian TIFF structure: IFD0, then the Exif IFD, then the values
// that do not fit an entry.
class TiffWriter {
public:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        Bytes value; // big-endian, count * size of type bytes
    };

    static Entry Ascii(uint16_t tag, const std::string &text)
    {
        Bytes v(text.begin(), text.end());
        v.push_back(0);
        return {tag, 2, static_cast<uint32_t>(v.size()), v};
    }
    static Entry Short(uint16_t tag, uint16_t value) { return {tag, 3, 1, {Hi(value), Lo(value)}}; }
    static Entry Long(uint16_t tag, uint32_t value) { return {tag, 4, 1, Be32(value)}; }
    static Entry Rational(uint16_t tag, uint32_t num, uint32_t den)
    {
        Bytes v = Be32(num), d = Be32(den);
        v.insert(v.end(), d.begin(), d.end());
        return {tag, 5, 1, v};
    }
    static Entry Undefined(uint16_t tag, const std::string &bytes)
    {
        return {tag, 7, static_cast<uint32_t>(bytes.size()), Bytes(bytes.begin(), bytes.end())};
    }

    // IFD0's last entry must be the Exif IFD pointer (0x8769); its value is
    // filled in here. Entries in ascending tag order.
    static Bytes Build(std::vector<Entry> ifd0, const std::vector<Entry> &exif)
    {
        const uint32_t ifd0At = 8;
        const uint32_t exifAt = ifd0At + 2 + 12 * static_cast<uint32_t>(ifd0.size()) + 4;
        const uint32_t dataAt = exifAt + 2 + 12 * static_cast<uint32_t>(exif.size()) + 4;
        ifd0.back().value = Be32(exifAt);

        Bytes out = {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08};
        Bytes data;
        for (const std::vector<Entry> *ifd : {&std::as_const(ifd0), &exif}) {
            Put16(out, static_cast<uint16_t>(ifd->size()));
            for (const Entry &e : *ifd) {
                Put16(out, e.tag);
                Put16(out, e.type);
                Put32(out, e.count);
                if (e.value.size() <= 4) {
                    Bytes v = e.value;
                    v.resize(4, 0);
                    out.insert(out.end(), v.begin(), v.end());
                } else {
                    Put32(out, dataAt + static_cast<uint32_t>(data.size()));
                    data.insert(data.end(), e.value.begin(), e.value.end());
                    if (data.size() % 2)
                        data.push_back(0);
                }
            }
            Put32(out, 0); // no next IFD
        }
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

private:
    static uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }
    static uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v); }
    static Bytes Be32(uint32_t v)
    {
        return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v)};
    }
    static void Put16(Bytes &b, uint16_t v) { b.insert(b.end(), {Hi(v), Lo(v)}); }
    static void Put32(Bytes &b, uint32_t v)
    {
        Bytes x = Be32(v);
        b.insert(b.end(), x.begin(), x.end());
    }
};

// FF D8 and an APP1 segment holding Exif\0\0 and the TIFF structure.
Bytes ExifStart(int number)
{
    using T = TiffWriter;
    char description[64];
    std::snprintf(description, sizeof description, "Velmora benchmark picture %04d", number);
    const std::string when = "2024:05:01 12:00:00";
    Bytes tiff = T::Build(
        {T::Ascii(0x010E, description), T::Ascii(0x010F, "Velmora"), T::Ascii(0x0110, "Bench Camera"),
         T::Short(0x0112, 1), T::Rational(0x011A, 72, 1), T::Rational(0x011B, 72, 1), T::Short(0x0128, 2),
         T::Ascii(0x0132, when), T::Long(0x8769, 0)},
        {T::Undefined(0x9000, "0232"), T::Ascii(0x9003, when), T::Short(0xA001, 1)});
    const size_t length = 2 + 6 + tiff.size();
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

// The picture after FF D8 and its application segments and comments: the
// tables, the frame and the data.
bool PictureBody(const Bytes &jpeg, Bytes &body)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && ((jpeg[at + 1] & 0xF0) == 0xE0 || jpeg[at + 1] == 0xFE))
        at += 2 + (static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    if (at + 2 > jpeg.size() || jpeg[at] != 0xFF)
        return false;
    body.assign(jpeg.begin() + static_cast<long>(at), jpeg.end());
    return true;
}

int Make(const std::string &dir, int count, const std::vector<std::string> &pictures)
{
    std::vector<Bytes> whole(pictures.size()), bodies(pictures.size());
    for (size_t i = 0; i < pictures.size(); i++) {
        if (!Read(pictures[i], whole[i]) || !PictureBody(whole[i], bodies[i])) {
            std::fprintf(stderr, "%s: not a JPEG file\n", pictures[i].c_str());
            return 1;
        }
        // The files' only big-endian header must be the one at offset 12.
        if (HoldsBigEndianHeader(whole[i], 0)) {
            std::fprintf(stderr, "%s: holds 4D 4D 00 2A; make it with another seed\n", pictures[i].c_str());
            return 1;
        }
    }
    size_t total = 0, smallest = SIZE_MAX, largest = 0;
    for (int n = 1; n <= count; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "/p%04d.jpg", n);
        const size_t which = static_cast<size_t>(n - 1) % pictures.size();
        const bool exif = n % 8 != 0;
        const Bytes start = exif ? ExifStart(n) : Bytes{};
        const Bytes &rest = exif ? bodies[which] : whole[which];
        if (!Write(dir + name, start, rest)) {
            std::fprintf(stderr, "%s%s: cannot write\n", dir.c_str(), name);
            return 1;
        }
        const size_t size = start.size() + rest.size();
        total += size;
        smallest = std::min(smallest, size);
        largest = std::max(largest, size);
    }
    std::printf("made %d files in %s: %.2f to %.2f MB, %.2f MB each on average, %.0f MB in all\n", count,
                dir.c_str(), smallest / 1e6, largest / 1e6, total / 1e6 / count, total / 1e6);
    return 0;
}

int Check(const std::string &mode, const std::string &pristineDir, const std::string &workDir,
          const std::vector<std::string> &names)
{
    int patched = 0, untouched = 0, wrong = 0;
    Bytes pristine, work;
    for (const std::string &name : names) {
        if (!Read(pristineDir + "/" + name, pristine) || !Read(workDir + "/" + name, work)) {
            std::fprintf(stderr, "%s: cannot read\n", name.c_str());
            wrong++;
            continue;
        }
        const bool hadExif = pristine.size() > 20 && std::memcmp(pristine.data() + 6, "Exif\0\0MM\0*", 10) == 0;
        bool ok;
        if (mode == "rule") {
            Bytes expected = pristine;
            const bool changes = RewriteTiffHeader(expected.data(), static_cast<uint32_t>(expected.size())) == Changed;
            ok = work == expected;
            if (ok)
                (changes ? patched : untouched)++;
        } else {
            const char little[] = "Exif\0\0II*\0";
            const size_t head = std::min<size_t>(work.size(), 65536);
            ok = work.size() > 2 && work[0] == 0xFF && work[1] == 0xD8 &&
                 (!hadExif || std::search(work.begin(), work.begin() + static_cast<long>(head), little,
                                          little + 10) != work.begin() + static_cast<long>(head));
            if (ok)
                (hadExif ? patched : untouched)++;
        }
        if (!ok) {
            if (wrong < 5)
                std::fprintf(stderr, "%s: not what a %s run leaves\n", name.c_str(), mode.c_str());
            wrong++;
        }
    }
    std::printf("check %s: %d files rewritten as expected, %d left as expected, %d wrong\n", mode.c_str(),
                patched, untouched, wrong);
    return wrong ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc >= 5)
        return Make(argv[2], std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
    if (command == "check" && argc >= 5 && (std::string(argv[2]) == "rule" || std::string(argv[2]) == "exiftool"))
        return Check(argv[2], argv[3], argv[4], std::vector<std::string>(argv + 5, argv + argc));
    std::fprintf(stderr, "usage: bench_files make OUT_DIR COUNT PICTURE.jpg...\n"
                         "       bench_files check rule|exiftool PRISTINE_DIR WORK_DIR NAME...\n");
    return 2;
}
