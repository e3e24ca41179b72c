// Undoing Velmora's byte rule: photos laid out as cameras write them, edge
// cases of the directory check, and random photos run through the rule and
// back. Every check covers the whole buffer, so a stray write anywhere shows,
// and the buffers are exactly as large as given, so reading past them shows.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exif_fixtures.h"
#include "jpeg_fixtures.h"
#include "patch/patch.h"
#include "patch/restore.h"
#include "restore_walk.h"

namespace {

// A TIFF block as Velmora's rule leaves it: the little-endian header over a
// big-endian block.
Bytes Velmorad(const Bytes &bigEndianBlock)
{
    return With(bigEndianBlock, 0, kLittleEndianHeader);
}

Bytes RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes b(size);
    for (uint8_t &byte : b)
        byte = static_cast<uint8_t>(random());
    return b;
}

// What FindVelmoraChange answers, from the back: where each change stands
// and the first directory its block proves (FirstDirectoryUnproven where
// it does not).
struct Found {
    uint32_t place;
    uint32_t firstDirectory;
};

bool operator==(const Found &a, const Found &b)
{
    return a.place == b.place && a.firstDirectory == b.firstDirectory;
}

std::ostream &operator<<(std::ostream &os, const Found &f)
{
    return os << "{" << f.place << ", " << f.firstDirectory << "}";
}

constexpr uint32_t kUnproven = FirstDirectoryUnproven;

struct RestoreCase {
    const char *name;
    Bytes photo;
    int velmoraRuns;           // times Velmora's rule changes the photo first
    std::vector<Found> found;  // each change found, the latest first
    Bytes output;              // the whole buffer once the proven ones are put back
};

void PrintTo(const RestoreCase &c, std::ostream *os) { *os << c.name; }

size_t Find(const Bytes &haystack, const Bytes &needle)
{
    return static_cast<size_t>(std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) -
                               haystack.begin());
}

std::vector<RestoreCase> CameraCases()
{
    std::vector<RestoreCase> cases;
    const Bytes exifAt12 = Photo({Exif(CameraTiff(true))});
    cases.push_back({"CameraHeaderAt12", exifAt12, 1, {{12, 8}}, exifAt12});
    const Bytes exifAt30 = Photo({kJfif, Exif(CameraTiff(true))});
    cases.push_back({"CameraHeaderAt30AfterJfif", exifAt30, 1, {{30, 8}}, exifAt30});
    // Fill bytes (FF) may stand before a marker, as many as a writer likes:
    // the segment starts at its marker's own FF.
    const Bytes exifBehindFill = Photo({Bytes(16, 0xFF), Exif(CameraTiff(true))});
    cases.push_back({"CameraHeaderBehind16FillBytes", exifBehindFill, 1, {{28, 8}}, exifBehindFill});
    cases.push_back({"UnchangedBigEndianPhoto", exifAt12, 0, {}, exifAt12});

    // Some cameras put zero bytes between the header and the first directory.
    for (uint32_t padding : {2u, 4u}) {
        const Bytes padded = Photo({Exif(CameraTiff(true, padding))});
        cases.push_back({padding == 2 ? "FirstDirectoryAt10" : "FirstDirectoryAt12", padded, 1, {{12, 8 + padding}},
                         padded});
    }

    // An editor's rewritten first directory: the live copy is the first,
    // whatever stands at 8. With two copies the block cannot tell.
    const Bytes rewritten = Photo({Exif(RewrittenFirstDirectory(1, 1))});
    const uint32_t liveAt = static_cast<uint32_t>(rewritten[16] << 24 | rewritten[17] << 16 | rewritten[18] << 8 | rewritten[19]);
    cases.push_back({"StaleFirstDirectoryAt8LiveOneLater", rewritten, 1, {{12, liveAt}}, rewritten});
    const Bytes twoCopies = Photo({Exif(RewrittenFirstDirectory(2, 2))});
    cases.push_back({"TwoRewrittenCopiesCannotBeTold", twoCopies, 1, {{12, kUnproven}},
                     With(twoCopies, 12, kLittleEndianHeader)});

    // A thumbnail with EXIF of its own laid out like the photo's: read from
    // the photo's header, its first directory looks like a rewritten copy.
    // Behind another header that is chance, so nothing is proven.
    const Bytes withThumbnailExif = Photo({Exif(Cat(CameraTiff(true), CameraTiff(true)))});
    cases.push_back({"LookalikeBehindAnotherHeader", withThumbnailExif, 1, {{12, kUnproven}},
                     With(withThumbnailExif, 12, kLittleEndianHeader)});

    // A second run changes the multi-picture header; undoing goes from the back.
    const Bytes exif = Exif(CameraTiff(true));
    const uint32_t multiAt = static_cast<uint32_t>(2 + exif.size() + 8);
    const Bytes two = Photo({exif, MultiPicture(MultiPictureTiff())});
    cases.push_back({"TwoHeadersOneRun", two, 1, {{12, 8}}, two});
    cases.push_back({"TwoHeadersTwoRuns", two, 2, {{multiAt, 8}, {12, 8}}, two});

    // The second change unproven (the index holds two rewritten copies of
    // its first directory): it stays, and the first is still put back.
    const Bytes twoCopiesIndex = Photo({exif, MultiPicture(RewrittenFirstDirectory(2, 2))});
    cases.push_back({"SecondChangeUnprovenFirstRestored", twoCopiesIndex, 2, {{multiAt, kUnproven}, {12, 8}},
                     With(twoCopiesIndex, multiAt, kLittleEndianHeader)});

    // The little-endian photo's own header holds the very bytes Velmora
    // writes, over a directory that reads only little-endian.
    const Bytes littleExif = Exif(CameraTiff(false));
    const Bytes little = Photo({littleExif});
    cases.push_back({"GenuineLittleEndianPhoto", little, 0, {}, little});
    // A little-endian multi-picture index behind it is a block of its own,
    // in no value of the EXIF block: genuine too.
    const Tiff le(false);
    const Bytes littleMulti = Photo({littleExif, MultiPicture(le.Block({{{le.Long(0xB001, 2)}}}))});
    cases.push_back({"GenuineLittleEndianPhotoWithItsIndex", littleMulti, 0, {}, littleMulti});
    // A little-endian IFD0 of one SHORT whose bytes read big-endian as
    // the count of 256 entries, all but two SHORTs with their values in
    // the entry, whose next offset lies past the block: no table, so it
    // reads no better than the little-endian IFD0, and the header is the
    // photo's own.
    {
        Bytes block = Cat(kLittleEndianHeader, Bytes{0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
                                                     0x01, 0x00, 0x00, 0x00});
        block.resize(8 + 2 + 2 * 12, 0);
        for (int e = 2; e < 256; e++)
            block = Cat(block, Bytes{0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
        block = Cat(block, Bytes(4, 0xFF));
        const Bytes photo = Photo({Exif(block)}, 4000);
        cases.push_back({"LittleEndianIfd0ReadingBigEndianAsEntriesWhoseNextLiesOutside", photo, 0, {}, photo});
    }
    const Bytes littleThenMulti = Photo({littleExif, MultiPicture(MultiPictureTiff())});
    cases.push_back({"LittleEndianPhotoChangedFurtherOn", littleThenMulti, 1,
                     {{static_cast<uint32_t>(2 + littleExif.size() + 8), 8}}, littleThenMulti});
    // Its thumbnail directory's next offset pointing near the buffer's end,
    // where no directory fits: nothing there is read as one.
    {
        std::vector<Directory> directories = CameraDirectories(false);
        directories[2].next = 1100 - 12;
        const Bytes exifPointingOut = Exif(le.Block(directories));
        const Bytes photo = Photo({exifPointingOut, MultiPicture(MultiPictureTiff())});
        cases.push_back({"LittleEndianNextDirectoryThatDoesNotFit", photo, 1,
                         {{static_cast<uint32_t>(2 + exifPointingOut.size() + 8), 8}}, photo});
    }

    // A maker note with a big-endian header over little-endian entries:
    // changed, it reads as a genuine little-endian block, as a Nikon's own
    // little-endian maker note does, which Velmora never touched. Such a
    // change is not told from that one and stays; the EXIF block's own
    // change is still put back.
    const Bytes makerNote = MixedOrderMakerNote();
    const Bytes withNote = Photo({Exif(CameraTiff(true, 0, makerNote))});
    const uint32_t noteAt = static_cast<uint32_t>(Find(withNote, makerNote));
    cases.push_back({"MakerNoteUnchangedOneRun", withNote, 1, {{12, 8}}, withNote});
    cases.push_back({"MakerNoteChangedSecondRun", withNote, 2, {{12, 8}}, With(withNote, noteAt, kLittleEndianHeader)});
    // A maker note of a big-endian block of its own whose first directory
    // stands behind zero bytes: a maker's layout may hold a lookalike
    // there, so inside the note only one at 8 is proven.
    const Bytes paddedNote = CameraTiff(true, 4);
    const Bytes withPaddedNote = Photo({Exif(CameraTiff(true, 0, paddedNote))});
    const uint32_t paddedNoteAt = static_cast<uint32_t>(Find(withPaddedNote, paddedNote));
    cases.push_back({"MakerNoteWithItsFirstDirectoryAt12ChangedSecondRun", withPaddedNote, 2,
                     {{paddedNoteAt, kUnproven}, {12, 8}}, With(withPaddedNote, paddedNoteAt, kLittleEndianHeader)});
    // A maker note whose maker's identifier starts with an FF byte, its
    // big-endian block right behind: without FF D8 the note is no JPEG
    // thumbnail, so its block stands within an identifier's length of the
    // note's start, and its first directory at 8 is put back.
    const Bytes ffNote = Cat(Bytes{0xFF, 0x00, 'M', 'K', 0, 1, 0, 0}, CameraTiff(true));
    const Bytes withFfNote = Photo({Exif(CameraTiff(true, 0, ffNote))});
    cases.push_back({"MakerNoteWithAnIdentifierStartingWithFfChangedSecondRun", withFfNote, 2,
                     {{static_cast<uint32_t>(Find(withFfNote, ffNote) + 8), 8}, {12, 8}}, withFfNote});
    // A big-endian maker note changed by a second run, behind a comment of
    // 200 bytes, another comment right behind the EXIF segment holding a
    // directory whose value runs over IFD0 and the Exif directory: that
    // directory lies past the block's segment and claims nothing of it.
    {
        const Tiff t(true);
        const Bytes note = CameraTiff(true);
        const Bytes overIfd0AndExif = t.Block({{{{0x02BC, 7, DirectorySize(7) + DirectorySize(5), t.U32(8)}}}});
        const Bytes photo = Photo({Segment(0xFE, "", Bytes(200, 0)), Exif(CameraTiff(true, 0, note)),
                                   Segment(0xFE, "", Bytes(overIfd0AndExif.begin() + 8, overIfd0AndExif.end()))});
        const uint32_t exifAt = static_cast<uint32_t>(2 + 204 + 10);
        cases.push_back({"MakerNoteChangedSecondRunDirectoryPastTheSegment", photo, 2,
                         {{static_cast<uint32_t>(Find(photo, note)), 8}, {exifAt, 8}}, photo});
    }
    // A stray big-endian header in the zero bytes between the block's
    // header and its IFD0 at 16, a big-endian maker note behind: three runs
    // change the block's header, the stray one and the note's. The EXIF
    // segment's end is known, so the stray bytes end nothing: the note is
    // found in the Exif directory, and its first directory at 8 is put
    // back. The stray header lies in no value, and what the block's own
    // header held is not proven behind stray bytes.
    {
        const Bytes note = CameraTiff(true);
        const Bytes tiff = With(CameraTiff(true, 8, note), 8, {0x4D, 0x4D, 0x00, 0x2A, 0, 0, 0, 0});
        const Bytes photo = Photo({Exif(tiff)});
        const uint32_t noteAt = static_cast<uint32_t>(Find(photo, note));
        cases.push_back({"StrayHeaderBeforeIfd0MakerNoteChangedThirdRun", photo, 3,
                         {{noteAt, 8}, {20, kUnproven}, {12, kUnproven}},
                         With(With(photo, 12, kLittleEndianHeader), 20, kLittleEndianHeader)});
        // The same photo cut off right at its EXIF segment's end, no image
        // data left: the segment still ends within the buffer, and the
        // stray bytes still end nothing.
        const Bytes cut = Cat(Bytes{0xFF, 0xD8}, Exif(tiff));
        cases.push_back({"StrayHeaderBeforeIfd0CutOffAtTheSegmentsEndChangedThirdRun", cut, 3,
                         {{noteAt, 8}, {20, kUnproven}, {12, kUnproven}},
                         With(With(cut, 12, kLittleEndianHeader), 20, kLittleEndianHeader)});
    }
    const Bytes littleWithNote = Photo({Exif(CameraTiff(false, 0, makerNote))});
    const uint32_t littleNoteAt = static_cast<uint32_t>(Find(littleWithNote, makerNote));
    cases.push_back({"MakerNoteInLittleEndianPhoto", littleWithNote, 1, {},
                     With(littleWithNote, littleNoteAt, kLittleEndianHeader)});

    // Velmora's bytes over picture data, where no directory follows: its
    // change, but what stood there cannot be known.
    const Bytes inPictureData = With(With(little, 700, kBigEndianHeader), 708, RandomBytes(400, 7));
    cases.push_back({"ChangeInPictureDataUnproven", inPictureData, 1, {{700, kUnproven}},
                     With(inPictureData, 700, kLittleEndianHeader)});

    // Velmora's bytes over a good directory, as a place of their own and
    // behind a big-endian header the rule left, so not its work.
    const Bytes copy = Velmorad(CameraTiff(true));
    const Bytes copyAlone = MakeJpeg(1200, {{700, copy}});
    cases.push_back({"PlaceWithNoHeaderBefore", copyAlone, 0, {{700, 8}}, With(copyAlone, 700, kBigEndianHeader)});
    const Bytes copyBehindHeader = With(exifAt12, 700, copy);
    cases.push_back({"PlaceAfterUnchangedBigEndianHeader", copyBehindHeader, 0, {}, copyBehindHeader});
    // Behind the start-of-scan marker the segments lead to, such bytes are
    // picture data, where Velmora never writes.
    const Bytes inScan = With(Photo({littleExif, Segment(0xDA, "", {1, 1, 0, 0, 0x3F, 0})}), 700, copy);
    cases.push_back({"PlaceInTheImageData", inScan, 0, {}, inScan});
    // Eight bytes that end right where the image data starts are still
    // before it: Velmora's bytes there, a comment of their own, are met.
    const Bytes beforeScan =
        Photo({littleExif, Segment(0xFE, "", kLittleEndianHeader), Segment(0xDA, "", {1, 1, 0, 0, 0x3F, 0})});
    cases.push_back({"PlaceEndingWhereTheImageDataStarts", beforeScan, 0,
                     {{static_cast<uint32_t>(2 + littleExif.size() + 4), kUnproven}}, beforeScan});
    return cases;
}

// The bytes of the directory at `offset` of a block that holds `entries`.
Bytes DirectoryBytes(const Bytes &block, uint32_t offset, size_t entries)
{
    return Bytes(block.begin() + offset, block.begin() + offset + DirectorySize(entries));
}

// A big-endian camera block, its first directory (IFD0, 7 entries, at 8)
// copied unchanged to `copyAt`, the header pointing at the copy: an
// editor's rewrite that left the old one in place. `fill` stands between
// the block and the copy.
Bytes CopiedFirstDirectory(const Bytes &block, uint32_t copyAt, uint8_t fill = 0)
{
    Bytes b = block;
    b.resize(copyAt, fill);
    return With(Cat(b, DirectoryBytes(block, 8, 7)), 4, Tiff(true).U32(copyAt));
}

// Velmora's bytes over a big-endian block at `at` in a filler buffer of `size`.
Bytes Planted(size_t size, size_t at, const Bytes &bigEndianBlock)
{
    Bytes b = MakeJpeg(size);
    b.resize(std::max(size, at + bigEndianBlock.size()));
    b = With(b, at, Velmorad(bigEndianBlock));
    b.resize(size);
    return b;
}

enum class Expect { Restored, Unproven, NoChange };

// A case with Velmora's bytes at `at`: put back with the first directory at
// 8, found but unproven, or no change of Velmora's at all.
RestoreCase Single(const char *name, const Bytes &input, uint32_t at, Expect expect)
{
    switch (expect) {
    case Expect::Restored: return {name, input, 0, {{at, 8}}, With(input, at, kBigEndianHeader)};
    case Expect::Unproven: return {name, input, 0, {{at, kUnproven}}, input};
    default:               return {name, input, 0, {}, input};
    }
}

// A geotagged camera's block: IFD0 pointing at the Exif and GPS
// directories (the GPS pointer of `gpsPointerType`, LONG or IFD), IFD1
// behind them. GPSAltitudeRef, a BYTE, followed by another entry reads
// from its type field on as a directory of one entry: a run of the GPS
// directory's own table.
Bytes GeotaggedTiff(bool bigEndian, uint16_t gpsPointerType = 4)
{
    const Tiff t(bigEndian);
    std::vector<Directory> directories = CameraDirectories(bigEndian);
    const uint32_t exif = 8 + DirectorySize(8), thumbnail = exif + DirectorySize(4);
    const uint32_t gps = thumbnail + DirectorySize(4);
    directories[0].fields.back() = t.Long(0x8769, exif);
    directories[0].fields.push_back({0x8825, gpsPointerType, 1, t.U32(gps)});
    directories[0].next = thumbnail;
    Bytes latitude;
    for (const uint32_t part : {31u, 1u, 14u, 1u, 0u, 1u})
        latitude = Cat(latitude, t.U32(part));
    directories.push_back({{{0x0000, 1, 4, Bytes{2, 2, 0, 0}}, t.Ascii(0x0001, "N"), {0x0002, 5, 3, latitude},
                            {0x0005, 1, 1, Bytes{0}}, t.Rational(0x0006, 52, 1)}});
    return t.Block(directories);
}

// Layouts met in real photos and built to probe the rule: each a photo with
// its expected changes and bytes.
std::vector<RestoreCase> LayoutCases()
{
    const Tiff t(true);
    const std::string when = "2024:05:01 10:20:30";
    std::vector<RestoreCase> cases;
    const auto round = [&](const char *name, const Bytes &tiff, uint32_t firstDirectory, size_t size = 1200) {
        const Bytes photo = Photo({Exif(tiff)}, size);
        const Bytes output = firstDirectory == kUnproven ? With(photo, 12, kLittleEndianHeader) : photo;
        cases.push_back({name, photo, 1, {{12, firstDirectory}}, output});
    };

    // An editor rewrote the Exif directory behind the block and pointed
    // IFD0 at the new one; the old one, left in place, reaches the same
    // interoperability directory. It is a sub-directory, not the first.
    {
        const uint32_t staleExif = 8 + DirectorySize(4), interop = staleExif + DirectorySize(3);
        const uint32_t liveExif = interop + DirectorySize(1);
        round("StaleExifSharingInterop",
              t.Block({{{t.Ascii(0x010F, "NIKON"), t.Ascii(0x0110, "COOLPIX P7000"), t.Short(0x0112, 1),
                         t.Long(0x8769, liveExif)}},
                       {{t.Rational(0x829A, 1, 250), t.Ascii(0x9003, when), t.Long(0xA005, interop)}},
                       {{{0x0001, 2, 4, Bytes{'R', '9', '8', 0}}}},
                       {{t.Rational(0x829A, 1, 250), t.Ascii(0x9003, when), t.Short(0x8827, 200),
                         t.Long(0xA005, interop)}}}),
              8);
    }
    // The Exif directory at 8, IFD0 behind it pointing back at it: the one
    // at 8 is pointed to, so it is not the first. An Exif directory of one
    // entry leaves 18 bytes before IFD0, room for a directory: its own.
    // Without a thumbnail, IFD0 is the block's last directory.
    const struct {
        const char *name;
        bool oneEntry;
        bool thumbnail;
    } exifAt8[] = {
        {"ExifAt8FirstDirectoryFurtherOn", false, true},
        {"OneEntryExifAt8FirstDirectoryAt26", true, true},
        {"ExifAt8FirstDirectoryLastWithoutAThumbnail", false, false},
    };
    for (const auto &c : exifAt8) {
        std::vector<Field> exif = {t.Short(0x8827, 400)};
        if (!c.oneEntry)
            exif.insert(exif.begin(), {t.Rational(0x829A, 1, 250), t.Ascii(0x9003, when)});
        const uint32_t ifd0 = 8 + DirectorySize(exif.size()), thumbnail = ifd0 + DirectorySize(3);
        std::vector<Directory> directories = {
            {exif}, {{t.Ascii(0x010F, "Canon"), t.Short(0x0112, 1), t.Long(0x8769, 8)}, c.thumbnail ? thumbnail : 0}};
        if (c.thumbnail)
            directories.push_back({{t.Short(0x0103, 6), t.Short(0x0128, 2)}});
        round(c.name, With(t.Block(directories), 4, t.U32(ifd0)), ifd0);
    }
    // A thumbnail offset left empty (LONG, count 0) whose value field holds
    // 8: it holds no value, so it points nowhere, and IFD0 at 8 is still
    // the first.
    {
        std::vector<Directory> directories = CameraDirectories(true);
        directories[2].fields.push_back({0x0201, 4, 0, t.U32(8)});
        round("EmptyLongEntryHolding8", t.Block(directories), 8);
    }
    // So too a thumbnail offset of an unknown type (0) holding 8 beside a
    // length of 100 bytes: no offset of a TIFF type, so no thumbnail, and
    // IFD0 at 8 lies in none.
    {
        std::vector<Directory> directories = CameraDirectories(true);
        directories[2].fields.push_back({0x0201, 0, 1, t.U32(8)});
        directories[2].fields.push_back(t.Long(0x0202, 100));
        round("ThumbnailOffsetOfAnUnknownTypeHolding8", t.Block(directories), 8);
    }
    // An odd entry of type IFD with a count and offset 0: a value over the
    // block's own header holds nothing, so IFD0 at 8 is no value's bytes
    // and is still the first.
    {
        std::vector<Directory> directories = CameraDirectories(true);
        directories[1].fields[2] = {0xA420, 13, 3, t.U32(0)};
        round("IfdTypedEntryWithACountPointingTo0", t.Block(directories), 8);
    }
    // IFD0 at 8 whose undefined value lies over its Exif directory, whose
    // user comment lies over IFD0 in turn: each may be bytes of the other's
    // value, and neither can vouch for what it holds, so IFD0 proves
    // nothing.
    {
        const uint32_t exif = 8 + DirectorySize(3);
        round("Ifd0AndExifDirectoryEachInAValueOfTheOther",
              t.Block({{{t.Short(0x0112, 1), t.Long(0x8769, exif), {0x02BC, 7, DirectorySize(2), t.U32(exif)}}},
                       {{t.Short(0x8827, 400), {0x9286, 7, DirectorySize(3), t.U32(8)}}}}),
              kUnproven);
    }
    // A Nikon's maker note: a little-endian block with a header of its own,
    // Velmora's very bytes. Genuine wherever it sits.
    round("LittleEndianMakerNoteInBigEndianExif", CameraTiff(true, 0, NikonMakerNote()), 8);
    const Bytes littleNikon = Photo({Exif(CameraTiff(false, 0, NikonMakerNote()))});
    cases.push_back({"LittleEndianMakerNoteInLittleEndianExif", littleNikon, 0, {}, littleNikon});
    // A thumbnail with EXIF of its own, laid out as the photo's: its
    // header and directories are the thumbnail's.
    round("ThumbnailWithItsOwnExif", CameraTiffWithThumbnailExif(), 8);
    // Its length, and that of its own EXIF segment, running 10 and 8 bytes
    // past the photo's EXIF segment: its segment cannot be followed within
    // the segment holding it, so its header, changed by a second run, lies
    // in no block of its own and is not put back; the photo's is.
    {
        const Bytes photo = Photo({Exif(CameraTiffWithThumbnailExif())});
        const auto valueOf = [&](uint8_t tag) {
            const size_t at = Find(photo, {0x02, tag, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01}) + 8;
            return static_cast<uint32_t>(photo[at] << 24 | photo[at + 1] << 16 | photo[at + 2] << 8 | photo[at + 3]);
        };
        const size_t lengthAt = Find(photo, {0x02, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01}) + 8;
        const size_t thumbnailAt = 12 + valueOf(0x01), segmentLengthAt = thumbnailAt + 4;
        const uint32_t segmentLength = static_cast<uint32_t>(photo[segmentLengthAt] << 8 | photo[segmentLengthAt + 1]);
        const Bytes overrun = With(With(photo, lengthAt, t.U32(valueOf(0x02) + 10)), segmentLengthAt,
                                   t.U16(segmentLength + 8));
        const uint32_t innerAt = static_cast<uint32_t>(segmentLengthAt + 2 + 6); // behind "Exif\0\0"
        cases.push_back({"ThumbnailAndItsExifRunningPastTheSegmentChangedSecondRun", overrun, 2,
                         {{innerAt, kUnproven}, {12, 8}}, With(overrun, innerAt, kLittleEndianHeader)});
    }
    // An IFD0 entry of type 0, as a Sony compact writes: the directory
    // still reads in the order its other entries read in.
    for (const bool big : {true, false}) {
        std::vector<Directory> directories = CameraDirectories(big);
        directories[0].fields[2].type = 0;
        const Bytes tiff = Tiff(big).Block(directories);
        if (big)
            round("Ifd0EntryOfTypeZeroBigEndian", tiff, 8);
        else
            cases.push_back({"Ifd0EntryOfTypeZeroLittleEndian", Photo({Exif(tiff)}), 0, {}, Photo({Exif(tiff)})});
    }
    // A Pentax: the header held 10, and 00 01 stands between 8 and 10.
    round("FirstDirectoryAt10Behind0001", With(CameraTiff(true, 2), 8, {0x00, 0x01}), 10);
    // So too where IFD0 opens with the image width, a SHORT: read from 8,
    // 00 01 counts one entry, of the width's tag as its type (unknown),
    // whose next offset (the SHORT's padding and the model's tag, 0x0110)
    // lies inside the block. A table of unknown types only is no directory
    // too odd to read, and the header held 10.
    {
        std::vector<Directory> directories = CameraDirectories(true, 10);
        directories[0].fields[0] = t.Short(0x0100, 4000);
        round("FirstDirectoryAt10Behind0001ImageWidthFirst", With(t.Block(directories, 2), 8, {0x00, 0x01}), 10);
    }
    // So too a count of one entry of an unknown type and the whole entry,
    // then two zero bytes: 16 bytes, too few for a directory with its next
    // offset, and the header held 24.
    {
        const Bytes oddEntry = Cat(Cat(t.U16(0x0001), t.U16(0)), Cat(t.U32(1), t.U32(0)));
        round("FirstDirectoryAt24BehindACountOfOneOddEntry", With(CameraTiff(true, 16), 8, Cat(t.U16(1), oddEntry)),
              24);
        // Not where the count is of two entries, the second reading over
        // IFD0 at 22, whose first tag (2) reads as a TIFF type: no count of
        // odd entries only, but bytes of some other layout.
        std::vector<Directory> directories = CameraDirectories(true, 22);
        directories[0].fields[0].tag = 0x0002;
        round("FirstDirectoryAt22BehindACountOfTwoTheSecondOverIt",
              With(t.Block(directories, 14), 8, Cat(t.U16(2), oddEntry)), kUnproven);
    }
    // IFD0 at 12 behind zero padding, opening with NewSubfileType, a LONG
    // of 0: four bytes held in the entry itself, no offset, so nothing of
    // IFD0 lies over the header, and the header held 12.
    {
        std::vector<Directory> directories = CameraDirectories(true, 12);
        directories[0].fields[0] = t.Long(0x00FE, 0);
        round("FirstDirectoryAt12OpeningWithALongOf0", t.Block(directories, 4), 12);
    }
    // IFD0 at 12 behind zero padding, and behind the block a table of one
    // entry of an unknown type whose next directory is the one at 12: an
    // IFD0 too odd to read may stand there, leading on to it, so the one at
    // 12 is not proven first.
    {
        const Bytes oddEntry = Cat(Cat(t.U16(0x0001), t.U16(0)), Cat(t.U32(1), t.U32(0)));
        round("FirstDirectoryAt12NamedByAnOddTableBehindTheBlock",
              Cat(CameraTiff(true, 4), Cat(Cat(t.U16(1), oddEntry), t.U32(12))), kUnproven);
    }
    // IFD0 at 32 whose XMP room, 24 bytes still blank (zeros), its writer
    // put right behind the header, at 8: a value starting at 8 lies on
    // none of the header's bytes, and the header held 32.
    {
        std::vector<Directory> directories = CameraDirectories(true, 32);
        directories[0].fields[1] = {0x02BC, 7, 24, t.U32(8)};
        round("FirstDirectoryAt32BehindItsBlankValueAt8", t.Block(directories, 24), 32);
    }
    // IFD0 at 16 behind zero padding whose X resolution, a RATIONAL, lies
    // at 4 or 7, over the header's offset: no camera's first directory has
    // a value there, a lookalike's may, so nothing is proven.
    using AtOffset = std::pair<uint32_t, const char *>;
    for (const auto &[offset, name] : {AtOffset{4, "FirstDirectoryAt16WithARationalAt4"},
                                       AtOffset{7, "FirstDirectoryAt16WithARationalAt7"}}) {
        std::vector<Directory> directories = CameraDirectories(true, 16);
        directories[0].fields[3] = {0x011A, 5, 1, t.U32(offset)};
        round(name, t.Block(directories, 8), kUnproven);
    }
    // IFD0 at 30 behind the Exif directory's maker note, which its writer
    // put right behind the header, at 8: behind the maker's name, a
    // directory of one entry of the note's own. The note holds it, so it
    // is no directory of the block, and the header held 30.
    {
        const Bytes lookalike = t.Block({{{t.Short(0x0112, 1)}}});
        const Bytes note = Cat(Bytes{'M', 'K', 0, 0}, Bytes(lookalike.begin() + 8, lookalike.end()));
        const uint32_t first = 8 + static_cast<uint32_t>(note.size());
        std::vector<Directory> directories = CameraDirectories(true, first, note);
        directories[1].fields.back() = {0x927C, 7, static_cast<uint32_t>(note.size()), t.U32(8)};
        round("FirstDirectoryBehindItsMakerNoteAt8", With(t.Block(directories, first - 8), 8, note), first);
    }
    // The same in a block of 3 KiB (a maker note of zeros): read
    // little-endian, 00 01 counts 256 entries, a table that fits the block,
    // of unknown types. Only a first directory at 8 is proven then.
    round("FirstDirectoryAt10Behind0001InALittleEndianTable",
          With(CameraTiff(true, 2, Bytes(3100, 0)), 8, {0x00, 0x01}), kUnproven, 4000);
    // An IFD0 of one entry at 8, its XMP packet of 3 KiB behind it, mostly
    // zeros with two SHORTs' worth of bytes (03 00, a count of 1) where the
    // 11th and 21st entries of a little-endian table of 256 entries from 8
    // would stand: two entries of a TIFF type among 254 of an unknown one
    // read no better than a big-endian IFD0, so the header held 8.
    {
        Bytes xmp(3100, 0);
        for (const uint32_t entry : {10u, 20u})
            xmp = With(xmp, 8 + 2 + 12 * entry + 2 - (8 + DirectorySize(1)), {0x03, 0x00, 0x01, 0x00, 0x00, 0x00});
        round("OneEntryIfd0ReadingLittleEndianAsAMostlyOddTable",
              t.Block({{{{0x02BC, 7, static_cast<uint32_t>(xmp.size()), xmp}}}}), 8, 4000);
    }
    // Padding, a stale first directory and the live one further on.
    const Bytes paddedRewrite = RewrittenFirstDirectory(1, 1, 4);
    round("PaddingStaleAndLiveFirstDirectory", paddedRewrite, HeldFirstDirectory(paddedRewrite));
    // An editor's rewrite, and behind the block a table of one text entry
    // whose value lies past the block: an IFD0 too odd to read may stand
    // there, so the live copy is not proven first.
    {
        const Bytes textOutside = Cat(Cat(t.U16(0x010E), t.U16(2)), Cat(t.U32(20), t.U32(0x10000)));
        round("RewriteWithATableOfAValueOutsideBehindTheBlock",
              Cat(RewrittenFirstDirectory(1, 1), Cat(Cat(t.U16(1), textOutside), t.U32(0))), kUnproven);
    }
    // The whole of IFD0 and its Exif directory rewritten: the new IFD0
    // plays the old one's part but reaches another Exif directory. Which
    // one the header held cannot be told.
    {
        std::vector<Directory> directories = CameraDirectories(true);
        const uint32_t liveExif = 8 + DirectorySize(7) + DirectorySize(4) + DirectorySize(4);
        Directory live = directories[0];
        live.fields.back() = t.Long(0x8769, liveExif);
        directories.push_back(directories[1]);
        directories.push_back(live);
        const Bytes tiff = t.Block(directories);
        round("WholeRewriteCannotBeTold", With(tiff, 4, t.U32(liveExif + DirectorySize(4))), kUnproven);
    }
    // A lookalike of IFD0 behind a header of the other byte order: another
    // block's, whose directories cannot be told from a rewritten copy.
    round("LookalikeBehindLittleEndianHeader",
          Cat(CameraTiff(true), With(CameraTiff(true), 0, {0x49, 0x49, 0x2A, 0x00})), kUnproven);
    // A maker note ending in a TIFF header of its own, a rewritten IFD0
    // behind it: the header is the maker note's, up to its last byte, and
    // the rewritten copy is the live one. One byte of the header past the
    // value, it starts a block of its own, and the copy behind it proves
    // nothing.
    const Bytes maker = {'M', 'a', 'k', 'e', 'r', 0, 0, 0};
    const Bytes endsInHeader = CameraTiff(true, 0, Cat(maker, Bytes{0x49, 0x49, 0x2A, 0x00, 0x10, 0, 0, 0}));
    round("HeaderEndingOnTheValuesLastByte", CopiedFirstDirectory(endsInHeader, static_cast<uint32_t>(endsInHeader.size())),
          static_cast<uint32_t>(endsInHeader.size()));
    // Inside the EXIF segment, such a header ends nothing: the segment
    // tells where the block ends.
    const Bytes headerPastValue = CameraTiff(true, 0, Cat(maker, Bytes{0x49, 0x49, 0x2A, 0x00, 0x10, 0, 0}));
    const Bytes copyBehindIt = CopiedFirstDirectory(headerPastValue, static_cast<uint32_t>(headerPastValue.size()));
    round("HeaderOneBytePastTheValue", copyBehindIt, static_cast<uint32_t>(headerPastValue.size()));
    // So too where the EXIF segment comes after others, up to 63: the
    // segments are followed that far. Behind 64, it is not found, and the
    // block stands as if outside a segment.
    using Named = std::pair<size_t, const char *>;
    for (const auto &[segmentsBefore, name] : {Named{5, "HeaderOneBytePastTheValueAfter5Segments"},
                                               Named{10, "HeaderOneBytePastTheValueAfter10Segments"},
                                               Named{63, "HeaderOneBytePastTheValueAfter63Segments"},
                                               Named{64, "HeaderOneBytePastTheValueAfter64Segments"}}) {
        std::vector<Bytes> segments(segmentsBefore, Segment(0xE3, "", {}));
        segments.push_back(Exif(copyBehindIt));
        const Bytes photo = Photo(segments);
        const uint32_t at = static_cast<uint32_t>(Find(photo, copyBehindIt));
        const bool followed = segmentsBefore < 64;
        cases.push_back({name, photo, 1, {{at, followed ? HeldFirstDirectory(copyBehindIt) : kUnproven}},
                         followed ? photo : With(photo, at, kLittleEndianHeader)});
    }
    cases.push_back(Single("HeaderOneBytePastTheValueOutsideASegment", Planted(1500, 200, copyBehindIt), 200,
                           Expect::Unproven));
    // Outside a segment, a little-endian header whose first byte is the
    // last of IFD0's next offset (0x49, IFD1 at 73): it lies outside
    // IFD0's table and ends the block, and IFD1, behind it, playing IFD0's
    // part (its next offset its own), leaves IFD0 unproven. Without the
    // header, IFD1 is IFD0's next directory, and IFD0 is proven.
    for (const bool header : {true, false}) {
        const Bytes oneShort = Cat(t.U16(1), Cat(Cat(t.U16(0x0112), t.U16(3)), Cat(t.U32(1), t.U32(1 << 16))));
        Bytes block = Cat(Cat(kBigEndianHeader, oneShort), t.U32(73));
        block = Cat(block, header ? Bytes{0x49, 0x2A, 0x00, 0x10, 0x00, 0x00, 0x00} : Bytes{});
        block.resize(73, 0);
        block = Cat(Cat(block, oneShort), t.U32(73));
        cases.push_back(Single(header ? "HeaderOnIfd0sNextOffsetsLastByteEndsTheBlock" : "Ifd0LeadingOnToACopyOfItsPart",
                               Planted(1500, 200, block), 200, header ? Expect::Unproven : Expect::Restored));
    }
    // Outside a segment, a little-endian header right behind IFD0 ends the
    // block, and the directory behind it is the other block's. IFD0 holds a
    // LONG of 4, then a text whose count is that header's offset: read from
    // the LONG's count on, the table's bytes make a run whose value, two
    // LONGs, lies on the header. A run's value claims nothing.
    {
        const uint32_t header = 8 + DirectorySize(2), text = header + 8 + DirectorySize(1);
        const Bytes ifd0 = t.Block({{{t.Long(0x0001, 4), {0x0000, 2, header, t.U32(text)}}}});
        const Bytes other = With(t.Block({{{t.Short(0x0112, 1)}}}), 0, {0x49, 0x49, 0x2A, 0x00, 0x10, 0, 0, 0});
        const Bytes block = Cat(Cat(ifd0, other), Bytes(header, 'x'));
        cases.push_back(Single("HeaderOnARunsValueEndsTheBlock", Planted(1500, 200, block), 200, Expect::Restored));
    }
    // Outside a segment, a genuine little-endian block whose IFD0 holds
    // four SHORT pairs (0x4949, 1) before an undefined value that carries
    // a copy of a changed big-endian block: the copy's header is bytes of
    // that value, and what it held is not proven.
    {
        const Tiff le(false);
        std::vector<Field> fields;
        for (uint16_t tag = 1; tag <= 4; tag++)
            fields.push_back({tag, 3, 2, Cat(le.U16(0x4949), le.U16(1))});
        const Bytes copy = Velmorad(CameraTiff(true));
        fields.push_back({0x02BC, 7, static_cast<uint32_t>(copy.size()), copy});
        const Bytes block = le.Block({{fields}});
        const uint32_t at = 200 + static_cast<uint32_t>(Find(block, copy));
        cases.push_back(Single("ChangedCopyInAValueBehindFourLookalikeMarks", Planted(1500, 200, block), at,
                               Expect::Unproven));
    }
    // Outside a segment, a genuine little-endian block whose IFD0 leads on
    // to IFD1, cut off (its X resolution lies past the photo's end), before
    // it points to its Exif directory, whose maker note is a big-endian
    // block of its own, its first directory at 12, changed: an IFD1 that
    // does not fit is passed over, the Exif directory behind it still
    // holds the note, and inside a note only a first directory at 8 is
    // proven.
    {
        const Tiff le(false);
        const Bytes note = Velmorad(CameraTiff(true, 4));
        const uint32_t ifd1 = 8 + DirectorySize(2), exif = ifd1 + DirectorySize(2);
        const Bytes block = le.Block({{{le.Short(0x0112, 1), le.Long(0x8769, exif)}, ifd1},
                                      {{le.Short(0x0103, 6), {0x011A, 5, 1, le.U32(0x10000)}}},
                                      {{le.Short(0x8827, 400), {0x927C, 7, static_cast<uint32_t>(note.size()), note}}}});
        const uint32_t at = 200 + static_cast<uint32_t>(Find(block, note));
        cases.push_back(Single("ChangedMakerNoteBehindACutOffIfd1OutsideASegment", Planted(1500, 200, block), at,
                               Expect::Unproven));
    }
    // So too a run of IFD0's own table whose value lies on IFD0: a LONG of
    // 4, then a text of 8 bytes; read from the LONG's count on, the run's
    // value, two LONGs, is at 8. IFD0 is still the first.
    round("RunOfIfd0WhoseValueLiesOnIfd0",
          t.Block({{{t.Long(0x0001, 4), {0x0000, 2, 8, Bytes{'C', 'a', 'n', 'o', 'n', ' ', '5', 0}}}}}), 8);
    // Outside a segment, a maker note holding eight such headers, as many
    // as are looked at: a ninth behind them may end the block, so nothing
    // is proven. Here one does, before a copy of IFD0 whose text holds it,
    // which would pass for the live first directory; the header held 8.
    {
        const Bytes header = {0x49, 0x49, 0x2A, 0x00, 0x10, 0, 0, 0};
        Bytes headers;
        for (int i = 0; i < 8; i++)
            headers = Cat(headers, header);
        const Bytes camera = CameraTiff(true, 0, headers);
        const uint32_t ninth = static_cast<uint32_t>(camera.size());
        const Bytes copy = With(DirectoryBytes(camera, 8, 7), 2 + 4, Cat(t.U32(8), t.U32(ninth)));
        cases.push_back(Single("NinthHeaderBehindEightInAMakerNote", Planted(1500, 200, Cat(Cat(camera, header), copy)),
                               200, Expect::Unproven));
        // So too where behind the ninth stand a directory whose undefined
        // value holds that header, then one pointing to it (a SubIFD) and on
        // to IFD0 at 8 with its next offset: read as this block's, all bytes
        // from 8 on are its own and the last one would pass for the first.
        const uint32_t holder = ninth + 8;
        const Bytes holding = t.Block({{{{0x02BC, 7, 8, t.U32(ninth)}}}});
        const Bytes subIfd = t.Block({{{t.Long(0x014A, holder)}, 8}});
        const Bytes behind = Cat(Bytes(holding.begin() + 8, holding.end()), Bytes(subIfd.begin() + 8, subIfd.end()));
        cases.push_back(Single("NinthHeaderHeldByADirectoryBehindIt",
                               Planted(1500, 200, Cat(Cat(camera, header), behind)), 200, Expect::Unproven));
    }
    // Behind the block, a maker's own bytes that read as a directory of one
    // entry of tag 0, type BYTE and count 0: it holds nothing, so it is no
    // second first directory.
    round("EmptyEntriesBehindTheBlock",
          Cat(CameraTiff(true), Bytes{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 8);
    // Nor do bytes behind it that read as an Exif tag of two LONGs at 8:
    // eight bytes of data there, no directory pointer, so they say nothing
    // against IFD0 at 8.
    round("ExifTagOfTwoLongsAt8BehindTheBlock",
          Cat(CameraTiff(true), Cat(Cat(t.U16(0x8769), t.U16(4)), Cat(t.U32(2), t.U32(8)))), 8);
    // Nor do bytes that read as a directory of one undefined value of 8
    // bytes whose offset is that of its own next offset: a value over its
    // own table, even only over its last four bytes, makes no directory, so
    // no second first directory.
    {
        const Bytes camera = CameraTiff(true);
        const uint32_t at = static_cast<uint32_t>(camera.size());
        const Bytes overItsNext = Cat(Cat(Cat(t.U16(1), t.U16(0x02BC)), Cat(t.U16(7), t.U32(8))),
                                      Cat(Cat(t.U32(at + 2 + 12), t.U32(0)), Bytes(4, 'x')));
        round("ValueOverItsOwnNextOffsetBehindTheBlock", Cat(camera, overItsNext), 8);
    }
    // A genuine little-endian header over a directory of one entry of an
    // unknown type, which reads no better than the big-endian directory at
    // 10: which header stood there cannot be told, so nothing is written.
    {
        const Bytes block = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x12,
                             0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        const Bytes photo = Photo({Exif(block)});
        cases.push_back({"LittleEndianOddEntryBigEndianDirectoryAt10", photo, 0, {{12, kUnproven}}, photo});
    }
    // A copy of IFD0 further on that leads to no thumbnail directory: it
    // plays another part than the one at 8, and which the header held
    // cannot be told.
    {
        const Bytes camera = CameraTiff(true);
        const uint32_t copyAt = static_cast<uint32_t>(camera.size());
        round("CopyWithAnotherNextDirectoryCannotBeTold",
              With(CopiedFirstDirectory(camera, copyAt), copyAt + DirectorySize(7) - 4, t.U32(0)), kUnproven);
    }
    // The stale IFD0 names, in a SubIFD entry, a lookalike of IFD0 inside
    // the maker note: a directory the note holds is no member, so pointing
    // at it does not make the live copy, laid out like it, a sub-directory
    // of the stale one.
    {
        const uint32_t exif = 8 + DirectorySize(7), thumbnail = exif + DirectorySize(5);
        const Bytes lookalike = t.Block({{{t.Long(0x8769, exif)}, thumbnail}});
        const Bytes makerNote = Cat(Bytes{'M', 'K', 0, 0}, Bytes(lookalike.begin() + 8, lookalike.end()));
        const Bytes camera = CameraTiff(true, 0, makerNote);
        const uint32_t copyAt = static_cast<uint32_t>(camera.size());
        const uint32_t inNote = static_cast<uint32_t>(Find(camera, makerNote) + 4);
        const Bytes subIfd = Cat(Cat(t.U16(0x014A), t.U16(4)), Cat(t.U32(1), t.U32(inNote)));
        round("StaleIfd0NamingALookalikeInTheMakerNote",
              With(CopiedFirstDirectory(camera, copyAt), 8 + 2 + 2 * 12, subIfd), copyAt, 2000);
    }
    // A stale copy of a directory three pointers deep from IFD0, the
    // chain standing backwards in the block (IFD0 to the last directory,
    // on to the one before it, and so on): still a sub-directory an editor
    // left, not a second first directory.
    {
        const uint32_t deep = 8 + DirectorySize(2), middle = deep + DirectorySize(1);
        const uint32_t near = middle + DirectorySize(1), stale = near + DirectorySize(1);
        const uint32_t leaf = stale + DirectorySize(1);
        round("StaleCopyThreePointersDeep",
              t.Block({{{t.Short(0x0112, 1), t.Long(0x8769, near)}},
                       {{t.Short(0x0001, 1)}, leaf},
                       {{t.Short(0x0002, 1)}, deep},
                       {{t.Short(0x0003, 1)}, middle},
                       {{t.Short(0x0001, 1)}, leaf},
                       {{t.Short(0x0004, 1)}}}),
              8);
    }
    // So does a copy of a geotagged IFD0 whose GPS pointer leads nowhere.
    {
        const Bytes geotagged = GeotaggedTiff(true);
        const uint32_t copyAt = static_cast<uint32_t>(geotagged.size());
        const Bytes copied = With(Cat(geotagged, DirectoryBytes(geotagged, 8, 8)), 4, t.U32(copyAt));
        round("CopyWithAnotherGpsDirectoryCannotBeTold", With(copied, copyAt + 2 + 7 * 12 + 8, t.U32(0)), kUnproven);
    }
    // A copy of IFD0 that the Exif directory leads on to with its next
    // offset: the copy is pointed to, so IFD0 at 8, the one directory only
    // the header points to, is the first, even though the copy plays its
    // part.
    {
        const uint32_t exif = 8 + DirectorySize(2), copy = exif + DirectorySize(1);
        const Directory ifd0 = {{t.Short(0x0112, 1), t.Long(0x8769, exif)}};
        round("CopyOfIfd0BehindTheExifDirectorysNextOffset", t.Block({ifd0, {{t.Short(0x8827, 400)}, copy}, ifd0}), 8);
    }
    // An IFD0 of one entry, the Exif pointer, and no thumbnail, rewritten
    // behind the Exif directory: the two copies point to the same Exif
    // directory and play one part, so the later one is the live one.
    {
        const uint32_t exif = 8 + DirectorySize(1), live = exif + DirectorySize(1);
        const Directory ifd0 = {{t.Long(0x8769, exif)}};
        round("OneEntryIfd0RewrittenBehindItsExifDirectory",
              With(t.Block({ifd0, {{t.Short(0x8827, 400)}}, ifd0}), 4, t.U32(live)), live);
    }
    // Not where the later copy, at 60, and the Exif directory, at 26, each
    // lie inside a value of the other (the directory's user comment, the
    // copy's description): a directory inside a value is that value's, so
    // the copy proves nothing, and which one the header held cannot be
    // told.
    {
        const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            return Cat(Cat(t.U16(tag), t.U16(type)), Cat(t.U32(count), t.U32(value)));
        };
        const Bytes ifd0 = Cat(Cat(t.U16(1), entry(0x8769, 4, 1, 26)), t.U32(0));
        const Bytes exif = Cat(Cat(t.U16(1), entry(0x9286, 7, 46, 44)), t.U32(0));
        const Bytes copy = Cat(Cat(t.U16(2), Cat(entry(0x8769, 4, 1, 26), entry(0x010E, 2, 20, 26))), t.U32(0));
        round("Ifd0CopyAndExifDirectoryEachInsideTheOthersValue",
              Cat(Cat(Cat(kBigEndianHeader, ifd0), Cat(exif, Bytes(16, 0x11))), copy), kUnproven);
    }
    // An IFD0 whose Exif tag holds two LONGs (no directory pointer, which
    // is one value), copied unchanged behind the block: the copies point
    // to no directory, so nothing says they play one part, and which one
    // the header held cannot be told.
    {
        const Bytes ifd0 = t.Block({{{t.Short(0x0112, 1), {0x8769, 4, 2, Cat(t.U32(26), t.U32(26))}}}});
        const uint32_t copyAt = static_cast<uint32_t>(ifd0.size());
        round("CopiedIfd0WithATwoLongExifTagCannotBeTold",
              With(Cat(ifd0, DirectoryBytes(ifd0, 8, 2)), 4, t.U32(copyAt)), kUnproven);
    }
    // An undefined value ending in 00 02, the count of a lookalike whose
    // table runs on past the value into bytes behind the block; its second
    // entry plays a one-entry directory of its own there, a run of that
    // table's bytes though no value holds it. The first directory is 8.
    {
        const Bytes text = Cat(Bytes(20, 'x'), Bytes{0x00, 0x02});
        const Bytes behind = {0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                              0x01, 0x28, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00};
        round("TableRunningOutOfAValue",
              Cat(t.Block({{{t.Short(0x0112, 1), {0x02BC, 7, static_cast<uint32_t>(text.size()), text}}}}), behind), 8);
    }
    // 18 bytes of another layout between 8 and the first directory: room
    // for a directory, so they must be zeros or the block's own.
    round("EighteenBytesOfAnotherLayoutBeforeTheFirstDirectory", With(CameraTiff(true, 18), 8, Bytes(18, 'A')),
          kUnproven);
    // So too where a lookalike in the maker note has a text value on those
    // bytes: a lookalike's values may claim anything.
    {
        const Bytes lookalike = {0x00, 0x01, 0x01, 0x0E, 0x00, 0x02, 0, 0, 0, 18, 0, 0, 0, 8, 0, 0, 0, 0};
        round("EighteenBytesClaimedByALookalikeInTheMakerNote",
              With(CameraTiff(true, 18, lookalike), 8, Bytes(18, 'A')), kUnproven);
    }
    // So too where the first directory's own undefined value lies on them:
    // a directory that reads behind bytes of another layout may itself be
    // a lookalike, and its values claim anything.
    {
        std::vector<Directory> directories = CameraDirectories(true, 26);
        directories[0].fields[1] = {0x02BC, 7, 18, t.U32(8)};
        round("EighteenBytesClaimedByTheFirstDirectorysOwnValue", With(t.Block(directories, 18), 8, Bytes(18, 'A')),
              kUnproven);
    }
    // Nor does a lookalike in the maker note whose undefined value claims a
    // table behind the block that fits with values, two of its three
    // entries of an unknown type: that table may be the first directory,
    // too odd to read, and no directory of the block holds it.
    {
        const Bytes oddTable = Cat(t.U16(3), Cat(Cat(Bytes{0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0, 1, 0, 0},
                                                     Bytes{0x01, 0x10, 0x00, 0x00, 0, 0, 0, 1, 0, 0, 0, 0}),
                                                 Cat(Bytes{0x01, 0x11, 0x00, 0x00, 0, 0, 0, 1, 0, 0, 0, 0}, t.U32(0))));
        const auto note = [&](uint32_t claimed) {
            return Cat(Bytes{'M', 'K', 0, 0}, Cat(Cat(t.U16(1), Cat(Cat(t.U16(0x02BC), t.U16(7)),
                                                                     Cat(t.U32(DirectorySize(3)), t.U32(claimed)))),
                                                  t.U32(0)));
        };
        const uint32_t behind = static_cast<uint32_t>(CameraTiff(true, 0, note(0)).size());
        round("OddTableBehindTheBlockClaimedByALookalikeInTheMakerNote",
              Cat(CameraTiff(true, 0, note(behind)), oddTable), kUnproven);
    }
    // 17 bytes before the first directory that read little-endian as a
    // directory at 8 whose text of 256 bytes lies behind the segment: no
    // genuine block, as its value lies outside it, but a table that looks
    // little-endian, so no first directory but one at 8 is proven.
    {
        const Bytes camera = Tiff(true).Block(CameraDirectories(true, 25), 17);
        const Bytes pastTheSegment = Tiff(false).U32(static_cast<uint32_t>(camera.size()) + 20);
        const Bytes littleEndianDirectory = Cat(Bytes{0x01, 0x00, 0x0E, 0x01, 0x02, 0x00, 0, 1, 0, 0}, pastTheSegment);
        round("LittleEndianDirectoryAt8ReachingPastTheSegment", With(camera, 8, littleEndianDirectory), kUnproven);
    }
    // IFD0 at 26 behind an 18-byte user comment of the Exif directory at 8
    // whose bytes read little-endian as a table of one entry. Of a SHORT,
    // its next offset past the block: no directory, so IFD0 is proven; so
    // too where they read so big-endian, at 8, where the header points: an
    // entry of a TIFF type, but no table. Of an unknown type only (01 00,
    // then zeros), its next offset 0: a table that fits, as a genuine
    // block's odd IFD0 would, so no first directory but 8 is. So too where
    // it reads big-endian as a table of one text entry whose value lies
    // past the block, at 8, where the header points: an IFD0 too odd to
    // read may stand there.
    const struct {
        const char *name;
        Bytes comment;
        uint32_t firstDirectory;
    } comments[] = {
        {"CommentAt8ReadingAsATableWhoseNextLiesOutside",
         Bytes{0x01, 0x00, 0x01, 0x00, 0x03, 0x00, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0}, 26},
        {"CommentAt8ReadingAsATableOfAnUnknownType", Cat(Bytes{0x01, 0x00}, Bytes(16, 0)), kUnproven},
        {"CommentAt8ReadingBigEndianAsAShortWhoseNextLiesOutside",
         Cat(Cat(t.U16(1), Bytes{0x01, 0x12, 0x00, 0x03, 0, 0, 0, 1, 0, 1, 0, 0}), t.U32(0xFFFF0000)), 26},
        {"CommentAt8ReadingBigEndianAsATextPastTheBlock",
         Cat(Cat(Cat(t.U16(1), Cat(t.U16(0x010E), t.U16(2))), Cat(t.U32(20), t.U32(0x10000))), t.U32(0)), kUnproven},
    };
    for (const auto &c : comments) {
        std::vector<Directory> directories = CameraDirectories(true, 26, Bytes(18, 0));
        directories[1].fields.back() = {0x9286, 7, 18, t.U32(8)};
        round(c.name, With(t.Block(directories, 18), 8, c.comment), c.firstDirectory);
    }
    // IFD0 at 26 behind two values of the Exif directory, of 5 bytes at 8
    // and of 13 at 13, that hold Velmora's eight bytes across the end of
    // the first: bytes that may be a change of Velmora's over a table
    // behind a value, and what stood there is unknown. Those bytes are
    // found too, as data of the block.
    {
        std::vector<Directory> directories = CameraDirectories(true, 26, Bytes(18, 0));
        directories[1].fields[3] = {0xA302, 7, 5, t.U32(8)};
        directories[1].fields.back() = {0x9286, 7, 13, t.U32(13)};
        const Bytes photo = Photo({Exif(With(t.Block(directories, 18), 8, kLittleEndianHeader))});
        cases.push_back({"VelmorasBytesAt8AcrossTwoValues", photo, 1, {{20, kUnproven}, {12, kUnproven}},
                         With(photo, 12, kLittleEndianHeader)});
    }
    // IFD0 of one entry, the Exif pointer, reads little-endian as a table of
    // 256 that fits in a block of some 3 KB, all its entries of unknown
    // types: no genuine block. Its Exif directory's maker note,
    // a big-endian block of its own changed by a second run, is put back
    // at 8, then the photo's own header.
    {
        const Bytes note = Cat(t.Block({{{t.Short(0x0001, 5), t.Short(0x0002, 7)}}}), Bytes(3100, 0));
        const Bytes photo = Photo({Exif(t.Block({{{t.Long(0x8769, 8 + DirectorySize(1))}},
                                                 {{t.Rational(0x829A, 1, 250),
                                                   {0x927C, 7, static_cast<uint32_t>(note.size()), note}}}}))},
                                  4000);
        const uint32_t noteAt = static_cast<uint32_t>(Find(photo, Bytes(note.begin(), note.begin() + 16)));
        cases.push_back({"OneEntryIfd0ReadingAs256LittleEndianMakerNoteChangedSecondRun", photo, 2,
                         {{noteAt, 8}, {12, 8}}, photo});
    }
    // Past the Exif segment the segments cannot be followed; there, 2 bytes
    // on, bytes read big-endian from the Exif header as a directory whose
    // comment covers the header of a camera block further on. The Exif
    // block ends with its segment, so that block is its own: both changes
    // are put back at 8.
    {
        const Bytes camera = CameraTiff(true);
        const uint32_t lookalikeAt = static_cast<uint32_t>(12 + camera.size() + 2);
        const uint32_t blockAt = lookalikeAt + DirectorySize(1) + 16;
        const Bytes lookalike = Cat(Cat(Cat(t.U16(1), t.U16(0x9286)), Cat(t.U16(7), t.U32(8))),
                                    Cat(t.U32(blockAt - 12), t.U32(0)));
        const Bytes photo =
            MakeJpeg(1500, {{0, Cat({0xFF, 0xD8}, Exif(camera))}, {lookalikeAt, lookalike}, {blockAt, camera}});
        cases.push_back({"LookalikePastALostWalkClaimingALaterBlock", photo, 2, {{blockAt, 8}, {12, 8}}, photo});
    }
    // A big-endian IFD0 of 512 entries (02 00) reads little-endian as a
    // table of 2 that fits, one entry of a TIFF type and one not, its next
    // offset 0: the big-endian reading, with far more entries of TIFF
    // types, is the block's, so the header held 8.
    {
        std::vector<Field> fields = {{0x0001, 0x0300, 0x01000000, t.U16(1)}, t.Short(0x0002, 1), {0x0000, 0, 0, {}}};
        while (fields.size() < 512)
            fields.push_back(t.Short(static_cast<uint16_t>(fields.size()), 1));
        round("BigEndianIfd0ThatReadsAsTwoEntriesLittleEndian", t.Block({{fields}}), 8, 8000);
    }
    // A block right behind an identifier of 16 bytes, the longest one, is
    // its segment's; one byte further on, its bytes are no header.
    for (const size_t identifier : {16u, 17u}) {
        const Bytes photo = Photo({Segment(0xE1, std::string(identifier, 'A'), CameraTiff(true))});
        const uint32_t at = static_cast<uint32_t>(2 + 4 + identifier);
        if (identifier == 16)
            cases.push_back({"BlockBehindA16ByteIdentifier", photo, 1, {{at, 8}}, photo});
        else
            cases.push_back({"BlockBehindA17ByteIdentifier", photo, 1, {{at, kUnproven}},
                             With(photo, at, kLittleEndianHeader)});
    }
    // A little-endian block's bytes without its mark right behind such an
    // identifier are no block: its big-endian maker note, changed, is data
    // of the segment.
    {
        const Bytes note = CameraTiff(true);
        const Bytes unmarked = With(CameraTiff(false, 0, note), 0, Bytes(4, 'A'));
        const Bytes photo = Photo({Segment(0xE1, std::string(16, 'A'), unmarked)});
        const uint32_t at = static_cast<uint32_t>(Find(photo, note));
        cases.push_back({"UnmarkedBlockBehindA16ByteIdentifier", photo, 1, {{at, kUnproven}},
                         With(photo, at, kLittleEndianHeader)});
    }
    // An identifier holding a little-endian TIFF mark: that mark starts the
    // segment's block, and the header behind it is bytes of that block.
    {
        const Bytes photo = Photo({Segment(0xE1, std::string("II*\0\0\0\0\0", 8), CameraTiff(true))});
        cases.push_back({"BlockBehindAnIdentifierHoldingALittleEndianMark", photo, 1, {{14, kUnproven}},
                         With(photo, 14, kLittleEndianHeader)});
    }
    // A header whose 4D 4D is a segment's length (19,789 bytes): in no
    // segment's payload, so a block of its own, and put back.
    {
        Bytes segment = Cat(Bytes{0xFF, 0xE3}, CameraTiff(true));
        segment.resize(2 + 0x4D4D, 0);
        const Bytes photo = Photo({segment}, 21000);
        cases.push_back({"HeaderOverASegmentsLength", photo, 1, {{4, 8}}, photo});
    }
    // An EXIF segment that ends with its header, a comment behind it
    // holding a directory: the block ends with its segment, so nothing
    // behind it says what the header held (8, not the comment's 12). So
    // too where the EXIF segment is the 64th, the last one followed.
    // So too where the comment's directory stands at 26 behind zeros, an
    // undefined value of it, or of the Exif directory it points to, over
    // the comment's marker and length: read on past the segment, the
    // latter block would prove 26.
    struct EndingWithItsHeader {
        const char *name;
        size_t segmentsBefore;
        Bytes tiff;
    };
    for (const EndingWithItsHeader &c :
         {EndingWithItsHeader{"ExifSegmentEndingWithItsHeader", 0, With(CameraTiff(true, 4), 4, t.U32(8))},
          EndingWithItsHeader{"ExifAs64thSegmentEndingWithItsHeader", 63, With(CameraTiff(true, 4), 4, t.U32(8))},
          EndingWithItsHeader{"ExifSegmentEndingWithItsHeaderValueOverTheNextMarker", 0,
                              t.Block({{{t.Short(0x0112, 1), {0x02BC, 7, 18, t.U32(8)}}}}, 18)},
          EndingWithItsHeader{"ExifSegmentEndingWithItsHeaderExifValueOverTheNextMarker", 0,
                              t.Block({{{t.Short(0x0112, 1), t.Long(0x8769, 26 + DirectorySize(2))}},
                                       {{t.Rational(0x829A, 1, 250), {0x02BC, 7, 18, t.U32(8)}}}},
                                      18)}}) {
        std::vector<Bytes> segments(c.segmentsBefore, Segment(0xE3, "", {}));
        const Bytes header(c.tiff.begin(), c.tiff.begin() + 8);
        segments.push_back(Exif(header));
        segments.push_back(Segment(0xFE, "", Bytes(c.tiff.begin() + 12, c.tiff.end())));
        const Bytes photo = Photo(segments);
        const uint32_t at = static_cast<uint32_t>(Find(photo, header));
        cases.push_back({c.name, photo, 1, {{at, kUnproven}}, With(photo, at, kLittleEndianHeader)});
    }
    // An EXIF segment whose length ends four bytes into its block's
    // big-endian maker note, the note's first directory at 12 behind
    // padding; between the block's header and its IFD0 at 16, a stray
    // little-endian mark. A second run changes the note's header over the
    // segment's end, where the segments are lost: the block around it,
    // its own segment known, is read as that segment's, where a stray mark
    // ends nothing, so the note is found as the note, where only a first
    // directory at 8 is proven. (The block's own first directory, behind
    // the stray bytes, is not proven either.)
    {
        const Bytes note = CameraTiff(true, 4);
        const Bytes tiff = With(CameraTiff(true, 8, note), 8, {0x49, 0x49, 0x2A, 0x00, 0, 0, 0, 0});
        const uint32_t noteInBlock = static_cast<uint32_t>(Find(tiff, note));
        const Bytes exif = With(Exif(tiff), 2, t.U16(2 + 6 + noteInBlock + 4));
        const Bytes photo = Photo({exif}, 1500);
        cases.push_back({"MakerNoteChangedSecondRunOverTheSegmentsEnd", photo, 2,
                         {{12 + noteInBlock, kUnproven}, {12, kUnproven}},
                         With(With(photo, 12, kLittleEndianHeader), 12 + noteInBlock, kLittleEndianHeader)});
    }
    // So too where the note holds a lookalike of one entry behind its
    // directories, then a stray little-endian mark, then the directory
    // IFD1 leads on to, whose value holds the lookalike: the note's end is
    // known, the mark ends nothing, the lookalike is no second first
    // directory, and the note's header is put back.
    {
        std::vector<Directory> directories = CameraDirectories(true);
        directories.push_back({{t.Short(0x0112, 1)}});
        const uint32_t lookalike = 8 + DirectorySize(7) + DirectorySize(4) + DirectorySize(4);
        const Bytes holder = t.Block({{{{0x02BC, 7, DirectorySize(1), t.U32(lookalike)}}}});
        directories[2].next = static_cast<uint32_t>(t.Block(directories).size()) + 8;
        const Bytes note = Cat(Cat(t.Block(directories), {0x49, 0x49, 0x2A, 0x00, 0, 0, 0, 0}),
                               Bytes(holder.begin() + 8, holder.end()));
        const Bytes tiff = CameraTiff(true, 0, note);
        const uint32_t noteInBlock = static_cast<uint32_t>(Find(tiff, note));
        const Bytes exif = With(Exif(tiff), 2, t.U16(2 + 6 + noteInBlock + 4));
        const Bytes photo = Photo({exif}, 1500);
        cases.push_back({"MakerNoteHoldingAStrayMarkChangedSecondRunOverTheSegmentsEnd", photo, 2,
                         {{12 + noteInBlock, 8}, {12, 8}}, photo});
    }
    // A big-endian block right where the marker behind a comment should
    // stand, or with all but its header's last byte at the comment's end,
    // that byte where the marker should be; another block behind it; each
    // changed by a run of its own. The segments cannot be followed past
    // the first, so nothing tells whether the second lies in a segment's
    // value, and it stays. The first, in no block before it, is put back,
    // and so is the EXIF block's.
    for (const uint32_t inComment : {0u, 7u}) {
        const Bytes exif = Exif(CameraTiff(true)), small = t.Block({{{t.Short(0x0112, 1)}}});
        const Bytes photo = Photo({exif, Segment(0xFE, "", Bytes(small.begin(), small.begin() + inComment)),
                                   Bytes(small.begin() + inComment, small.end()), small});
        const uint32_t first = static_cast<uint32_t>(2 + exif.size() + 4);
        const uint32_t behind = first + static_cast<uint32_t>(small.size());
        cases.push_back({inComment == 0 ? "BlockWhereAMarkerShouldStandAnotherBehindChangedThreeRuns"
                                        : "BlockOverAMarkerAnotherBehindChangedThreeRuns",
                         photo, 3, {{behind, kUnproven}, {first, 8}, {12, 8}},
                         With(photo, behind, kLittleEndianHeader)});
    }
    // Changed twice: the photo's header, then its thumbnail's. Each is put
    // back, the thumbnail's block ending with the thumbnail; so too behind
    // a Nikon's little-endian maker note, whose header stands between the
    // thumbnail and the photo's but holds nothing of it, and where the
    // thumbnail's EXIF comes behind a JFIF segment of its own, its
    // segments followed to it. So too where a comment of the thumbnail's
    // own behind its EXIF holds a copy of its IFD0: the thumbnail's block
    // ends with its EXIF segment, so the copy is none of its directories.
    struct Thumbnailed {
        const char *name;
        Bytes makerNote;
        Bytes thumbnailHead;
        Bytes thumbnailTail;
    };
    for (const Thumbnailed &c :
         {Thumbnailed{"ThumbnailsOwnExifChangedSecondRun", {}, {}, {}},
          Thumbnailed{"ThumbnailsOwnExifChangedSecondRunBehindANikonMakerNote", NikonMakerNote(), {}, {}},
          Thumbnailed{"ThumbnailsOwnExifBehindItsJfifChangedSecondRun", {}, kJfif, {}},
          Thumbnailed{"ThumbnailsOwnExifBeforeItsCommentHoldingACopyOfItsIfd0ChangedSecondRun", {}, {},
                      Segment(0xFE, "", DirectoryBytes(CameraTiff(true), 8, 7))}}) {
        const Bytes photo =
            Photo({Exif(CameraTiffWithThumbnailExif(c.makerNote, c.thumbnailHead, true, c.thumbnailTail))});
        const uint32_t thumbnailAt = static_cast<uint32_t>(Find(photo, CameraTiff(true)));
        cases.push_back({c.name, photo, 2, {{thumbnailAt, 8}, {12, 8}}, photo});
    }
    // Its length (0x0202) running past the buffer, it is no thumbnail: its
    // header is bytes of the EXIF segment, and its directories, read from
    // the photo's header, are lookalikes of the photo's own.
    {
        const Bytes thumbnailLength = {0x02, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01};
        Bytes tiff = CameraTiffWithThumbnailExif();
        tiff = With(tiff, Find(tiff, thumbnailLength) + 8, t.U32(1200));
        const Bytes photo = Photo({Exif(tiff)});
        const uint32_t thumbnailAt = static_cast<uint32_t>(Find(photo, CameraTiff(true)));
        cases.push_back({"ThumbnailRunningPastTheBufferChangedSecondRun", photo, 2,
                         {{thumbnailAt, kUnproven}, {12, kUnproven}},
                         With(With(photo, 12, kLittleEndianHeader), thumbnailAt, kLittleEndianHeader)});
    }
    // A big-endian photo whose second APP1 holds a little-endian block
    // with a thumbnail that starts at the block's own header (0x0201 = 0)
    // and reaches over three big-endian headers in the bytes behind its
    // values, each changed by a run of its own: a thumbnail there is the
    // block itself, no JPEG holding a block of its own, so the changed
    // headers are bytes of that segment and what they held is not proven.
    // The photo's own header is put back.
    {
        const Tiff le(false);
        std::vector<Directory> directories = CameraDirectories(false);
        directories[2].fields.push_back(le.Long(0x0201, 0));
        directories[2].fields.push_back(le.Long(0x0202, 0));
        const uint32_t behindValues = static_cast<uint32_t>(le.Block(directories).size());
        directories[2].fields.back() = le.Long(0x0202, behindValues + 24);
        const Bytes exif = Exif(CameraTiff(true));
        const Bytes headers = Cat(Cat(kBigEndianHeader, kBigEndianHeader), kBigEndianHeader);
        const Bytes photo = Photo({exif, Exif(Cat(le.Block(directories), headers))}, 1500);
        const uint32_t first = static_cast<uint32_t>(2 + exif.size() + 10) + behindValues;
        cases.push_back({"ThumbnailAtItsBlocksOwnHeaderOverThreeChangedHeaders", photo, 4,
                         {{first + 16, kUnproven}, {first + 8, kUnproven}, {first, kUnproven}, {12, 8}},
                         With(With(With(photo, first, kLittleEndianHeader), first + 8, kLittleEndianHeader), first + 16,
                              kLittleEndianHeader)});
    }
    // A comment behind the EXIF segment holds a copy of the thumbnail's
    // IFD0, within a block's reach of the thumbnail's header: the
    // thumbnail's block ends with the thumbnail's own EXIF segment, so the
    // copy is none of its directories, and both headers are put back.
    {
        const Bytes exif = Exif(CameraTiffWithThumbnailExif());
        const Bytes photo = Photo({exif, Segment(0xFE, "", DirectoryBytes(CameraTiff(true), 8, 7))}, 1500);
        const uint32_t thumbnailAt = static_cast<uint32_t>(Find(photo, CameraTiff(true)));
        cases.push_back({"ThumbnailsOwnExifChangedSecondRunBeforeACommentHoldingACopyOfItsIfd0", photo, 2,
                         {{thumbnailAt, 8}, {12, 8}}, photo});
    }
    return cases;
}

// A camera's IFD0 ending in YCbCrSubSampling 2,2, YCbCrPositioning and the
// Exif pointer: from the subsampling's last 00 02 on, its bytes read as a
// directory of IFD0's last two entries and its next offset, one that plays
// IFD0's part.
Bytes SubsampledTiff()
{
    const Tiff t(true);
    std::vector<Directory> directories = CameraDirectories(true);
    const uint32_t exif = 8 + DirectorySize(9);
    directories[0].fields.back() = {0x0212, 3, 2, Cat(t.U16(2), t.U16(2))};
    directories[0].fields.push_back(t.Short(0x0213, 1));
    directories[0].fields.push_back(t.Long(0x8769, exif));
    directories[0].next = exif + DirectorySize(4);
    return t.Block(directories);
}

// A little-endian camera block with an odd IFD0: empty, its next directory
// the thumbnail's; or with one entry of two of another type (0, unknown;
// 13, IFD).
Bytes OddLittleEndianTiff(uint16_t oddType)
{
    const Tiff t(false);
    if (oddType == 0xFFFF)
        return t.Block({{{}, 8 + DirectorySize(0)}, {{t.Short(0x0103, 6), t.Long(0x0201, 0), t.Long(0x0202, 0)}}});
    return t.Block({{{{0x0112, oddType, 1, t.U16(1)}, t.Long(0x8769, 8 + DirectorySize(2))}},
                    {{t.Rational(0x829A, 1, 250), t.Short(0x8827, 400)}}});
}

// A little-endian camera block whose Exif directory holds `makerNote`.
Bytes LittleEndianWithMakerNote(const Bytes &makerNote)
{
    return CameraTiff(false, 0, makerNote);
}

// Layouts of real cameras and the faults they showed: lookalike
// directories inside entry tables, odd little-endian first directories,
// maker notes in layouts of their own, Velmora's bytes inside values, and a
// block that spends its allowance beside one that is proven.
std::vector<RestoreCase> RealCameraCases()
{
    std::vector<RestoreCase> cases;
    const auto oneRun = [&](const char *name, const Bytes &photo, std::vector<Found> found, bool whole) {
        Bytes changed = photo;
        RewriteTiffHeader(changed.data(), static_cast<uint32_t>(changed.size()));
        cases.push_back({name, photo, 1, found, whole ? photo : changed});
    };
    const auto untouched = [&](const char *name, const Bytes &photo) { cases.push_back({name, photo, 0, {}, photo}); };

    oneRun("LookalikeInsideTheGpsTable", Photo({Exif(GeotaggedTiff(true))}), {{12, 8}}, true);
    oneRun("GpsPointerOfTypeIfd", Photo({Exif(GeotaggedTiff(true, 13))}), {{12, 8}}, true);
    // An IFD0 of two entries, the Exif pointer of type IFD: a directory of
    // its own, whose table holds a lookalike at 12 reaching the directories
    // behind it.
    {
        const Tiff t(true);
        const uint32_t exif = 8 + DirectorySize(2), thumbnail = exif + DirectorySize(1);
        const Bytes tiff = t.Block({{{t.Short(0x0128, 0), {0x8769, 13, 1, t.U32(exif)}}, thumbnail},
                                    {{t.Short(0x9207, 0)}},
                                    {{t.Short(0x0103, 6), t.Rational(0x011A, 72, 1)}}});
        oneRun("TwoEntryIfd0WithAnIfdTypedPointer", Photo({Exif(tiff)}), {{12, 8}}, true);
    }
    oneRun("SubsamplingLookalikePlaysIfd0sPart", Photo({Exif(SubsampledTiff())}), {{12, 8}}, true);
    untouched("LittleEndianEmptyIfd0BeforeIfd1", Photo({Exif(OddLittleEndianTiff(0xFFFF))}));
    untouched("LittleEndianIfd0OneEntryOfTypeZero", Photo({Exif(OddLittleEndianTiff(0))}));
    untouched("LittleEndianIfd0OneEntryOfTypeIfd", Photo({Exif(OddLittleEndianTiff(13))}));
    // A little-endian IFD0 of an orientation and an entry of an unknown
    // type holding nothing (00 03, count 0), zeros behind it up to 6 KB:
    // read big-endian, its count of 512 entries fits over the zeros with
    // one entry of a TIFF type (that 00 03), no more than little-endian,
    // so the IFD0 is still the photo's own, under its own header.
    {
        const Tiff le(false);
        Bytes tiff = le.Block({{{le.Short(0x0112, 1), {0x0001, 0x0300, 0, {}}}}});
        tiff.resize(8 + DirectorySize(512), 0);
        untouched("LittleEndianIfd0WhoseBigEndianReadingFitsWithAsManyEntriesOfTiffTypes",
                  Photo({Exif(tiff)}, 2 + 10 + tiff.size() + 200));
    }
    // Such an IFD0 still leads to the Exif directory, whose maker note
    // holds a big-endian block of its own that Velmora changes: the maker
    // note is its block, which proves its first directory. So too where
    // the Exif pointer is of type IFD.
    for (const uint16_t pointerType : {4, 13}) {
        const Tiff le(false);
        const Bytes note = CameraTiff(true);
        const Field exifPointer = {0x8769, pointerType, 1, le.U32(8 + DirectorySize(2))};
        const Bytes photo = Photo({Exif(le.Block({{{{0x0112, 0, 1, le.U16(1)}, exifPointer}},
                                                  {{le.Rational(0x829A, 1, 250),
                                                    {0x927C, 7, static_cast<uint32_t>(note.size()), note}}}}))});
        oneRun(pointerType == 4 ? "BigEndianMakerNoteBehindAnOddLittleEndianIfd0"
                                : "BigEndianMakerNoteBehindAnOddLittleEndianIfd0WithAnIfdTypedPointer",
               photo, {{static_cast<uint32_t>(Find(photo, note)), 8}}, true);
    }
    // A little-endian photo whose IFD0 stands at 10, as its header says:
    // its big-endian maker note is found from there, and put back.
    {
        const Bytes note = CameraTiff(true);
        const Bytes photo = Photo({Exif(CameraTiff(false, 2, note))});
        oneRun("BigEndianMakerNoteInALittleEndianPhotoWithIfd0At10", photo,
               {{static_cast<uint32_t>(Find(photo, note)), 8}}, true);
    }
    // Not where that IFD0 has a text past the block, its table fitting: it
    // vouches for nothing it leads to, the Exif directory behind it is not
    // read, and the note is bytes of the block: found, and left as it is.
    {
        const Tiff le(false);
        const Bytes note = CameraTiff(true);
        std::vector<Directory> directories = CameraDirectories(false, 10, note);
        directories[0].fields[5] = {0x0132, 2, 20, le.U32(0xFFFFFF00)};
        const Bytes photo = Photo({Exif(le.Block(directories, 2))});
        oneRun("BigEndianMakerNoteBehindALittleEndianIfd0At10WithATextPastTheBlock", photo,
               {{static_cast<uint32_t>(Find(photo, note)), kUnproven}}, false);
    }
    // A little-endian photo whose thumbnail, in IFD1, holds big-endian
    // EXIF of its own: found along IFD0's next offset, and put back.
    {
        const Bytes photo = Photo({Exif(CameraTiffWithThumbnailExif({}, {}, false))});
        oneRun("BigEndianThumbnailExifInALittleEndianPhoto", photo,
               {{static_cast<uint32_t>(Find(photo, CameraTiff(true))), 8}}, true);
    }
    untouched("GeotaggedLittleEndianPhoto", Photo({Exif(GeotaggedTiff(false))}));
    // A Nikon's little-endian maker note whose IFD0 holds Velmora's bytes
    // over a directory in an undefined value: bytes of that value, inside
    // the maker note's own block.
    {
        const Tiff le(false);
        const Bytes value = Velmorad(Tiff(true).Block({{{Tiff(true).Short(0x0112, 1)}}}));
        const Field undefined = {0x02BC, 7, static_cast<uint32_t>(value.size()), value};
        const Bytes note = Cat(Bytes{'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0},
                               le.Block({{{le.Short(0x0001, 2), undefined}}}));
        const Bytes photo = Photo({Exif(LittleEndianWithMakerNote(note))});
        cases.push_back({"ChangeInAValueOfALittleEndianMakerNote", photo, 0,
                         {{static_cast<uint32_t>(Find(photo, value)), kUnproven}}, photo});
    }

    // The GPS directory at 8, IFD0 behind it too odd to read (most of its
    // entries of unknown types) but pointing to it: the directory at 8 is
    // no first directory, and the one the header held cannot be proven.
    {
        const Tiff t(true);
        const uint32_t ifd0 = 8 + DirectorySize(2);
        std::vector<Field> odd = {t.Ascii(0x010F, "Canon"), t.Long(0x8825, 8)};
        for (uint16_t tag = 0x0110; tag < 0x0115; tag++)
            odd.push_back({tag, 0, 1, t.U32(0)});
        Bytes tiff = t.Block({{{t.Ascii(0x0001, "N"), t.Rational(0x0006, 52, 1)}}, {odd}});
        tiff = With(tiff, 4, t.U32(ifd0));
        const Bytes photo = Photo({Exif(tiff)});
        oneRun("OddIfd0PointsToTheGpsDirectoryAt8", photo, {{12, kUnproven}}, false);
    }
    // So too where IFD0 behind the directory at 8 does not read as its
    // maker's text lies past the block, yet its Exif pointer (of type LONG
    // or IFD), its interoperability pointer or its next offset names 8: no
    // table of values there to weigh, only that pointer tells 8 is not the
    // first.
    {
        const Tiff t(true);
        const uint32_t ifd0 = 8 + DirectorySize(2);
        const struct {
            const char *name;
            Field pointer;
            uint32_t next;
        } pointers[] = {
            {"Ifd0WithATextPastTheBlockPointsToTheExifDirectoryAt8", t.Long(0x8769, 8), 0},
            {"Ifd0WithATextPastTheBlockPointsWithAnIfdTypedEntryToTheExifDirectoryAt8", {0x8769, 13, 1, t.U32(8)}, 0},
            {"Ifd0WithATextPastTheBlockPointsToTheInteroperabilityDirectoryAt8", t.Long(0xA005, 8), 0},
            {"Ifd0WithATextPastTheBlockLeadsOnToIfd1At8", t.Short(0x0112, 1), 8},
        };
        for (const auto &pointer : pointers) {
            Bytes tiff = t.Block({{{t.Rational(0x829A, 1, 250), t.Short(0x8827, 400)}},
                                  {{{0x010F, 2, 6, t.U32(0x00100000)}, pointer.pointer}, pointer.next}});
            tiff = With(tiff, 4, t.U32(ifd0));
            oneRun(pointer.name, Photo({Exif(tiff)}), {{12, kUnproven}}, false);
        }
    }
    // So too where the GPS directory at 8 ends in a processing method whose
    // last eight bytes, read on into IFD0 right behind it, make a lookalike
    // of one entry over IFD0's count and its GPS pointer (IFD0's maker's
    // text past the block): a lookalike inside a value vouches for nothing,
    // and that pointer still tells 8 is not the first.
    {
        const Tiff t(true);
        const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
            return Cat(Cat(t.U16(tag), t.U16(type)), Cat(t.U32(count), t.U32(value)));
        };
        const Bytes method = {0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00};
        const Bytes gps =
            t.Block({{{t.Ascii(0x0001, "N"), {0x001B, 7, static_cast<uint32_t>(method.size()), method}}}});
        const Bytes ifd0 = Cat(Cat(t.U16(2), entry(0x8825, 4, 1, 8)), Cat(entry(0x010F, 2, 6, 0x00100000), t.U32(0)));
        const Bytes tiff = With(Cat(gps, ifd0), 4, t.U32(static_cast<uint32_t>(gps.size())));
        oneRun("Ifd0PointingToTheGpsDirectoryAt8UnderALookalikeRunningOutOfItsValue", Photo({Exif(tiff)}),
               {{12, kUnproven}}, false);
    }
    // So too where such an IFD0 points on to IFD1 at 8 with its next
    // offset.
    {
        const Tiff t(true);
        const uint32_t ifd0 = 8 + DirectorySize(2);
        std::vector<Field> odd = {t.Ascii(0x010F, "Canon"), t.Short(0x0112, 1)};
        for (uint16_t tag = 0x0110; tag < 0x0115; tag++)
            odd.push_back({tag, 0, 1, t.U32(0)});
        Bytes tiff = t.Block({{{t.Short(0x0103, 6), t.Short(0x0128, 2)}}, {odd, 8}});
        tiff = With(tiff, 4, t.U32(ifd0));
        oneRun("OddIfd0PointsOnToIfd1At8", Photo({Exif(tiff)}), {{12, kUnproven}}, false);
    }
    // IFD0 that does not read behind a one-entry lookalike at 10, two zero
    // bytes before it: too odd to read (five entries of seven of unknown
    // types), or with a value past the block. The lookalike is the only
    // directory that reads, yet the table beside it, one of its entries
    // holding a value, may be the first directory.
    {
        const Tiff t(true);
        std::vector<Field> odd = {t.Ascii(0x010F, "Canon"), t.Short(0x0112, 1)};
        for (uint16_t tag = 0x0110; tag < 0x0115; tag++)
            odd.push_back({tag, 0, 1, t.U32(0)});
        const std::vector<Field> pastTheBlock = {t.Short(0x0112, 1), {0x0132, 2, 20, t.U32(0xFFFFFF00)}};
        for (const auto &[name, ifd0] : {std::pair{"OddIfd0BehindALookalikeAt10", odd},
                                         std::pair{"Ifd0WithAValuePastTheBlockBehindALookalikeAt10", pastTheBlock}}) {
            Bytes tiff = t.Block({{{t.Short(0x0000, 1)}}, {ifd0}}, 2);
            tiff = With(tiff, 4, t.U32(10 + DirectorySize(1)));
            oneRun(name, Photo({Exif(tiff)}), {{12, kUnproven}}, false);
        }
    }
    // A second run's change over the end of IFD1's value and IFD0's count
    // behind it: IFD0 (at 66, its next directory IFD1 at 16) no longer
    // reads, and IFD1 looks first. Velmora's bytes running out of the value
    // tell that the block changed beyond it.
    {
        const Tiff t(true);
        const Bytes value = Cat(Bytes(14, 'A'), Bytes{0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00});
        const Bytes ifd1 = Cat(Cat(t.U16(2), Cat(Cat(t.U16(0x0103), t.U16(3)), Cat(t.U32(1), t.U32(6 << 16)))),
                               Cat(Cat(Cat(t.U16(0x02BC), t.U16(7)), Cat(t.U32(20), t.U32(46))), t.U32(0)));
        const Bytes ifd0 = Cat(Cat(t.U16(2), Cat(Cat(t.U16(0x010F), t.U16(2)), Cat(t.U32(6), t.U32(96)))),
                               Cat(Cat(Cat(t.U16(0x0112), t.U16(3)), Cat(t.U32(1), t.U32(1 << 16))), t.U32(16)));
        const Bytes tiff = Cat(Cat(Cat(With(kBigEndianHeader, 4, t.U32(66)), Bytes(8, 0)), Cat(ifd1, value)),
                               Cat(ifd0, Bytes{'C', 'a', 'n', 'o', 'n', 0}));
        const Bytes photo = Photo({Exif(tiff)});
        Bytes changed = photo;
        RewriteTiffHeader(changed.data(), static_cast<uint32_t>(changed.size()));
        RewriteTiffHeader(changed.data(), static_cast<uint32_t>(changed.size()));
        const uint32_t later = 12 + 60;
        cases.push_back({"LaterChangeOverAValuesEndAndIfd0sCount", photo, 2, {{later, kUnproven}, {12, kUnproven}},
                         changed});
    }
    // A second run's change in the Exif directory's table: its FlashPix
    // version, four bytes in the entry, reads 4D 4D 00 2A, and Velmora's
    // bytes run on over the tag and type of the interoperability pointer
    // behind it. The pointer is lost, and the interoperability directory,
    // whose one LONG is 8, looks first: bytes changed in a table may have
    // changed what the block's directories point to.
    {
        const Tiff t(true);
        const uint32_t exif = 8 + DirectorySize(2), interop = exif + DirectorySize(3);
        const Bytes tiff = t.Block({{{t.Short(0x0112, 1), t.Long(0x8769, exif)}},
                                    {{t.Short(0x8827, 400), {0xA000, 7, 4, {0x4D, 0x4D, 0x00, 0x2A}}, t.Long(0xA005, interop)}},
                                    {{t.Long(0x1002, 8)}}});
        const Bytes photo = Photo({Exif(tiff)});
        const uint32_t later = 12 + exif + 2 + 12 + 8;
        cases.push_back({"LaterChangeOverTheInteroperabilityPointersTag", photo, 2,
                         {{later, kUnproven}, {12, kUnproven}},
                         With(With(photo, 12, kLittleEndianHeader), later, kLittleEndianHeader)});
    }
    // A maker note with a big-endian header of its own over a layout of the
    // maker's, whose bytes from 122 on read as three entries of tag 0,
    // type BYTE, count 0: Velmora changes its header, and what it held
    // cannot be known.
    Bytes ownLayout = Cat(kBigEndianHeader, Bytes(114, 'A'));
    ownLayout = Cat(Cat(ownLayout, Tiff(true).U16(3)), Bytes{});
    for (int i = 0; i < 3; i++)
        ownLayout = Cat(ownLayout, Bytes{0, 0, 0, 1, 0, 0, 0, 0, 'A', 'A', 'A', 'A'});
    ownLayout = Cat(ownLayout, Bytes(4 + 40, 0));
    const Bytes withOwnLayout = Photo({Exif(LittleEndianWithMakerNote(ownLayout))});
    oneRun("MakerNoteInALayoutOfItsOwn", withOwnLayout,
           {{static_cast<uint32_t>(Find(withOwnLayout, ownLayout)), kUnproven}}, false);

    // Velmora's bytes inside an undefined value of IFD0: bytes of that
    // value, whatever stood there. Never written, and not vouched for even
    // where a little-endian block follows them inside the value: Velmora
    // may have changed a big-endian header there all the same.
    const Tiff t(true);
    const auto withValue = [&](const Bytes &value) {
        std::vector<Directory> directories = CameraDirectories(true);
        directories[0].fields.insert(directories[0].fields.begin() + 5,
                                     {0x02BC, 7, static_cast<uint32_t>(value.size()), value});
        const uint32_t exif = 8 + DirectorySize(8);
        directories[0].fields.back() = t.Long(0x8769, exif);
        directories[0].next = exif + DirectorySize(4);
        return Photo({Exif(t.Block(directories))});
    };
    const Bytes loose = Cat(kLittleEndianHeader, Bytes(12, 0x20));
    const Bytes withLoose = withValue(loose);
    oneRun("VelmorasBytesInAValue", withLoose, {{static_cast<uint32_t>(Find(withLoose, loose)), kUnproven}, {12, 8}},
           true);
    const Bytes embedded = Tiff(false).Block({{{Tiff(false).Short(0x0112, 1), Tiff(false).Short(0x0128, 2)}}});
    const Bytes withEmbedded = withValue(embedded);
    oneRun("LittleEndianBlockInAValue", withEmbedded,
           {{static_cast<uint32_t>(Find(withEmbedded, embedded)), kUnproven}, {12, 8}}, true);

    // A multi-picture index further than a block reaches from the EXIF
    // header, followed by bytes on which looking for its directories costs
    // more than a block's allowance: refused, and the EXIF block is still
    // judged on an allowance of its own. Every four bytes read as a table
    // of 2,049 entries of an unknown type that fits, its next offset 2,049.
    const Bytes exif = Exif(CameraTiff(true));
    Bytes costly(65400);
    for (size_t i = 0; i < costly.size(); i += 4)
        costly[i] = 0x08, costly[i + 1] = 0x01;
    const Bytes index = MultiPicture(Cat(MultiPictureTiff(), costly));
    const Bytes farIndex = Photo({exif, Segment(0xE3, "", Bytes(65500, 0)), index}, 140000);
    const uint32_t indexAt = static_cast<uint32_t>(Find(farIndex, index) + 8);
    cases.push_back({"IndexSpendsItsAllowanceExifStillProven", farIndex, 2, {{indexAt, kUnproven}, {12, 8}},
                     With(farIndex, indexAt, kLittleEndianHeader)});
    // Three such indexes each spend a block's allowance, which together is
    // all the buffer's (it grows only with the buffer's size): the EXIF
    // block, met last, is not read, and stays unproven.
    const Bytes threeIndexes = Photo({exif, index, index, index}, 240000);
    std::vector<Found> allUnproven;
    Bytes threeChanged = With(threeIndexes, 12, kLittleEndianHeader);
    for (size_t i = 3; i-- > 0;) {
        const uint32_t at = static_cast<uint32_t>(2 + exif.size() + i * index.size() + 8);
        allUnproven.push_back({at, kUnproven});
        threeChanged = With(threeChanged, at, kLittleEndianHeader);
    }
    allUnproven.push_back({12, kUnproven});
    cases.push_back({"IndexesSpendTheBuffersAllowanceExifUnproven", threeIndexes, 4, allUnproven, threeChanged});
    return cases;
}

// The big-endian header with its first directory at `firstDirectory`.
Bytes RestoredHeader(uint32_t firstDirectory)
{
    return Cat(Bytes{0x4D, 0x4D, 0x00, 0x2A}, Tiff(true).U32(firstDirectory));
}

std::vector<RestoreCase> BoundaryCases()
{
    const Tiff t(true);
    std::vector<RestoreCase> cases;

    // Places run from 1 to size - 101, as the rule's do.
    const Bytes small = t.Block({{{t.Short(0x0112, 1)}}});
    cases.push_back(Single("PlaceAtSizeMinus101", Planted(300, 199, small), 199, Expect::Restored));
    cases.push_back(Single("PlaceAtSizeMinus100", Planted(300, 200, small), 200, Expect::NoChange));
    cases.push_back(Single("TooShortToScan", Planted(100, 2, small), 2, Expect::NoChange));
    cases.push_back(Single("Empty", Bytes{}, 0, Expect::NoChange));
    Bytes png = Planted(300, 12, small);
    png[0] = 0x89;
    png[1] = 'P';
    cases.push_back(Single("NotStartingWithFFD8", png, 12, Expect::NoChange));

    // Directory, value and next directory each reaching exactly to the last
    // byte, then one byte past it.
    const Bytes eightEntries = t.Block({{std::vector<Field>(8, t.Short(0x0112, 1))}});
    const size_t entriesEnd = 200 + eightEntries.size();
    cases.push_back(Single("EntriesEndAtLastByte", Planted(entriesEnd, 200, eightEntries), 200, Expect::Restored));
    cases.push_back(Single("EntriesEndPastLastByte", Planted(entriesEnd - 1, 200, eightEntries), 200, Expect::Unproven));

    const Bytes longValue = t.Block({{{t.Short(0x0112, 1), t.Ascii(0x010E, std::string(80, 'x'))}}});
    const size_t valueEnd = 200 + longValue.size();
    cases.push_back(Single("ValueEndsAtLastByte", Planted(valueEnd, 200, longValue), 200, Expect::Restored));
    cases.push_back(Single("ValueEndsPastLastByte", Planted(valueEnd - 1, 200, longValue), 200, Expect::Unproven));

    const uint32_t toEnd = 300 - 150;
    cases.push_back(Single("NextDirectoryAtLastByte",
                           Planted(300, 150, t.Block({{{t.Short(0x0112, 1)}, toEnd - 1}})), 150, Expect::Restored));
    cases.push_back(Single("NextDirectoryPastLastByte",
                           Planted(300, 150, t.Block({{{t.Short(0x0112, 1)}, toEnd}})), 150, Expect::Unproven));
    // The Exif directory at 8, IFD0 of one entry behind it pointing back
    // at it, its table ending on the buffer's last byte: IFD0 is the first.
    {
        const uint32_t ifd0 = 8 + DirectorySize(8);
        const Bytes block =
            With(t.Block({{std::vector<Field>(8, t.Short(0x8827, 400))}, {{t.Long(0x8769, 8)}}}), 4, t.U32(ifd0));
        const Bytes input = Planted(200 + block.size(), 200, block);
        cases.push_back({"OneEntryIfd0EndingAtLastByte", input, 0, {{200, ifd0}},
                         With(input, 200, RestoredHeader(ifd0))});
    }

    // A rewritten first directory as far on as a block reaches, its last
    // byte at offset 65535, is the live one; one byte further it lies
    // outside any block a JPEG can hold, and the first directory is the
    // one at 8.
    const Bytes camera = CameraTiff(true);
    const uint32_t lastFit = LargestBlockSize - DirectorySize(7);
    for (const uint32_t copyAt : {lastFit, lastFit + 1}) {
        const Bytes input = Planted(200 + copyAt + 300, 200, CopiedFirstDirectory(camera, copyAt));
        const uint32_t expected = copyAt == lastFit ? copyAt : 8;
        cases.push_back({copyAt == lastFit ? "CopyEndingAtTheBlocksLastByte" : "CopyOneBytePastTheBlock", input, 0,
                         {{200, expected}}, With(input, 200, RestoredHeader(expected))});
    }

    // A chain of directories, each the next one's: 64 are told apart, the
    // first proven; a block of 65 holds more than are looked at.
    for (const uint32_t length : {64u, 65u}) {
        std::vector<Directory> chain;
        for (uint32_t i = 1; i <= length; i++)
            chain.push_back({{t.Short(0x0112, 1)}, i < length ? 8 + DirectorySize(1) * i : 0});
        const Bytes block = t.Block(chain);
        cases.push_back(Single(length == 64 ? "ChainOf64Directories" : "ChainOf65Directories",
                               Planted(200 + block.size() + 300, 200, block), 200,
                               length == 64 ? Expect::Restored : Expect::Unproven));
    }
    // A little-endian block whose directories each point, by the Exif
    // pointer and the next offset, to both of the next pair, six pairs
    // deep: each of the 13 is read once, however many point to it, so the
    // maker note in the last pair's first (the one the Exif pointers name)
    // is found, and its big-endian block put back.
    {
        const Tiff le(false);
        const auto at = [](uint32_t index) { return 8 + DirectorySize(1) * index; };
        std::vector<Directory> directories = {{{le.Long(0x8769, at(1))}, at(2)}};
        for (uint32_t pair = 1; pair < 6; pair++)
            for (int i = 0; i < 2; i++)
                directories.push_back({{le.Long(0x8769, at(2 * pair + 1))}, at(2 * pair + 2)});
        const Bytes note = CameraTiff(true);
        directories.push_back({{{0x927C, 7, static_cast<uint32_t>(note.size()), note}}});
        directories.push_back({{le.Short(0x0112, 1)}});
        const Bytes photo = Photo({Exif(le.Block(directories))});
        cases.push_back({"MakerNoteSixPairsOfDirectoriesDeep", photo, 1,
                         {{static_cast<uint32_t>(Find(photo, note)), 8}}, photo});
    }

    // Where the segments cannot be followed, a camera's block, then another
    // block's header whose directory has an undefined value that, counted
    // from the first header, would lie over that second header. That
    // directory's offsets count from its own header, so it holds nothing of
    // the first block: the first block ends at the second header, and its
    // IFD0 at 8 is the first.
    {
        const Bytes camera = CameraTiff(true);
        const uint32_t second = static_cast<uint32_t>(camera.size());
        const Bytes next = t.Block({{{t.Short(0x0112, 1), {0x02BC, 7, 12, t.U32(second - 4)}}}});
        const Bytes input = Planted(200 + second + next.size() + 300, 200, Cat(camera, next));
        cases.push_back(Single("ValueOfTheNextBlockOverItsOwnHeader", input, 200, Expect::Restored));
    }

    // Where the segments cannot be followed, Velmora's bytes over a
    // directory inside an undefined value of a genuine little-endian block
    // are that value's, even behind a stray little-endian mark nearer to
    // them in the value, which starts no block; 49 49 2A followed by
    // anything but 00 is no mark at all, nor is 49 xx 2A 00 with any xx but
    // 49, so four of them do not use up the headers looked at before the
    // block's own is met.
    {
        const Tiff le(false);
        const Bytes strayMark = {0x49, 0x49, 0x2A, 0x00, 0, 0, 0, 0}, noMark = {0x49, 0x49, 0x2A, 0x01, 0, 0, 0, 0};
        const Bytes noMarkBy49 = {0x49, 0x01, 0x2A, 0x00, 0, 0, 0, 0};
        const struct {
            const char *name;
            Bytes before;
        } strays[] = {
            {"ChangeInAValueBehindAStrayLittleEndianMark", strayMark},
            {"ChangeInAValueBehindFourRunsThatAreNoMark", Cat(Cat(noMark, noMark), Cat(noMark, noMark))},
            // 49 01 2A 00: the byte order's second 49 missing.
            {"ChangeInAValueBehindFourRunsWithoutTheSecond49",
             Cat(Cat(noMarkBy49, noMarkBy49), Cat(noMarkBy49, noMarkBy49))},
        };
        for (const auto &stray : strays) {
            const Bytes value = Cat(stray.before, Velmorad(small));
            const Field undefined = {0x02BC, 7, static_cast<uint32_t>(value.size()), value};
            const Bytes block = le.Block({{{le.Short(0x0112, 1), undefined}}});
            const Bytes input = With(MakeJpeg(600), 200, block);
            const uint32_t at = static_cast<uint32_t>(200 + block.size() - value.size() + stray.before.size());
            cases.push_back(Single(stray.name, input, at, Expect::Unproven));
        }
    }

    // Where the segments cannot be followed, bytes right behind FF D8 that
    // would read as a little-endian header's first offset, pointing at a
    // directory whose undefined value spans Velmora's bytes: with no mark
    // there, no block starts there and holds them, so they are a block of
    // their own, and put back.
    {
        const Tiff le(false);
        const Bytes directory =
            Cat(Cat(Cat(le.U16(1), Cat(le.U16(0x02BC), le.U16(7))), Cat(le.U32(100), le.U32(99))), le.U32(0));
        const Bytes input = With(With(With(MakeJpeg(600), 5, le.U32(15)), 16, directory), 150, Velmorad(small));
        cases.push_back(Single("ChangeInAValueOfBytesBehindTheStartWithNoMark", input, 150, Expect::Restored));
    }

    // Where the segments cannot be followed, a little-endian block whose
    // undefined value ends at its 64 KiB edge, the last byte a block can
    // reach, holds Velmora's bytes that start on that byte, 65535 bytes
    // behind its header.
    {
        const Tiff le(false);
        const uint32_t valueAt = 8 + DirectorySize(2);
        const Field undefined = {0x02BC, 7, LargestBlockSize - valueAt, Bytes(LargestBlockSize - valueAt, 0)};
        const Bytes block = le.Block({{{le.Short(0x0112, 1), undefined}}});
        const uint32_t at = 200 + LargestBlockOffset;
        const Bytes input = With(With(MakeJpeg(at + 300), 200, block), at, Velmorad(small));
        cases.push_back(Single("ChangeStartingOnTheLastByteOfAValueAtTheBlocksEdge", input, at, Expect::Unproven));
    }

    // Zero bytes up to the end of the buffer: no directory behind them.
    cases.push_back(Single("OnlyPaddingToTheEnd", With(Planted(300, 150, small), 158, Bytes(142, 0)), 150,
                           Expect::Unproven));
    return cases;
}

// What makes a directory well-formed, each time at place 150 of 400 bytes.
// A sum of place and offset that wraps round 2^32 lands inside the buffer:
// only arithmetic that cannot wrap rejects these.
std::vector<RestoreCase> DirectoryCases()
{
    const Tiff t(true);
    const auto at150 = [&](const char *name, std::vector<Field> fields, bool restored, uint32_t next = 0) {
        return Single(name, Planted(400, 150, t.Block({{fields, next}})), 150,
                      restored ? Expect::Restored : Expect::Unproven);
    };
    const uint32_t wrapsTo20 = 0u - 150u + 20u;
    return {
        // Read little-endian, the next directory's offset lies outside: only
        // the missing entries reject this one.
        at150("NoEntries", {}, false, 20),
        at150("TypeZero", {{0x0112, 0, 1, t.U16(1)}}, false),
        at150("TypeIfd", {{0x8769, 13, 1, t.U32(20)}}, true),
        at150("TypeFourteen", {{0x0112, 14, 1, t.U16(1)}}, false),
        // As many entries of an unknown type as of a TIFF type: no directory.
        at150("TypeZeroBesideAShort", {{0x0112, 0, 1, t.U16(1)}, t.Short(0x0128, 2)}, false),
        at150("TypeTwelveDouble", {{0x0112, 12, 1, Bytes(8, 0x40)}}, true),
        at150("TagsOutOfOrder", {t.Ascii(0x0132, "2024:05:01 10:20:30"), t.Short(0x0112, 1), t.Ascii(0x010F, "Canon")},
              true),
        // Up to 4 bytes are the value itself, from 5 on an offset.
        at150("FourByteValueInEntry", {{0x010F, 2, 4, Bytes{'a', 'b', 'c', 0}}}, true),
        at150("FiveByteValueOutside", {{0x010F, 2, 5, t.U32(400 - 150)}}, false),
        at150("EightByteValueOutside", {{0x011A, 5, 1, t.U32(400 - 150 - 7)}}, false),
        at150("DoubleValueOutside", {{0x9201, 12, 1, t.U32(400 - 150 - 7)}}, false),
        at150("SShortValuesOutside", {{0x9201, 8, 3, t.U32(400 - 150 - 5)}}, false),
        at150("ShortValuesOutside", {{0x0102, 3, 3, t.U32(400 - 150 - 5)}}, false),
        at150("SShortValuesAtTheEnd", {{0x9201, 8, 3, t.U32(400 - 150 - 6)}}, true),
        at150("LongCountTimesFourWrapsTo4", {{0x0112, 4, 0x40000001, t.U32(0)}}, false),
        at150("RationalCountTimesEightWrapsTo0", {{0x011A, 5, 0x20000000, t.U32(0)}}, false),
        at150("ValueOffsetWrapsIntoBuffer", {{0x010F, 2, 16, t.U32(wrapsTo20)}}, false),
        at150("ValueOffsetInsideButValueTooLong", {{0x010F, 2, 400 - 150 - 20 + 1, t.U32(20)}}, false),
        at150("NextDirectoryWrapsIntoBuffer", {t.Short(0x0112, 1)}, false, wrapsTo20),
        // A next-directory offset pointing back at the directory itself: no
        // other directory points to it, so it is still the first.
        at150("NextDirectoryIsItself", {t.Short(0x0112, 1)}, true, 8),
    };
}

class RestoreTiffHeaderTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTiffHeaderTest, RestoresTheProvenPlacesOnly)
{
    const RestoreCase &c = GetParam();
    Bytes buffer = c.photo;
    const uint32_t size = static_cast<uint32_t>(buffer.size());
    for (int run = 1; run <= c.velmoraRuns; run++)
        ASSERT_EQ(Changed, RewriteTiffHeader(buffer.data(), size)) << "Velmora's run " << run;
    std::vector<Found> found;
    for (const VelmoraChange &change : RestoreAsTheProgramDoes(buffer.data(), size))
        found.push_back({change.place, change.firstDirectory});
    EXPECT_EQ(c.found, found);
    EXPECT_EQ(c.output, buffer);
}

const auto kCaseName = [](const auto &info) { return std::string(info.param.name) + "_" + std::to_string(info.index); };
INSTANTIATE_TEST_SUITE_P(Camera, RestoreTiffHeaderTest, ::testing::ValuesIn(CameraCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Layout, RestoreTiffHeaderTest, ::testing::ValuesIn(LayoutCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(RealCamera, RestoreTiffHeaderTest, ::testing::ValuesIn(RealCameraCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Boundary, RestoreTiffHeaderTest, ::testing::ValuesIn(BoundaryCases()), kCaseName);
INSTANTIATE_TEST_SUITE_P(Directory, RestoreTiffHeaderTest, ::testing::ValuesIn(DirectoryCases()), kCaseName);

// Velmora never changes a file of 2 GiB or more: a buffer of 2^31 - 1 bytes
// is scanned to its last place, one of 2^31 bytes not at all. Zero pages
// that take no memory until written hold the buffer; a 32-bit process has
// no room for it, so this runs natively only.
#ifndef _WIN32
TEST(RestoreTiffHeader, ScansBuffersUpTo2GiBMinusOne)
{
    constexpr size_t kSize = size_t{1} << 31;
    void *memory = mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, memory);
    auto *buffer = static_cast<uint8_t *>(memory);
    buffer[0] = 0xFF;
    buffer[1] = 0xD8;
    const uint32_t lastPlace = static_cast<uint32_t>(kSize - 1 - 101);
    const Bytes block = Velmorad(Tiff(true).Block({{{Tiff(true).Short(0x0112, 1)}}}));
    std::copy(block.begin(), block.end(), buffer + lastPlace);

    const VelmoraChange largest = FindVelmoraChange(buffer, static_cast<uint32_t>(kSize - 1));
    EXPECT_EQ(lastPlace, largest.place);
    EXPECT_EQ(8u, largest.firstDirectory);
    EXPECT_EQ(VelmoraChangeNotFound, FindVelmoraChange(buffer, static_cast<uint32_t>(kSize)).place);
    EXPECT_EQ(NotChanged, RestoreTiffHeader(buffer, static_cast<uint32_t>(kSize)));
    EXPECT_EQ(VelmoraChangeNotFound, FindVelmoraChange(buffer, 0xFFFFFFFFu).place);
    munmap(memory, kSize);
}
#endif

// Forty multi-picture indexes of 64 chained directories each: weighing so
// many directories against each other costs far more than the buffer's
// allowance grows with their bytes, so behind little picture data it is
// spent before the EXIF block at the front is met, and that block stays
// unproven; behind megabytes of picture data the allowance has grown enough
// to prove it too. Every index proven is put back as it stood.
TEST(RestoreTiffHeader, IndexesOfManyDirectoriesSpendTheBuffersAllowance)
{
    const Tiff t(true);
    std::vector<Directory> directories(64);
    for (size_t d = 0; d < directories.size(); d++) {
        for (uint16_t tag = 0x0100; tag < 0x0114; tag++)
            directories[d].fields.push_back(t.Short(tag, 1));
        directories[d].next = d + 1 == directories.size() ? 0 : 8 + static_cast<uint32_t>(d + 1) * DirectorySize(20);
    }
    constexpr size_t kIndexes = 40;
    const Bytes exif = Exif(CameraTiff(true)), index = MultiPicture(t.Block(directories));
    std::vector<Bytes> segments = {exif};
    segments.insert(segments.end(), kIndexes, index);
    for (const size_t pictureData : {size_t{1000}, size_t{2} << 20}) {
        SCOPED_TRACE(std::to_string(pictureData) + " bytes of picture data");
        const Bytes photo = Photo(segments, 2 + exif.size() + kIndexes * index.size() + pictureData);
        Bytes buffer = photo;
        const uint32_t size = static_cast<uint32_t>(buffer.size());
        for (size_t run = 0; run <= kIndexes; run++)
            ASSERT_EQ(Changed, RewriteTiffHeader(buffer.data(), size));

        VelmoraChangeSearch search;
        StartVelmoraChangeSearch(search, buffer.data(), size);
        std::vector<uint32_t> places;
        uint32_t lastFirstDirectory = 8;
        for (VelmoraChange change; (change = NextVelmoraChange(search)).place != VelmoraChangeNotFound;) {
            places.push_back(change.place);
            lastFirstDirectory = change.firstDirectory;
            if (change.firstDirectory != FirstDirectoryUnproven) {
                EXPECT_EQ(8u, change.firstDirectory) << "at " << change.place;
                RestoredTiffHeader(change.firstDirectory, buffer.data() + change.place);
            }
        }
        std::vector<uint32_t> expected;
        for (size_t i = kIndexes; i-- > 0;)
            expected.push_back(static_cast<uint32_t>(2 + exif.size() + i * index.size() + 8));
        expected.push_back(12);
        EXPECT_EQ(expected, places);
        if (pictureData == 1000) {
            EXPECT_EQ(kUnproven, lastFirstDirectory);
            EXPECT_EQ(0u, search.work);
        } else {
            EXPECT_EQ(8u, lastFirstDirectory);
            EXPECT_TRUE(photo == buffer) << "not put back as it stood";
        }
    }
}

// Changes the photo by Velmora's rule, then searches it on to the change
// at `place` (else the first found): that change, and the work that
// judging it spent.
struct Searched {
    Found found;
    uint32_t spent;
};

Searched SearchedOnceChanged(Bytes &photo, uint32_t place = VelmoraChangeNotFound)
{
    const uint32_t size = static_cast<uint32_t>(photo.size());
    EXPECT_EQ(Changed, RewriteTiffHeader(photo.data(), size));
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, photo.data(), size);
    VelmoraChange change;
    uint32_t before;
    do {
        before = search.work;
        change = NextVelmoraChange(search);
    } while (place != VelmoraChangeNotFound && change.place != place && change.place != VelmoraChangeNotFound);
    return {{change.place, change.firstDirectory}, before - search.work};
}

// A buffer's allowance exactly as large as its one block needs proves the
// block and is all spent; one unit less and the block stays unproven.
TEST(RestoreTiffHeader, AllowanceSpentExactlyStillProves)
{
    Bytes photo = Photo({Exif(CameraTiff(true))});
    const uint32_t size = static_cast<uint32_t>(photo.size());
    const Searched full = SearchedOnceChanged(photo);
    ASSERT_EQ(Found({12, 8}), full.found);
    const uint32_t needed = full.spent;

    VelmoraChangeSearch search;
    for (const uint32_t given : {needed, needed - 1}) {
        SCOPED_TRACE("allowance " + std::to_string(given) + " of " + std::to_string(needed));
        StartVelmoraChangeSearch(search, photo.data(), size);
        search.work = given;
        const VelmoraChange change = NextVelmoraChange(search);
        EXPECT_EQ(Found({12, given == needed ? 8u : kUnproven}), Found({change.place, change.firstDirectory}));
        EXPECT_EQ(0u, search.work);
        EXPECT_EQ(VelmoraChangeNotFound, NextVelmoraChange(search).place);
    }
}

// Velmora's bytes over a block whose bytes at 8 read little-endian as an
// empty IFD0 leading on to a directory of 256 entries, each of a count of
// 0, which does not read: reading those entries is paid for all the same,
// so the search costs at least 256 units more than where the empty IFD0
// leads nowhere (next offset 0), and finds the same.
TEST(RestoreTiffHeader, DirectoryAnEmptyIfd0LeadsOnToIsPaidForEvenWhereItDoesNotRead)
{
    const Tiff le(false);
    constexpr uint32_t kNextDirectory = 40, kEntries = 256;
    Searched searched[2];
    for (const uint32_t next : {0u, kNextDirectory}) {
        Bytes block = Cat(Cat(kBigEndianHeader, Bytes{0x00, 0x00}), le.U32(next));
        block.resize(kNextDirectory, 0);
        block = Cat(block, le.U16(kEntries));
        for (uint32_t e = 0; e < kEntries; e++)
            block = Cat(block, Cat(Cat(le.U16(0x0112), le.U16(3)), Cat(le.U32(0), le.U32(0))));
        block = Cat(block, le.U32(0));
        Bytes photo = Photo({Exif(block)}, 4000);
        searched[next != 0] = SearchedOnceChanged(photo);
    }
    EXPECT_EQ(Found({12, kUnproven}), searched[0].found);
    EXPECT_EQ(Found({12, kUnproven}), searched[1].found);
    EXPECT_GE(searched[1].spent, searched[0].spent + kEntries)
        << "spent " << searched[1].spent << " against " << searched[0].spent;
}

// A block whose directory at 8 lies inside a value of a directory far
// behind it contradicts itself, and is refused as soon as that is seen: it
// costs a few units a byte of the block looked at (the survey's), not the
// weighing of the 30,000 bytes before that directory against each of its
// entries, which would leave that much less for the blocks before it.
TEST(RestoreTiffHeader, DirectoryAt8InsideAValueIsRefusedBeforeTheGapIsWeighed)
{
    const Tiff t(true);
    constexpr uint32_t kFarDirectory = 30000;
    std::vector<Field> fields = {{0x9286, 7, DirectorySize(1), t.U32(8)}};
    for (uint16_t tag = 0x0100; fields.size() < 100; tag++)
        fields.push_back(t.Short(tag, 1));
    const Bytes near = t.Block({{{t.Ascii(0x010E, "abc")}}});
    const Bytes block = With(t.Block({{fields}}, kFarDirectory - 8), 0, near);
    Bytes photo = Photo({Exif(block)}, 40000);
    const Searched searched = SearchedOnceChanged(photo);
    EXPECT_EQ(Found({12, kUnproven}), searched.found);
    EXPECT_LT(searched.spent, 4 * block.size());
}

// Velmora's bytes, 100 times in the XMP packet of an IFD0 of 51 entries:
// each is weighed against the directories that may hold it, paid for with
// their entries, so judging the block costs at least 100 times 51 units
// more than where the packet holds bytes that only look alike (a header
// pointing to 9).
TEST(RestoreTiffHeader, VelmorasBytesInAValueArePaidForByTheEntriesTheyAreWeighedAgainst)
{
    const Tiff t(true);
    constexpr uint32_t kCopies = 100;
    Searched searched[2];
    for (const uint8_t pointsTo : {9, 8}) {
        Bytes xmp;
        for (uint32_t i = 0; i < kCopies; i++)
            xmp = Cat(xmp, Bytes{0x49, 0x49, 0x2A, 0x00, pointsTo, 0x00, 0x00, 0x00});
        std::vector<Field> fields = {{0x02BC, 7, static_cast<uint32_t>(xmp.size()), xmp}};
        for (uint16_t tag = 0x0100; fields.size() < 51; tag++)
            fields.push_back(t.Short(tag, 1));
        Bytes photo = Photo({Exif(t.Block({{fields}}))}, 2000);
        searched[pointsTo == 8] = SearchedOnceChanged(photo, 12);
        EXPECT_EQ(Found({12, 8}), searched[pointsTo == 8].found);
    }
    EXPECT_GE(searched[1].spent, searched[0].spent + kCopies * 51)
        << "spent " << searched[1].spent << " against " << searched[0].spent;
}

// A little-endian photo's own header, read on an allowance that its reading
// uses up exactly: with nothing left, that header is not told from one
// whose reading was cut short, and it is reported as a change that cannot
// be proven; with one unit more it is the photo's own, and nothing is
// found.
TEST(RestoreTiffHeader, AllowanceSpentExactlyOnAGenuineHeaderReportsIt)
{
    const Bytes photo = Photo({Exif(CameraTiff(false))});
    const uint32_t size = static_cast<uint32_t>(photo.size());
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, photo.data(), size);
    const uint32_t allowed = search.work;
    ASSERT_EQ(VelmoraChangeNotFound, NextVelmoraChange(search).place);
    const uint32_t needed = allowed - search.work;

    for (const uint32_t given : {needed, needed + 1}) {
        SCOPED_TRACE("allowance " + std::to_string(given) + " of " + std::to_string(needed));
        StartVelmoraChangeSearch(search, photo.data(), size);
        search.work = given;
        const VelmoraChange change = NextVelmoraChange(search);
        if (given == needed)
            EXPECT_EQ(Found({12, kUnproven}), Found({change.place, change.firstDirectory}));
        else
            EXPECT_EQ(VelmoraChangeNotFound, change.place);
    }
}

// Where the segments cannot be followed, Velmora's bytes inside a value of
// a little-endian block far behind its header are that value's, whatever
// the allowance: one too small to walk back to the header proves nothing
// either, not even the small lookalike behind the bytes that what is left
// of it could read.
TEST(RestoreTiffHeader, AllowanceShortOfTheWalkBackProvesNothing)
{
    const Tiff le(false), be(true);
    const Bytes lookalike = Velmorad(be.Block({{{be.Short(0x0112, 1)}}}));
    const Bytes value = Cat(Bytes(60000, 0), lookalike);
    const Bytes block = le.Block({{{le.Short(0x0112, 1), {0x02BC, 7, static_cast<uint32_t>(value.size()), value}}}});
    const Bytes photo = With(MakeJpeg(200 + block.size() + 300), 200, block);
    const uint32_t size = static_cast<uint32_t>(photo.size());
    const uint32_t at = static_cast<uint32_t>(200 + block.size() - lookalike.size());
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, photo.data(), size);
    const uint32_t allowed = search.work;
    const VelmoraChange full = NextVelmoraChange(search);
    ASSERT_EQ(Found({at, kUnproven}), Found({full.place, full.firstDirectory}));
    const uint32_t needed = allowed - search.work;
    // Every 97th allowance (each a whole search) and the last one short.
    std::vector<uint32_t> allowances;
    for (uint32_t given = 0; given < needed - 1; given += 97)
        allowances.push_back(given);
    allowances.push_back(needed - 1);
    for (const uint32_t given : allowances) {
        StartVelmoraChangeSearch(search, photo.data(), size);
        search.work = given;
        const VelmoraChange change = NextVelmoraChange(search);
        ASSERT_EQ(Found({at, kUnproven}), Found({change.place, change.firstDirectory}))
            << "allowance " << given << " of " << needed;
    }
}

// A big-endian block whose first directory has random tags (in no order),
// types and values, at 8 or behind padding; the next directory's offset is 0 or inside the block.
Bytes RandomBigEndianTiff(std::mt19937 &random)
{
    static const uint32_t kTypeSize[] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const Tiff t(true);
    Directory directory;
    for (uint32_t i = 0, n = 1 + random() % 10; i < n; i++) {
        const uint16_t type = static_cast<uint16_t>(1 + random() % 12);
        // The first entry holds a value: a directory of empty entries is none.
        const uint32_t count = i == 0 ? 1 + random() % 5 : random() % 6;
        directory.fields.push_back(
            {static_cast<uint16_t>(random()), type, count, RandomBytes(count * kTypeSize[type - 1], random())});
    }
    // Cameras pad the first directory to 10 or 12 at times.
    const uint32_t padding = 2 * (random() % 3);
    if (random() % 2)
        directory.next = static_cast<uint32_t>(random() % t.Block({directory}, padding).size());
    return t.Block({directory}, padding);
}

// Random bytes, sometimes with Velmora's eight bytes over them: never a place
// to restore, as no directory follows.
Bytes RandomGap(std::mt19937 &random, size_t size)
{
    Bytes gap = RandomBytes(size, random());
    if (size >= 8 && random() % 2)
        gap = With(gap, random() % (size - 7), kLittleEndianHeader);
    return gap;
}

// FF D8, then random gaps around one or two big-endian blocks (random ones,
// or a camera's rewritten one), and sometimes an unchanged big-endian
// header in the tail behind them.
struct RandomPhoto {
    Bytes bytes;
    std::vector<uint32_t> blocks; // where the big-endian blocks start
};

RandomPhoto MakeRandomPhoto(std::mt19937 &random)
{
    RandomPhoto photo{{0xFF, 0xD8}, {}};
    for (uint32_t i = 0, n = 1 + random() % 2; i < n; i++) {
        photo.bytes = Cat(photo.bytes, RandomGap(random, random() % 60));
        photo.blocks.push_back(static_cast<uint32_t>(photo.bytes.size()));
        // Now and then a camera's block whose first directory an editor
        // rewrote further on (once: two alike could not be told apart).
        photo.bytes = Cat(photo.bytes, i || random() % 4 ? RandomBigEndianTiff(random) : RewrittenFirstDirectory(1, 1));
    }
    // At least 100 bytes, so that the last block's header is scanned.
    Bytes tail = RandomGap(random, 100 + random() % 400);
    if (random() % 3 == 0)
        tail = With(tail, random() % (tail.size() - 7), kBigEndianHeader);
    photo.bytes = Cat(photo.bytes, tail);
    return photo;
}

// Whether Velmora's rule, run once per block, changes the blocks' headers in
// order: random bytes may form a big-endian header before one.
bool RuleChangesTheBlocks(const RandomPhoto &photo)
{
    std::vector<uint32_t> headers;
    for (uint32_t k = 1; k + 101 <= photo.bytes.size() && headers.size() < photo.blocks.size(); k++)
        if (std::equal(kBigEndianHeader.begin(), kBigEndianHeader.begin() + 4, photo.bytes.begin() + k))
            headers.push_back(k);
    return headers == photo.blocks;
}

// Velmora's rule run once per block, then restoring as the program does,
// from the back: every write puts back exactly the photo's own 8 bytes over
// one of Velmora's changes, and nothing else is ever written. A block may
// stay unproven where random bytes make a later directory look like its
// copy, but seldom; the photo itself needs nothing.
TEST(RestoreTiffHeader, UndoesVelmorasRunsOnRandomPhotos)
{
    std::mt19937 random(20261214);
    size_t blocks = 0, unprovenBlocks = 0;
    for (int round = 0; round < 3000; round++) {
        RandomPhoto photo;
        do
            photo = MakeRandomPhoto(random);
        while (!RuleChangesTheBlocks(photo));
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t size = static_cast<uint32_t>(photo.bytes.size());
        const auto original = [&](uint32_t place) {
            return Bytes(photo.bytes.begin() + place, photo.bytes.begin() + place + 8);
        };

        Bytes buffer = photo.bytes;
        ASSERT_EQ(NotChanged, RestoreTiffHeader(buffer.data(), size));
        ASSERT_EQ(photo.bytes, buffer);

        Bytes changed = photo.bytes;
        for (uint32_t at : photo.blocks) {
            ASSERT_EQ(Changed, RewriteTiffHeader(buffer.data(), size));
            changed = With(changed, at, kLittleEndianHeader);
            ASSERT_EQ(changed, buffer);
        }
        // Each block is met once, the last first; the random gaps hold
        // Velmora's bytes now and then, never proven.
        size_t next = photo.blocks.size();
        VelmoraChangeSearch search;
        StartVelmoraChangeSearch(search, buffer.data(), size);
        for (;;) {
            const VelmoraChange change = NextVelmoraChange(search);
            if (change.place == VelmoraChangeNotFound)
                break;
            const bool isBlock = next > 0 && photo.blocks[next - 1] == change.place;
            if (change.firstDirectory == FirstDirectoryUnproven) {
                ASSERT_EQ(kLittleEndianHeader, isBlock ? Bytes(kLittleEndianHeader) : original(change.place));
                unprovenBlocks += isBlock;
            } else {
                ASSERT_TRUE(isBlock) << "a restore at " << change.place;
                const Bytes expected = With(buffer, change.place, original(change.place));
                RestoredTiffHeader(change.firstDirectory, buffer.data() + change.place);
                ASSERT_EQ(expected, buffer);
            }
            next -= isBlock;
        }
        EXPECT_EQ(0u, next) << "a block never met";
        blocks += photo.blocks.size();
    }
    EXPECT_LT(unprovenBlocks * 100, blocks) << unprovenBlocks << " of " << blocks << " blocks unproven";
}

} // namespace
