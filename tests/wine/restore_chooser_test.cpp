// VelmoraRestore.exe started without files: its open-file dialog worked
// from outside as a person would, then the files and the summary box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "restore_support.h"
#include "test_support.h"
#include "user_driver.h"

using namespace velmora_restore_test;
using namespace velmora_test;
using namespace velmora_user;

namespace {

// VelmoraRestore.exe started as from its icon, with its open-file dialog.
class Chooser {
public:
    Chooser() : process_("VelmoraRestore.exe", kVelmoraRestore), files_(WaitForOpenFileDialog(process_.Id())) {}
    const VelmoraProcess &Process() const { return process_; }
    const OpenFileDialog &Files() const { return files_; }

    // Goes to `folder` (unless empty), enters `names` and reads the box.
    RestoreRun Choose(const std::string &folder, const std::string &names, bool atOnce = false,
                      const std::function<void(HWND)> &whileBoxShows = {}) const
    {
        if (!files_.Window())
            return {};
        if (!folder.empty())
            EXPECT_TRUE(files_.MoveTo(folder)) << "could not move into " << folder;
        if (atOnce)
            files_.EnterAtOnce(names);
        else
            files_.Enter(names);
        EXPECT_TRUE(files_.WaitClosed()) << "the open-file dialog stayed after " << names.substr(0, 200);
        const RestoreRun run = AnswerSummaryBox(process_, whileBoxShows);
        EXPECT_EQ(Caption(), run.caption);
        return run;
    }

    // Enters `names`, one of which does not exist: the dialog says so in a
    // box of its own and stays open once that box is answered.
    void Refused(const std::string &names) const
    {
        files_.Enter(names);
        HWND box = nullptr;
        WaitUntil([&] {
            for (HWND window : ProcessWindows(process_.Id(), "#32770"))
                if (GetWindow(window, GW_OWNER) == files_.Window())
                    box = window;
            return box != nullptr;
        });
        ASSERT_NE(nullptr, box) << "the open-file dialog took " << names;
        Screenshot(box, ScenarioName() + "-refused");
        Click(GetDlgItem(box, IDOK));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the box stayed";
        EXPECT_TRUE(IsWindowVisible(files_.Window())) << "the open-file dialog closed after " << names;
    }

private:
    VelmoraProcess process_;
    OpenFileDialog files_;
};

TEST(RestoreChooser, OpensOnJpegFilesAndCancelEndsWithoutABox)
{
    ShortFolder folder;
    for (const char *name : {"a.jpg", "b.jpeg", "c.txt", "d.png"})
        WriteBytes(folder.Path(name), kCameraPhoto);

    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Cancel button");
        Chooser restore;
        const OpenFileDialog &files = restore.Files();
        ASSERT_NE(nullptr, files.Window());
        EXPECT_EQ(AnsiFromUtf8(u8"选择要还原的照片"), WindowText(files.Window()));
        EXPECT_EQ(nullptr, GetWindow(files.Window(), GW_OWNER));
        EXPECT_EQ(AnsiFromUtf8(u8"JPEG 照片"), files.Type());
        ASSERT_TRUE(files.MoveTo(folder.Folder()));
        EXPECT_TRUE(WaitUntil([&] { return files.FileCount() == 2; })) << "a.jpg and b.jpeg only";
        if (byKey) {
            PressKey(files.Window(), VK_ESCAPE);
        } else {
            Screenshot(files.Window(), ScenarioName());
            files.NextType();
            EXPECT_TRUE(WaitUntil([&] { return files.Type() == AnsiFromUtf8(u8"所有文件"); }));
            EXPECT_TRUE(WaitUntil([&] { return files.FileCount() == 4; })) << "所有文件 shows every file";
            files.Cancel();
        }
        // A box would keep the process running.
        EXPECT_EQ(kEveryFileDone, restore.Process().WaitForExit());
    }
    for (const char *name : {"a.jpg", "b.jpeg"})
        EXPECT_EQ(kCameraPhoto, ReadBytes(folder.Path(name))) << name;
}

struct ChosenIn {
    const char *name;
    const char *folder; // UTF-8, under a fresh short folder; empty for that folder itself
};

void PrintTo(const ChosenIn &c, std::ostream *os) { *os << c.name; }

class RestoreChooserFolder : public ::testing::TestWithParam<ChosenIn> {};

// Several files come back as their folder and names, joined with one
// backslash, also where the folder's last character ends in the byte of a
// backslash (琝 is AC 5C in GBK); the box counts the one that needed
// nothing. A name that does not exist, alone or among others, is refused
// by the dialog itself, which stays open: no file is handled for it.
TEST_P(RestoreChooserFolder, RestoresTheChosenFilesAndSumsUp)
{
    ShortFolder shortFolder;
    const std::string folder =
        *GetParam().folder ? shortFolder.Path(AnsiFromUtf8(GetParam().folder)) : shortFolder.Folder();
    ASSERT_TRUE(folder == shortFolder.Folder() || CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    const std::string a = folder + "\\a.jpg", b = folder + "\\b.jpeg", little = folder + "\\little.jpg";
    WriteBytes(a, Patched(kCameraPhoto, 12));
    WriteBytes(b, Patched(kCameraPhoto, 12));
    WriteBytes(little, Photo({Exif(CameraTiff(false))}));
    Untouched untouched, untilChosen;
    untouched.Add(little);
    for (const std::string &path : {a, b, little})
        untilChosen.Add(path);
    Sleep(30);

    Chooser restore;
    ASSERT_NE(nullptr, restore.Files().Window());
    ASSERT_TRUE(restore.Files().MoveTo(folder));
    for (const char *names : {"missing.jpg", R"("a.jpg" "missing.jpg")"})
        restore.Refused(names);
    untilChosen.Check();

    const RestoreRun run = restore.Choose("", R"("a.jpg" "little.jpg" "b.jpeg")", false,
                                          [](HWND box) { Screenshot(box, ScenarioName()); });
    EXPECT_EQ(Summary(2, 1, 0, 0), run.box);
    EXPECT_EQ(kEveryFileDone, run.exitCode);
    untouched.Check();
    for (const std::string &path : {a, b}) {
        EXPECT_EQ(kCameraPhoto, ReadBytes(path)) << path;
        EXPECT_TRUE(RenameAndDelete(path)) << path << ": no handle may be left";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, RestoreChooserFolder,
                         ::testing::Values(ChosenIn{"Plain", ""}, ChosenIn{"EndingInAC5C", u8"旅行照片琝"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Files picked with the mouse in the dialog's list, the second with Ctrl
// held: both are restored, the one left out is not touched.
TEST(RestoreChooser, SeveralFilesPickedInTheList)
{
    ShortFolder folder;
    const std::string a = folder.Path("a.jpg"), b = folder.Path("b.jpg"), c = folder.Path("c.jpg");
    for (const std::string &path : {a, b, c})
        WriteBytes(path, Patched(kCameraPhoto, 12));
    Untouched untouched;
    untouched.Add(b);
    Sleep(30);

    Chooser restore;
    const OpenFileDialog &files = restore.Files();
    ASSERT_NE(nullptr, files.Window());
    ASSERT_TRUE(files.MoveTo(folder.Folder()));
    ASSERT_TRUE(WaitUntil([&] { return files.FileCount() == 3; }));
    files.SelectFiles({0, 2});
    // The dialog puts the picked names in its file-name box, each quoted.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string names = files.Name();
        return names.find(R"("a.jpg")") != std::string::npos && names.find(R"("c.jpg")") != std::string::npos;
    })) << files.Name();
    Screenshot(files.Window(), ScenarioName());
    files.Open();
    EXPECT_TRUE(files.WaitClosed());
    const RestoreRun run = AnswerSummaryBox(restore.Process());
    EXPECT_EQ(Summary(2, 0, 0, 0), run.box);
    EXPECT_EQ(kEveryFileDone, run.exitCode);
    for (const std::string &path : {a, c})
        EXPECT_EQ(kCameraPhoto, ReadBytes(path)) << path;
    untouched.Check();
}

// One file comes back as its whole path.
TEST(RestoreChooser, OneFileChosenByItsWholePath)
{
    ShortFolder folder;
    const std::string changed = folder.Path("changed.jpg"), little = folder.Path("little.jpg");
    WriteBytes(changed, Patched(kCameraPhoto, 12));
    WriteBytes(little, Photo({Exif(CameraTiff(false))}));

    EXPECT_EQ(Summary(1, 0, 0, 0), Chooser().Choose("", changed).box);
    EXPECT_EQ(kCameraPhoto, ReadBytes(changed));
    EXPECT_EQ(Summary(0, 1, 0, 0), Chooser().Choose("", little).box);
}

// The dialog gives a drive's root folder as "C:\": the paths get no second
// backslash.
TEST(RestoreChooser, FilesInADriveRootKeepOneBackslash)
{
    const std::string prefix = "C:\\velmora-restore-" + std::to_string(GetCurrentProcessId()) + "-";
    const std::string changed = prefix + "changed.jpg", little = prefix + "little.jpg";
    WriteBytes(changed, Patched(kCameraPhoto, 12));
    WriteBytes(little, Photo({Exif(CameraTiff(false))}));

    const RestoreRun run = Chooser().Choose("C:\\", Quoted(changed.substr(3)) + " " + Quoted(little.substr(3)));
    EXPECT_EQ(Summary(1, 1, 0, 0), run.box);
    EXPECT_EQ(kCameraPhoto, ReadBytes(changed));
    for (const std::string &path : {changed, little})
        EXPECT_TRUE(DeleteFileA(path.c_str())) << path;
}

// A folder and name joined to 260 bytes, one too many for the path buffer
// with its NUL, are never opened, not even as the 259 bytes that fit,
// which name another photo here; the box names the path cut short as too
// long. That photo, picked too, is 259 bytes long and restored. Chinese
// folder names make such a path short enough in UTF-16 for the dialog.
TEST(RestoreChooser, JoinedPathOneByteTooLongIsNeverOpened)
{
    ShortFolder shortFolder;
    std::string folder = shortFolder.Folder();
    for (const char *name :
         {u8"安娜的2024年假日照片", u8"第1天在三亚亚龙湾海边拍的照片", u8"第2天在三亚亚龙湾海边拍的照片"}) {
        folder += "\\" + AnsiFromUtf8(name);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
    const size_t room = 259 - folder.size() - 1 - 4; // before ".jpg"
    std::string fitting;
    while (fitting.size() + 2 < room)
        fitting += AnsiFromUtf8(u8"照");
    fitting += std::string(room - fitting.size(), 'q') + ".jpg";
    const std::string tooLong = fitting + "q";
    ASSERT_EQ(259u, (folder + "\\" + fitting).size());
    ASSERT_EQ(260u, (folder + "\\" + tooLong).size());
    WriteBytes(folder + "\\" + fitting, Patched(kCameraPhoto, 12));
    WriteBytes(folder + "\\" + tooLong, Patched(kCameraPhoto, 12));
    Untouched untouched;
    untouched.Add(folder + "\\" + tooLong);
    Sleep(30);

    const RestoreRun run = Chooser().Choose(folder, Quoted(tooLong) + " " + Quoted(fitting));
    EXPECT_EQ(Summary(1, 0, 0, 1, {{kPathTooLong, folder + "\\" + fitting + AnsiFromUtf8(u8"…")}}), run.box);
    EXPECT_EQ(kSomeFileFailed, run.exitCode);
    EXPECT_EQ(kCameraPhoto, ReadBytes(folder + "\\" + fitting));
    untouched.Check();
}

// Names of 204 bytes: 160 of them make an answer of over 32 KiB with the
// folder and the NULs, and none of the files is touched, the box says so,
// and the run ends with 1; 150 of them fit, and all are restored.
TEST(RestoreChooser, MoreNamesThanTheAnswerHoldsRestoresNone)
{
    for (int count : {160, 150}) {
        SCOPED_TRACE(std::to_string(count) + " names");
        ShortFolder folder;
        std::vector<std::string> paths;
        std::string typed;
        for (int i = 0; i < count; i++) {
            const std::string name = std::string(200 - 3, 'n') + std::to_string(100 + i) + ".jpg";
            paths.push_back(folder.Path(name));
            WriteBytes(paths.back(), Patched(kCameraPhoto, 12));
            typed += Quoted(name) + " ";
        }
        Untouched untouched;
        for (const std::string &path : paths)
            untouched.Add(path);
        Sleep(30);

        const bool fits = count == 150;
        const RestoreRun run = Chooser().Choose(folder.Folder(), typed, true, [&](HWND box) {
            if (!fits)
                Screenshot(box, ScenarioName());
        });
        if (fits) {
            EXPECT_EQ(Summary(count, 0, 0, 0), run.box);
            EXPECT_EQ(kEveryFileDone, run.exitCode);
            for (const std::string &path : paths)
                EXPECT_EQ(kCameraPhoto, ReadBytes(path)) << path;
        } else {
            EXPECT_EQ(AnsiFromUtf8(u8"选择的文件太多，没有处理任何文件。\n请分几次选择。"), run.box);
            EXPECT_EQ(kSomeFileFailed, run.exitCode);
            untouched.Check();
        }
    }
}

} // namespace
