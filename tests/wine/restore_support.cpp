/*
 * Shared helpers for the restore tests: they start VelmoraRestore.exe with quoted paths, read back
 * its single summary box, build the expected summary text in the ANSI code page, and record files
 * to show nothing wrote them. RunRestore builds the command line and starts the process, then
 * AnswerSummaryBox waits for the box, reads it and presses OK. Untouched::Add must run before the
 * program acts, so that Check compares against earlier bytes and times.
 */
#include "restore_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "user_driver.h"

using namespace velmora_test;
using velmora_user::AnsiFromUtf8;

namespace velmora_restore_test {

const Bytes kCameraPhoto = Photo({Exif(CameraTiff(true))});

RestoreRun AnswerSummaryBox(const VelmoraProcess &restore, const std::function<void(HWND)> &whileBoxShows)
{
    RestoreRun run;
    // Waits up to 60000 ms for a dialog-class window of the process.
    HWND box = restore.WaitForWindow("#32770", nullptr, 60000);
    EXPECT_NE(nullptr, box) << "no summary box";
    if (!box)
        return run;
    // A second dialog would mean the program raised another box besides the summary.
    EXPECT_EQ((std::vector<HWND>{box}), ProcessWindows(restore.Id(), "#32770"));
    // Lines continuing a long path start with this indent, so JoinedPaths can join them back and
    // an expected summary can hold the whole path.
    const std::string indent = AnsiFromUtf8(u8"　　　　  ");
    ExpectEveryLineShowsWhole(box, indent);
    if (whileBoxShows)
        whileBoxShows(box);
    // AnswerBox fills in run.exitCode as the process ends.
    const BoxSeen seen = AnswerBox(restore, run.exitCode);
    run.caption = seen.caption;
    run.box = JoinedPaths(seen.text, indent);
    return run;
}

std::string CommandLine(const std::string &programToken, const std::vector<std::string> &paths)
{
    std::string line = programToken;
    for (const std::string &path : paths)
        line += " " + Quoted(path);
    return line;
}

void RunVelmora(const std::vector<std::string> &paths)
{
    VelmoraProcess velmora(CommandLine(kVelmora, paths));
    DWORD exitCode;
    ASSERT_TRUE(AnswerBox(velmora, exitCode).shown) << "Velmora.exe showed no box";
    ASSERT_EQ(0u, exitCode);
}

RestoreRun RunRestore(const std::vector<std::string> &paths, const std::function<void(HWND)> &whileBoxShows,
                      const std::string &programToken)
{
    VelmoraProcess restore(CommandLine(programToken, paths), kVelmoraRestore);
    const RestoreRun run = AnswerSummaryBox(restore, whileBoxShows);
    EXPECT_EQ(Caption(), run.caption);
    return run;
}

const char kUnproven[] = u8"无法确认";
const char kPartlyRestored[] = u8"部分还原";
const char kCouldNotOpen[] = u8"无法打开";
const char kCouldNotRead[] = u8"无法读取";
const char kCouldNotWrite[] = u8"无法写入";
const char kPathTooLong[] = u8"路径太长";

std::string Caption()
{
    return AnsiFromUtf8(u8"Velmora 还原");
}

std::string Summary(int restored, int nothingToRestore, int unproven, int failed,
                    const std::vector<std::pair<const char *, std::string>> &notWhole)
{
    std::string text = AnsiFromUtf8(u8"已还原：") + std::to_string(restored) + AnsiFromUtf8(u8" 个文件\n") +
                       AnsiFromUtf8(u8"无需还原：") + std::to_string(nothingToRestore) + AnsiFromUtf8(u8" 个文件\n") +
                       AnsiFromUtf8(u8"无法确认：") + std::to_string(unproven) + AnsiFromUtf8(u8" 个文件\n") +
                       (unproven ? AnsiFromUtf8(u8"未确认处未改动，请用修改前保存的副本恢复。\n") : "") +
                       AnsiFromUtf8(u8"无法打开、读取或写入：") + std::to_string(failed) + AnsiFromUtf8(u8" 个文件");
    if (!notWhole.empty())
        text += AnsiFromUtf8(u8"\n\n未完整还原的文件：");
    for (const auto &[outcome, path] : notWhole)
        text += "\n" + AnsiFromUtf8(outcome) + "  " + path;
    return text;
}

void Untouched::Add(const std::string &path)
{
    // The snapshot is taken now, so Add must come before the run under test.
    files_.push_back({path, ReadBytes(path), LastWriteTime(path)});
}

void Untouched::Check() const
{
    for (const File &file : files_) {
        SCOPED_TRACE(file.path);
        EXPECT_EQ(file.bytes, ReadBytes(file.path)) << "bytes changed";
        // The write time also catches a rewrite that left the bytes the same.
        EXPECT_EQ(file.written, LastWriteTime(file.path)) << "written";
    }
}

} // namespace velmora_restore_test
