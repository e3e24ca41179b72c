// Batch mode's one box: exactly the completion text when every file was
// handled, and the files it left as they were, each with its reason, where
// any failed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/file_list_texts.h"
#include "common/texts.h"
#include "startup/batch_report.h"

namespace {

// A line fits in 40 bytes here; the program measures lines in pixels.
bool FitsIn40Bytes(const char *, uint32_t length)
{
    return length <= 40;
}

// A font that cannot be measured: the program then breaks every line it can.
bool NoLineFits(const char *, uint32_t)
{
    return false;
}

// Paths, each with why the file step left it as it was.
using Failures = std::vector<std::pair<std::string, StepFailure>>;

std::string Report(const Failures &failures, bool *anyFailed = nullptr, LineFits lineFits = FitsIn40Bytes)
{
    FileList list{};
    for (const auto &[path, why] : failures) {
        const std::vector<char> exact(path.c_str(), path.c_str() + path.size() + 1); // no byte to read past
        ListFailedFile(list, why, exact.data(), lineFits);
    }
    if (anyFailed)
        *anyFailed = AnyFileFailed(list);
    std::string text(BatchReportCapacity + 1, '\x7F'); // a byte past the text shows a write there
    ComposeBatchReport(list, text.data());
    EXPECT_EQ('\x7F', text[BatchReportCapacity]) << "written past the text's capacity";
    return text.c_str();
}

std::string Failed(uint32_t files)
{
    return std::string(TextBatchDone) + "\n\n" + TextBatchFailedBefore + std::to_string(files) + TextBatchFailedAfter;
}

// A file's line: its reason, a gap, the path.
std::string Line(const char *tag, const std::string &path)
{
    return std::string("\n") + tag + "  " + path;
}

// The rest of a long path, on a line of its own.
std::string Continued(const std::string &rest)
{
    return std::string("\n") + TextPathIndent + rest;
}

std::string LeftOut(uint32_t files)
{
    return std::string("\n") + TextLeftOutBefore + std::to_string(files) + TextLeftOutAfter;
}

TEST(BatchReport, EveryFileHandledSaysOnlyThatItIsDone)
{
    bool anyFailed = true;
    EXPECT_EQ(std::string(TextBatchDone), Report({}, &anyFailed));
    EXPECT_FALSE(anyFailed);
}

// Each file on its own lines, opened by why it was left as it was, as
// VelmoraRestore names its files. A '?' stands where the ANSI code page
// lacks a character: such a name can only be renamed, wherever the '?'
// stands; a '?' in a path that was opened but not mapped, or cut short,
// changes nothing of its reason.
TEST(BatchReport, NamesEachFailedFileWithItsReason)
{
    const std::string folder25(25, 'f');
    bool anyFailed = false;
    EXPECT_EQ(Failed(7) + Line(TextCouldNotOpenTag, "C:\\missing.jpg") +
                  Line(TextCouldNotReadTag, "C:\\big.jpg") +
                  Line(TextPathTooLongTag, "C:\\" + std::string(20, 'p') + TextCutMark) +
                  Line(TextRenameTag, "C:\\??_??.jpg") + Line(TextRenameTag, "C:\\?\\a.jpg") +
                  Line(TextCouldNotReadTag, "C:\\?.jpg") +
                  // a long path goes on after a backslash, indented as
                  // far as the reason and its gap reach
                  Line(TextCouldNotOpenTag, "D:\\" + folder25 + "\\") + "\n" + TextPathIndent + "a.jpg",
              Report({{"C:\\missing.jpg", StepFailure::CouldNotOpen},
                      {"C:\\big.jpg", StepFailure::CouldNotMap},
                      {"C:\\" + std::string(20, 'p'), StepFailure::PathTooLong},
                      {"C:\\??_??.jpg", StepFailure::CouldNotOpen},
                      {"C:\\?\\a.jpg", StepFailure::CouldNotOpen},
                      {"C:\\?.jpg", StepFailure::CouldNotMap},
                      {"D:\\" + folder25 + "\\a.jpg", StepFailure::CouldNotOpen}},
                     &anyFailed));
    EXPECT_TRUE(anyFailed);
}

// More failures than the box has room to name: the count covers them all,
// the names stop in order, and a last line counts the rest.
TEST(BatchReport, CountsTheFilesItHasNoRoomToName)
{
    Failures failures;
    const std::string path = "C:\\" + std::string(20, 'x') + ".jpg"; // 28 bytes, 39 with its line break and reason
    for (int i = 0; i < 40; i++)
        failures.push_back({path, StepFailure::CouldNotOpen});
    const uint32_t named = (FileListCapacity - 1) / 39;
    std::string expected = Failed(40);
    for (uint32_t i = 0; i < named; i++)
        expected += Line(TextCouldNotOpenTag, path);
    expected += LeftOut(40 - named);
    EXPECT_EQ(expected, Report(failures));
}

// Where the message font cannot be measured no line fits: each character of
// a path opens a line of its own, and a long path then has no room at all.
// A file left out still counts as failed, even with none named.
TEST(BatchReport, EveryCharacterOnALineOfItsOwnWhereNoLineFits)
{
    const std::string tooLong = "C:\\" + std::string(252, 'x');
    bool anyFailed = false;
    EXPECT_EQ(Failed(2) + Line(TextCouldNotOpenTag, "C") + Continued(":") + Continued("\\") +
                  Continued("\xD5\xD5") + Continued("\\") + Continued("a") + LeftOut(1),
              Report({{"C:\\\xD5\xD5\\a", StepFailure::CouldNotOpen}, {tooLong, StepFailure::CouldNotMap}},
                     &anyFailed, NoLineFits)); // C:\照\a
    EXPECT_TRUE(anyFailed);
    anyFailed = false;
    EXPECT_EQ(Failed(1) + LeftOut(1), Report({{tooLong, StepFailure::CouldNotMap}}, &anyFailed, NoLineFits));
    EXPECT_TRUE(anyFailed) << "the exit code must say so";
}

} // namespace
