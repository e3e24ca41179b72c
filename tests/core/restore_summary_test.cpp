// VelmoraRestore's summary: the counts, the lines naming the files not
// restored while they fit, and how many had no room. The texts' own bytes
// are checked in texts_test.cpp; here they are building blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/file_list_texts.h"
#include "restore/summary.h"
#include "restore/texts.h"

namespace {

using Notes = std::vector<std::pair<RestoreOutcome, std::string>>;

// The four counts; under that of the unproven, where there are any, the
// next step for them.
std::string Counts(uint32_t restored, uint32_t nothingToRestore, uint32_t unproven, uint32_t failed)
{
    return std::string(TextRestoredLabel) + std::to_string(restored) + TextFilesUnit + "\n" +
           TextNothingToRestoreLabel + std::to_string(nothingToRestore) + TextFilesUnit + "\n" +
           TextUnprovenLabel + std::to_string(unproven) + TextFilesUnit + "\n" +
           (unproven ? std::string(TextUnprovenNextStep) + "\n" : "") +
           TextFailedLabel + std::to_string(failed) + TextFilesUnit;
}

const std::string kHeading = std::string("\n\n") + TextNotWholeHeading;

std::string Line(const char *tag, const std::string &path)
{
    return std::string("\n") + tag + "  " + path;
}

// The rest of a long path, on a line of its own.
std::string Continued(const std::string &rest)
{
    return std::string("\n") + TextPathIndent + rest;
}

std::string Repeated(const std::string &text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; i++)
        repeated += text;
    return repeated;
}

std::string LeftOut(uint32_t files)
{
    return std::string("\n") + TextLeftOutBefore + std::to_string(files) + TextLeftOutAfter;
}

// The bytes one file's line takes in the names: line break, tag, gap, path.
constexpr size_t kLineOverhead = 1 + 8 + 2;

// A line fits in 70 bytes here: a tag, its gap and 60 bytes of a path. The
// program measures lines in pixels instead.
bool FitsIn70Bytes(const char *line, uint32_t length)
{
    EXPECT_NE('\n', line[0]);
    EXPECT_EQ(std::string::npos, std::string(line, length).find('\n')) << "one line at a time";
    return length <= 70;
}

// A box as wide as any line: the room for the names is what counts.
bool AnyLineFits(const char *, uint32_t)
{
    return true;
}

// Each path in a buffer of exactly its bytes and the NUL, so that the
// sanitizer catches a read past the end.
RestoreSummary Noted(const Notes &notes, LineFits lineFits = FitsIn70Bytes)
{
    RestoreSummary summary{};
    for (const auto &[outcome, path] : notes) {
        const std::vector<char> exact(path.c_str(), path.c_str() + path.size() + 1);
        NoteOutcome(summary, outcome, exact.data(), lineFits);
    }
    return summary;
}

std::string Composed(const RestoreSummary &summary)
{
    std::string text(SummaryTextCapacity + 1, '\x7F'); // a byte past the text shows a write there
    ComposeSummary(summary, text.data());
    EXPECT_EQ('\x7F', text[SummaryTextCapacity]) << "written past the text's capacity";
    return text.c_str();
}

struct SummaryCase {
    const char *name;
    Notes notes;
    std::string text;
    LineFits lineFits = FitsIn70Bytes;
};

void PrintTo(const SummaryCase &c, std::ostream *os) { *os << c.name; }

std::vector<SummaryCase> Cases()
{
    // Paths whose lines fill the names' room to its last byte before the NUL.
    const size_t room = FileListCapacity - 1;
    const std::string first(room / 2 - kLineOverhead, 'a');
    const std::string second(room - room / 2 - kLineOverhead, 'b');
    const std::string secondTooLong = second + "b";
    const std::string folder50(50, 'f');

    return {
        {"NothingNoted", {}, Counts(0, 0, 0, 0)},
        // Files that are whole are counted, never named.
        {"WholeFilesOnlyCounted",
         {{Restored, "C:\\a.jpg"}, {NothingToRestore, "C:\\n.jpg"}, {Restored, "C:\\b.jpg"}},
         Counts(2, 1, 0, 0)},
        {"EachOutcomeInOrder",
         {{CouldNotWrite, "C:\\w.jpg"}, {Restored, "C:\\r.jpg"}, {NothingToRestore, "C:\\n.jpg"},
          {Unproven, "C:\\u.jpg"}, {CouldNotOpen, "C:\\o.jpg"}, {PathTooLong, "C:\\long"},
          {PartlyRestored, "C:\\p.jpg"}, {CouldNotRead, "C:\\d.jpg"}},
         Counts(1, 1, 2, 4) + kHeading + Line(TextCouldNotWriteTag, "C:\\w.jpg") +
             Line(TextUnprovenTag, "C:\\u.jpg") + Line(TextCouldNotOpenTag, "C:\\o.jpg") +
             Line(TextPathTooLongTag, std::string("C:\\long") + TextCutMark) +
             Line(TextPartlyRestoredTag, "C:\\p.jpg") + Line(TextCouldNotReadTag, "C:\\d.jpg")},
        // A file partly restored alone still gets the next step.
        {"PartlyRestoredAloneGetsTheNextStep", {{PartlyRestored, "C:\\p.jpg"}},
         Counts(0, 0, 1, 0) + kHeading + Line(TextPartlyRestoredTag, "C:\\p.jpg")},
        {"NamesFillTheRoomExactly", {{Unproven, first}, {CouldNotOpen, second}, {Restored, "C:\\r.jpg"}},
         Counts(1, 0, 1, 1) + kHeading + Line(TextUnprovenTag, first) + Line(TextCouldNotOpenTag, second), AnyLineFits},
        {"OneByteMoreLeavesTheLineOut", {{Unproven, first}, {CouldNotOpen, secondTooLong}},
         Counts(0, 0, 1, 1) + kHeading + Line(TextUnprovenTag, first) + LeftOut(1), AnyLineFits},
        // A short line after one that had no room stays out too: the list
        // keeps the order, and only its end is missing.
        {"NothingListedAfterALineLeftOut",
         {{Unproven, first}, {CouldNotOpen, secondTooLong}, {CouldNotRead, "C:\\d.jpg"},
          {Restored, "C:\\r.jpg"}},
         Counts(1, 0, 1, 2) + kHeading + Line(TextUnprovenTag, first) + LeftOut(2), AnyLineFits},
        // The cut mark belongs to the line: without room for it, no line.
        {"CutMarkNeedsRoomToo", {{Unproven, first}, {PathTooLong, second.substr(1)}},
         Counts(0, 0, 1, 1) + kHeading + Line(TextUnprovenTag, first) + LeftOut(1), AnyLineFits},
        {"PathLongerThanTheWholeRoom", {{CouldNotOpen, std::string(2000, 'x')}},
         Counts(0, 0, 0, 1) + kHeading + LeftOut(1)},

        // A long path goes on in a new line after the backslash before the
        // piece that would take its line past the 70 bytes it holds here.
        {"PathOf60BytesOnOneLine", {{CouldNotOpen, "C:\\" + folder50 + "\\" + std::string(6, 'n')}},
         Counts(0, 0, 0, 1) + kHeading + Line(TextCouldNotOpenTag, "C:\\" + folder50 + "\\" + std::string(6, 'n'))},
        {"PathOf61BytesOnTwoLines", {{CouldNotOpen, "C:\\" + folder50 + "\\" + std::string(7, 'n')}},
         Counts(0, 0, 0, 1) + kHeading + Line(TextCouldNotOpenTag, "C:\\" + folder50 + "\\") +
             Continued(std::string(7, 'n'))},
        {"DeepPathOnThreeLines",
         {{Unproven, "D:\\" + folder50 + "\\" + folder50 + "\\" + folder50 + "\\a.jpg"}},
         Counts(0, 0, 1, 0) + kHeading + Line(TextUnprovenTag, "D:\\" + folder50 + "\\") +
             Continued(folder50 + "\\") + Continued(folder50 + "\\a.jpg")},
        // 琝 is AC 5C in GBK: its second byte is no backslash to break after,
        // nor is that of a character led by 0x81 or 0xFE, the first and last
        // lead bytes.
        {"NoBreakInsideAChineseCharacter",
         {{CouldNotOpen, "C:\\" + folder50 + "\\abc\xAC\x5C" + std::string(7, 'n')},
          {CouldNotOpen, "C:\\" + folder50 + "\\abc\x81\x5C" + std::string(7, 'n')},
          {CouldNotOpen, "C:\\" + folder50 + "\\abc\xFE\x5C" + std::string(7, 'n')}},
         Counts(0, 0, 0, 3) + kHeading + Line(TextCouldNotOpenTag, "C:\\" + folder50 + "\\") +
             Continued("abc\xAC\x5C" + std::string(7, 'n')) + Line(TextCouldNotOpenTag, "C:\\" + folder50 + "\\") +
             Continued("abc\x81\x5C" + std::string(7, 'n')) + Line(TextCouldNotOpenTag, "C:\\" + folder50 + "\\") +
             Continued("abc\xFE\x5C" + std::string(7, 'n'))},
        // 0x80 and 0xFF start no double-byte character: the backslash after
        // either is one of its own.
        {"BreakAfterA0x80Or0xFFByte",
         {{CouldNotOpen, "C:\\" + std::string(49, 'f') + "\x80\\" + std::string(7, 'n')},
          {CouldNotOpen, "C:\\" + std::string(49, 'f') + "\xFF\\" + std::string(7, 'n')}},
         Counts(0, 0, 0, 2) + kHeading + Line(TextCouldNotOpenTag, "C:\\" + std::string(49, 'f') + "\x80\\") +
             Continued(std::string(7, 'n')) + Line(TextCouldNotOpenTag, "C:\\" + std::string(49, 'f') + "\xFF\\") +
             Continued(std::string(7, 'n'))},
        // A lead byte with nothing after it ends the path, alone.
        {"LeadByteAtThePathsEnd", {{CouldNotOpen, "C:\\abc\xD5"}, {CouldNotRead, "C:\\" + folder50 + "\\\xD5"}},
         Counts(0, 0, 0, 2) + kHeading + Line(TextCouldNotOpenTag, "C:\\abc\xD5") +
             Line(TextCouldNotReadTag, "C:\\" + folder50 + "\\\xD5")},
        // So it does where the name goes on between characters: the line
        // after it shows that the lead byte went in without the NUL behind it.
        {"LeadByteAtTheEndOfANameWiderThanALine",
         {{CouldNotRead, "C:\\" + std::string(100, 'x') + "\xD5"}, {CouldNotOpen, "C:\\o.jpg"}},
         Counts(0, 0, 0, 2) + kHeading + Line(TextCouldNotReadTag, "C:\\") + Continued(std::string(60, 'x')) +
             Continued(std::string(40, 'x') + "\xD5") + Line(TextCouldNotOpenTag, "C:\\o.jpg")},
        // A name longer than a line goes on between two characters, as
        // wide as a line holds: a box cannot break it and grows instead.
        // A relative name starts on its tag's line.
        {"NameLongerThanALineGoesOnBetweenCharacters",
         {{CouldNotRead, "C:\\" + std::string(100, 'x')}, {CouldNotRead, std::string(100, 'y')}},
         Counts(0, 0, 0, 2) + kHeading + Line(TextCouldNotReadTag, "C:\\") + Continued(std::string(60, 'x')) +
             Continued(std::string(40, 'x')) + Line(TextCouldNotReadTag, std::string(60, 'y')) +
             Continued(std::string(40, 'y'))},
        {"ChineseNameBrokenOnlyBetweenWholeCharacters",
         {{CouldNotRead, "C:\\" + Repeated("\xD5\xD5", 31) + "\xAC\x5C" + "x"}}, // 照 ×31, 琝, x
         Counts(0, 0, 0, 1) + kHeading + Line(TextCouldNotReadTag, "C:\\") + Continued(Repeated("\xD5\xD5", 30)) +
             Continued("\xD5\xD5\xAC\x5Cx")},
        // The cut mark goes on a line of its own where the path filled its line.
        {"CutMarkAfterAFullLine", {{PathTooLong, "C:\\" + folder50 + "\\" + std::string(6, 'n')}},
         Counts(0, 0, 0, 1) + kHeading + Line(TextPathTooLongTag, "C:\\" + folder50 + "\\" + std::string(6, 'n')) +
             Continued(TextCutMark)},
        {"CutPathWithItsMark", {{PathTooLong, "C:\\" + folder50 + "\\" + folder50}},
         Counts(0, 0, 0, 1) + kHeading + Line(TextPathTooLongTag, "C:\\" + folder50 + "\\") +
             Continued(folder50 + TextCutMark)},
    };
}

class RestoreSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RestoreSummaryTest, SaysWhatHappened)
{
    EXPECT_EQ(GetParam().text, Composed(Noted(GetParam().notes, GetParam().lineFits)));
}

INSTANTIATE_TEST_SUITE_P(Notes, RestoreSummaryTest, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The longest text there can be: full names, ten-digit counts and the next
// step for the unproven all fit.
TEST(RestoreSummary, LargestCountsAndFullNamesFitTheText)
{
    const std::string path(FileListCapacity - 1 - kLineOverhead, 'p');
    RestoreSummary summary = Noted({{CouldNotOpen, path}}, AnyLineFits);
    ASSERT_EQ(FileListCapacity - 1, summary.notWhole.length);
    // Every number shown has ten digits.
    summary.counts[Restored] = 4294967295u;
    summary.counts[NothingToRestore] = 1999999999u;
    summary.counts[Unproven] = 1999999999u;
    summary.counts[CouldNotOpen] = 1999999999u;
    summary.notWhole.leftOut = 1999999998u;
    EXPECT_EQ(Counts(4294967295u, 1999999999u, 1999999999u, 1999999999u) + kHeading + Line(TextCouldNotOpenTag, path) +
                  LeftOut(1999999998u),
              Composed(summary));
}

TEST(RestoreSummary, EveryFileWholeOnlyWhenRestoredOrNeedingNothing)
{
    const std::pair<RestoreOutcome, bool> cases[] = {
        {Restored, false},     {NothingToRestore, false}, {Unproven, true},      {PartlyRestored, true},
        {CouldNotOpen, true},  {CouldNotRead, true},      {CouldNotWrite, true}, {PathTooLong, true},
    };
    for (const auto &[outcome, failed] : cases) {
        SCOPED_TRACE(outcome);
        EXPECT_EQ(failed, AnyFileNotWhole(Noted({{Restored, "r"}, {NothingToRestore, "n"}, {outcome, "x"}})));
    }
}

} // namespace
