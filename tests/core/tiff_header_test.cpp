// The byte rule on buffers: every case checks the whole buffer, so a stray
// write anywhere shows, and the rule never sees more than `size` bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "patch/jpeg_segments.h"
#include "patch/patch.h"
#include "patch/tiff_header_search.h"
#include "exif_fixtures.h"
#include "jpeg_fixtures.h"
#include "plain_search.h"
#include "real_jpegs.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

const Bytes kExifStart = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0x00, 0x00};

struct RuleCase {
    const char *name;
    Bytes input;
    PatchResult expected;
    Bytes output; // what the whole buffer must hold afterwards
};

void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.name; }

std::vector<RuleCase> Cases()
{
    std::vector<RuleCase> cases;
    const Bytes exif = MakeJpeg(400, {{0, kExifStart}, {12, kBigEndianHeader}});
    cases.push_back({"ExifHeaderAtOffset12", exif, Changed, With(exif, 12, kLittleEndianHeader)});

    const Bytes little = MakeJpeg(400, {{0, kExifStart}, {12, kLittleEndianHeader}});
    cases.push_back({"AlreadyLittleEndian", little, NotChanged, little});

    Bytes png = MakeJpeg(400, {{12, kBigEndianHeader}});
    png[0] = 0x89;
    png[1] = 'P';
    cases.push_back({"NotStartingWithFFD8", png, NotChanged, png});

    Bytes secondByteWrong = MakeJpeg(400, {{12, kBigEndianHeader}});
    secondByteWrong[1] = 0xD9;
    cases.push_back({"SecondMarkerByteWrong", secondByteWrong, NotChanged, secondByteWrong});

    cases.push_back({"OneByte", Bytes{0xFF}, NotChanged, Bytes{0xFF}});
    cases.push_back({"Empty", Bytes{}, NotChanged, Bytes{}});

    // Short files are never scanned; an unsigned size - 100 would read far
    // past the end of these buffers.
    cases.push_back({"MarkerOnly", Bytes{0xFF, 0xD8}, NotChanged, Bytes{0xFF, 0xD8}});
    for (size_t size : {50, 100, 101}) {
        const Bytes shortFile = MakeJpeg(size, {{2, kBigEndianHeader}});
        cases.push_back({"ShortFileNeverScanned", shortFile, NotChanged, shortFile});
    }

    // Candidate starts run from 1 to size - 101.
    const size_t n = 300;
    const Bytes lastCandidate = MakeJpeg(n, {{n - 101, kBigEndianHeader}});
    cases.push_back({"MatchAtSizeMinus101", lastCandidate, Changed,
                     With(lastCandidate, n - 101, kLittleEndianHeader)});
    const Bytes pastLast = MakeJpeg(n, {{n - 100, kBigEndianHeader}});
    cases.push_back({"MatchAtSizeMinus100NotFound", pastLast, NotChanged, pastLast});
    // The same bound where the image data starts in the last 101 bytes: a
    // comment runs from offset 2 to the scan at n - 20.
    const Bytes lateScan = MakeJpeg(n, {{2, Bytes{0xFF, 0xFE, static_cast<uint8_t>((n - 24) >> 8), static_cast<uint8_t>(n - 24)}},
                                        {n - 20, Bytes{0xFF, 0xDA}}});
    const Bytes lastBeforeLateScan = With(lateScan, n - 101, kBigEndianHeader);
    cases.push_back({"ScanInTheTailMatchAtSizeMinus101", lastBeforeLateScan, Changed,
                     With(lastBeforeLateScan, n - 101, kLittleEndianHeader)});
    const Bytes pastLastBeforeLateScan = With(lateScan, n - 100, kBigEndianHeader);
    cases.push_back({"ScanInTheTailMatchAtSizeMinus100NotFound", pastLastBeforeLateScan, NotChanged,
                     pastLastBeforeLateScan});

    // Offset 1 overlaps the marker's second byte, so it cannot hold 4D;
    // the earliest real match starts at 2.
    const Bytes atTwo = MakeJpeg(200, {{2, kBigEndianHeader}});
    cases.push_back({"MatchRightAfterMarker", atTwo, Changed, With(atTwo, 2, kLittleEndianHeader)});

    const Bytes twice = MakeJpeg(600, {{0, kExifStart}, {12, kBigEndianHeader}, {300, kBigEndianHeader}});
    cases.push_back({"OnlyFirstOfTwoRewritten", twice, Changed, With(twice, 12, kLittleEndianHeader)});

    // Where the segments cannot be followed (here filler stands where the
    // next marker must), the whole range is searched: the pattern before
    // the real header is the one rewritten, with whatever four bytes follow.
    const Bytes inData = MakeJpeg(800, {{0, kExifStart}, {12, Bytes{0x49, 0x49, 0x2A, 0x00}},
                                        {500, Bytes{0x4D, 0x4D, 0x00, 0x2A, 0xDE, 0xAD, 0xBE, 0xEF}}});
    cases.push_back({"SegmentsNotFollowedWholeRangeSearched", inData, Changed, With(inData, 500, kLittleEndianHeader)});

    const Bytes partial = MakeJpeg(400, {{20, Bytes{0x4D, 0x4D, 0x00, 0x2B}}, {40, Bytes{0x4D, 0x00, 0x2A}}});
    cases.push_back({"NearMissesIgnored", partial, NotChanged, partial});
    return cases;
}

class RewriteTiffHeaderTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RewriteTiffHeaderTest, ChangesOnlyTheEightBytes)
{
    const RuleCase &c = GetParam();
    // A buffer of exactly the given size, so that a sanitizer catches any
    // access past it.
    std::vector<uint8_t> buffer = c.input;
    EXPECT_EQ(c.expected, RewriteTiffHeader(buffer.data(), static_cast<uint32_t>(buffer.size())));
    EXPECT_EQ(c.output, buffer);
    EXPECT_EQ(c.input.size(), buffer.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteTiffHeaderTest, ::testing::ValuesIn(Cases()),
                         [](const auto &info) {
                             return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

TEST(RewriteTiffHeader, SecondRunOverPatchedFileChangesNothing)
{
    Bytes b = MakeJpeg(400, {{0, kExifStart}, {12, kBigEndianHeader}});
    ASSERT_EQ(Changed, RewriteTiffHeader(b.data(), static_cast<uint32_t>(b.size())));
    const Bytes once = b;
    EXPECT_EQ(NotChanged, RewriteTiffHeader(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_EQ(once, b);
}

// The image data of real JPEGs: where the segments lead to it, the rule
// never writes there, nor anywhere after it; where they cannot be followed,
// the whole range is searched as before.

Bytes Spliced(Bytes b, size_t at, const Bytes &inserted)
{
    b.insert(b.begin() + at, inserted.begin(), inserted.end());
    return b;
}

Bytes Replaced(Bytes b, size_t at, const Bytes &bytes) { return With(std::move(b), at, bytes); }

Bytes Comment(const Bytes &text) { return Segment(0xFE, "", text); }

constexpr size_t kBaselineScan = 159; // where FF DA stands in kBaselineJpeg
constexpr size_t kBaselineEnd = 350;  // and FF D9

struct LayoutCase {
    const char *name;
    Bytes file;
    uint32_t imageDataStart; // or ImageDataStartUnknown
    uint32_t walkFailure = ImageDataStartUnknown; // where the walk could not go on
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

std::vector<LayoutCase> Layouts()
{
    const Bytes &base = kBaselineJpeg;
    const Bytes longComment = Comment(Bytes(220, 'c')); // leaves room for the tail of 100
    const uint32_t unknown = ImageDataStartUnknown;
    return {
        {"Baseline", base, kBaselineScan},
        {"ProgressiveFirstScan", kProgressiveJpeg, 126},
        {"TrailerAfterEndOfImage", Cat(base, Bytes(150, 0x33)), kBaselineScan},
        // Fill before a segment; a temporary and a restart marker alone; fill
        // before the scan, whose first FF is where the image data begins.
        {"FillAndStandaloneMarkers",
         Spliced(Spliced(base, kBaselineScan, {0xFF, 0x01, 0xFF, 0xD3, 0xFF, 0xFF}), 20, {0xFF, 0xFF}),
         kBaselineScan + 2 + 4},
        // The first and the last restart marker alone, each read as no
        // segment of its own.
        {"RestartMarkersD0AndD7", Spliced(base, kBaselineScan, {0xFF, 0xD0, 0xFF, 0xD7}), kBaselineScan + 4},
        {"NoMarkerWhereOneMustStand", Replaced(base, 20, {0x12}), unknown, 20},
        {"StuffedByteAsMarker", Replaced(base, 21, {0x00}), unknown, 20},
        {"LengthZero", Replaced(base, 22, {0x00, 0x00}), unknown, 20},
        {"LengthOne", Replaced(base, 22, {0x00, 0x01}), unknown, 20},
        // An empty comment before the scan: a length of 2, only its own bytes.
        {"LengthTwo", Spliced(base, kBaselineScan, {0xFF, 0xFE, 0x00, 0x02}), kBaselineScan + 4},
        {"LengthPastTheEnd", Replaced(base, 22, {0xFF, 0xF0}), unknown, 20},
        // Read as standalone, or as a segment of length 2: either would lead on to the scan.
        {"EndOfImageBeforeScan", Spliced(base, kBaselineScan, {0xFF, 0xD9}), unknown, kBaselineScan},
        {"EndOfImageThenBytes", Spliced(base, kBaselineScan, {0xFF, 0xD9, 0x00, 0x02}), unknown, kBaselineScan},
        {"EndOfFileBeforeScan", Cat(Bytes(base.begin(), base.begin() + kBaselineScan), longComment), unknown,
         kBaselineScan + 224},
        // A cut photo: the last segment's length runs one byte past the end.
        {"LengthOneBytePastTheEnd",
         Replaced(Cat(Bytes(base.begin(), base.begin() + kBaselineScan), longComment), kBaselineScan + 2, {0x00, 0xDF}),
         unknown, kBaselineScan},
        {"EndOfFileInsideFill", Cat(Cat(Bytes(base.begin(), base.begin() + kBaselineScan), longComment), {0xFF, 0xFF}),
         unknown, kBaselineScan + 224},
        {"EndOfFileInsideLength", Cat(Cat(Bytes(base.begin(), base.begin() + kBaselineScan), longComment), {0xFF, 0xE1, 0x00}),
         unknown, kBaselineScan + 224},
    };
}

class ImageDataTest : public ::testing::TestWithParam<LayoutCase> {};

// Each file also gets a big-endian header planted 101 bytes before its end:
// in the image data, a trailer or the last segment, always past any scan.
// It is rewritten exactly where the walk fails.
TEST_P(ImageDataTest, WalkBoundsTheRule)
{
    const LayoutCase &c = GetParam();
    EXPECT_EQ(c.imageDataStart, FindImageDataStart(c.file.data(), static_cast<uint32_t>(c.file.size())));
    EXPECT_EQ(c.walkFailure, FindSegmentWalkFailure(c.file.data(), static_cast<uint32_t>(c.file.size())));

    const size_t planted = c.file.size() - 101;
    const Bytes input = With(c.file, planted, kBigEndianHeader);
    Bytes buffer = input;
    const PatchResult result = RewriteTiffHeader(buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (c.imageDataStart == ImageDataStartUnknown) {
        EXPECT_EQ(Changed, result);
        EXPECT_EQ(With(input, planted, kLittleEndianHeader), buffer);
    } else {
        EXPECT_EQ(NotChanged, result);
        EXPECT_EQ(input, buffer);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageDataTest, ::testing::ValuesIn(Layouts()),
                         [](const auto &info) { return std::string(info.param.name); });

// The four bytes at a place in the compressed data of real photos, with no
// EXIF, with little-endian EXIF and with big-endian EXIF, and in a later
// scan of a progressive photo; and a header in a comment right before the
// scan, whose eight bytes end at the scan's marker or cross into it.
std::vector<RuleCase> RealPhotoCases()
{
    const Bytes pattern = {0x4D, 0x4D, 0x00, 0x2A};
    const size_t inScan = 200; // inside kBaselineJpeg's compressed data
    const Bytes noExif = With(kBaselineJpeg, inScan, pattern);
    const Bytes littleExif = Spliced(noExif, 2, Exif(CameraTiff(false)));
    const Bytes bigExif = Spliced(noExif, 2, Exif(CameraTiff(true)));
    const Bytes laterScan = With(kProgressiveJpeg, 300, pattern);

    // A comment whose text ends with the header's 8 bytes, or with 7 of
    // them: then the eighth would be the FF of the scan's marker.
    const Bytes endsAtScan = Spliced(kBaselineJpeg, kBaselineScan, Comment(Cat({'x'}, kBigEndianHeader)));
    const size_t endsAtScanHeader = kBaselineScan + 4 + 1;
    Bytes sevenBytes = kBigEndianHeader;
    sevenBytes.pop_back();
    const Bytes crossesScan = Spliced(kBaselineJpeg, kBaselineScan, Comment(Cat({'x', 'x'}, sevenBytes)));
    return {
        {"NoExifPictureDataUntouched", noExif, NotChanged, noExif},
        {"LittleEndianExifPictureDataUntouched", littleExif, NotChanged, littleExif},
        {"BigEndianExifOnlyItsHeader", bigExif, Changed, With(bigExif, 12, kLittleEndianHeader)},
        {"ProgressiveLaterScanUntouched", laterScan, NotChanged, laterScan},
        {"HeaderEndingAtTheScan", endsAtScan, Changed, With(endsAtScan, endsAtScanHeader, kLittleEndianHeader)},
        {"HeaderCrossingIntoTheScan", crossesScan, NotChanged, crossesScan},
    };
}

INSTANTIATE_TEST_SUITE_P(RealPhotos, RewriteTiffHeaderTest, ::testing::ValuesIn(RealPhotoCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Run after run on a photo with big-endian EXIF and a multi-picture index:
// the EXIF header, then the index's, then nothing; the picture data never.
TEST(RewriteTiffHeader, RunAfterRunNeverReachesThePictureData)
{
    const Bytes photo = Spliced(With(kBaselineJpeg, 200, kBigEndianHeader), 2,
                                Cat(Exif(CameraTiff(true)), MultiPicture(MultiPictureTiff())));
    const size_t indexHeader = 2 + Exif(CameraTiff(true)).size() + 4 + 4;
    Bytes b = photo;
    ASSERT_EQ(Changed, RewriteTiffHeader(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_EQ(With(photo, 12, kLittleEndianHeader), b);
    ASSERT_EQ(Changed, RewriteTiffHeader(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_EQ(With(With(photo, 12, kLittleEndianHeader), indexHeader, kLittleEndianHeader), b);
    const Bytes twice = b;
    EXPECT_EQ(NotChanged, RewriteTiffHeader(b.data(), static_cast<uint32_t>(b.size())));
    EXPECT_EQ(twice, b);
}

// Sizes of 2 GiB or more are never scanned, whatever their low bits say,
// and nothing overflows on the way (the sanitizers would stop the test).
// The buffers are reserved, not filled: only the marker and a header at
// offset 12 are written, so a scan would find and rewrite that header.
#if defined(__linux__) && UINTPTR_MAX > UINT32_MAX
TEST(RewriteTiffHeader, SizesOf2GiBOrMoreAreNotScanned)
{
    const uint64_t reserved = uint64_t(1) << 32;
    void *memory = mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        GTEST_SKIP() << "this host cannot reserve 4 GiB";
    auto *b = static_cast<uint8_t *>(memory);
    const Bytes head = MakeJpeg(20, {{12, kBigEndianHeader}});
    std::copy(head.begin(), head.end(), b);
    for (uint32_t size : {0x80000000u, 0x80000000u + 50, 0x80000000u + 99, 0x80000000u + 100, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(NotChanged, RewriteTiffHeader(b, size));
        EXPECT_EQ(head, Bytes(b, b + head.size()));
    }
    // Just under 2 GiB is scanned like any file.
    EXPECT_EQ(Changed, RewriteTiffHeader(b, 0x7FFFFFFFu));
    EXPECT_EQ(With(head, 12, kLittleEndianHeader), Bytes(b, b + head.size()));
    munmap(memory, reserved);
}
#endif

// GetVersion's answer: low byte major, next minor, top bit the 95/98/Me line.
TEST(WindowsVersionSavesSseState, OnlyFromWindows98AndWindows2000)
{
    const struct {
        const char *system;
        uint32_t version;
        bool saves;
    } systems[] = {
        {"Windows 95", 0xC3B60004, false},     {"Windows 98", 0xC0000A04, true},
        {"Windows Me", 0xC0005A04, true},      {"Windows NT 4.0", 0x05650004, false},
        {"Windows 2000", 0x08930005, true},    {"Windows XP", 0x0A280105, true},
        {"Windows 7", 0x1DB10106, true},       {"Windows 10", 0x4A61000A, true},
        {"Win32s on Windows 3.1", 0x80000A03, false},
    };
    for (const auto &s : systems)
        EXPECT_EQ(s.saves, WindowsVersionSavesSseState(s.version)) << s.system;
}

} // namespace

namespace {

// Random buffers dense with pieces of the pattern (so that near misses sit
// at every alignment), sometimes with whole patterns planted, searched over
// every short range and some long ones.
TEST(TiffHeaderSearches, AgreeWithThePlainLoop)
{
    std::vector<std::pair<const char *, TiffHeaderSearch>> searches = {{"wordwise", FindTiffHeaderWordwise}};
    if (TiffHeaderSearch simd = SimdTiffHeaderSearch())
        searches.push_back({"simd", simd});

    std::mt19937 random(20261213);
    const uint8_t alphabet[] = {0x4D, 0x00, 0x2A, 0x4D, 0x11};
    for (int round = 0; round < 400; round++) {
        const int32_t size = 8 + static_cast<int32_t>(random() % 300);
        std::vector<uint8_t> b(size);
        for (auto &byte : b)
            byte = alphabet[random() % std::size(alphabet)];
        if (round % 3 == 0) {
            const size_t at = random() % (size - 4);
            b[at] = 0x4D, b[at + 1] = 0x4D, b[at + 2] = 0x00, b[at + 3] = 0x2A;
        }
        const int32_t first = static_cast<int32_t>(random() % 4);
        for (int32_t end = first; end + 3 <= size; end += 1 + static_cast<int32_t>(random() % 3))
            for (auto &[name, search] : searches)
                ASSERT_EQ(PlainTiffHeaderSearch(b.data(), first, end), search(b.data(), first, end))
                    << name << " round " << round << " first " << first << " end " << end;
    }
}

} // namespace
