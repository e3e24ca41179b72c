// Batch mode's one box: exactly the completion text when every file was
// handled, and the files it could not open or write where any failed.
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

// Paths, each with whether it arrived cut short.
using Failures = std::vector<std::pair<std::string, bool>>;

std::string Report(const Failures &failures, bool *anyFailed = nullptr)
{
    FileList list{};
    for (const auto &[path, cut] : failures)
        ListFailedFile(list, path.c_str(), cut, FitsIn40Bytes);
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

TEST(BatchReport, EveryFileHandledSaysOnlyThatItIsDone)
{
    bool anyFailed = true;
    EXPECT_EQ(std::string(TextBatchDone), Report({}, &anyFailed));
    EXPECT_FALSE(anyFailed);
}

TEST(BatchReport, NamesEachFailedFileOnItsOwnLines)
{
    const std::string folder35(35, 'f');
    bool anyFailed = false;
    EXPECT_EQ(Failed(3) + "\nC:\\missing.jpg" +
                  // a long path goes on after a backslash, indented
                  "\nD:\\" + folder35 + "\\" + "\n" + TextBatchPathIndent + "a.jpg" +
                  // a path cut at the buffer's end says so
                  "\nC:\\" + std::string(20, 'p') + TextCutMark,
              Report({{"C:\\missing.jpg", false}, {"D:\\" + folder35 + "\\a.jpg", false},
                      {"C:\\" + std::string(20, 'p'), true}},
                     &anyFailed));
    EXPECT_TRUE(anyFailed);
}

// More failures than the box has room to name: the count covers them all,
// the names stop in order, and a last line counts the rest.
TEST(BatchReport, CountsTheFilesItHasNoRoomToName)
{
    Failures failures;
    const std::string path = "C:\\" + std::string(30, 'x') + ".jpg"; // 38 bytes, 39 with its line break
    for (int i = 0; i < 40; i++)
        failures.push_back({path, false});
    const uint32_t named = (FileListCapacity - 1) / 39;
    std::string expected = Failed(40);
    for (uint32_t i = 0; i < named; i++)
        expected += "\n" + path;
    expected += std::string("\n") + TextLeftOutBefore + std::to_string(40 - named) + TextLeftOutAfter;
    EXPECT_EQ(expected, Report(failures));
}

} // namespace
