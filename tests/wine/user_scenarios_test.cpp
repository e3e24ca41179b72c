// The real Velmora.exe worked from outside, as a person would: clicks and
// keys go to its windows, files are chosen in the open-file dialog or
// dragged onto it from the Linux side, and what it shows is read back.
// Every scenario leaves a screenshot in the build's screenshots/ folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "user_driver.h"

using namespace velmora_test;
using namespace velmora_user;

namespace {

using Lines = std::vector<std::string>;

// Files in the root folder of drive C:, removed again at the end.
class RootFiles {
public:
    std::string Add(const std::string &name, const Bytes &bytes)
    {
        const std::string path = "C:\\velmora-" + std::to_string(GetCurrentProcessId()) + "-" + name;
        WriteBytes(path, bytes);
        paths_.push_back(path);
        return path;
    }
    ~RootFiles()
    {
        for (const std::string &path : paths_)
            DeleteFileA(path.c_str());
    }

private:
    std::vector<std::string> paths_;
};

std::string NameOf(const std::string &path)
{
    return path.substr(path.find_last_of('\\') + 1);
}

// ---------------------------------------------------------------------------
// Dialog mode

TEST(UserDialog, ShowsTheHintLineAndItsButtons)
{
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    EXPECT_EQ(Lines{kHintLine}, velmora.Lines());
    EXPECT_EQ("\xD0\xDE\xB8\xC4\xCE\xC4\xBC\xFE", WindowText(velmora.ModifyButton())); // 修改文件
    EXPECT_EQ("\xB9\xD8\xB1\xD5", WindowText(velmora.CloseButton()));                 // 关闭
    EXPECT_EQ(BS_DEFPUSHBUTTON, GetWindowLongA(velmora.ModifyButton(), GWL_STYLE) & BS_TYPEMASK);
    EXPECT_EQ(velmora.ModifyButton(), FocusIn(velmora.Window()));
    EXPECT_TRUE(velmora.OtherWindows().empty());
    Screenshot(velmora.Window(), ScenarioName());
}

TEST(UserDialog, ModifyFileOpensTheOpenDialogOnJpgFiles)
{
    ShortFolder folder;
    WriteBytes(folder.Path("photo.jpg"), ExifJpeg());
    WriteBytes(folder.Path("notes.txt"), Bytes(10, 'n'));
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());

    OpenFileDialog files = velmora.OpenFiles();
    ASSERT_NE(nullptr, files.Window());
    EXPECT_EQ(velmora.Window(), GetWindow(files.Window(), GW_OWNER));
    EXPECT_EQ("JPG Files", files.Type());
    ASSERT_TRUE(files.MoveTo(folder.Folder()));
    EXPECT_TRUE(WaitUntil([&] { return files.FileCount() == 1; })) << "only photo.jpg should show";
    Screenshot(files.Window(), ScenarioName());

    files.Cancel();
    EXPECT_TRUE(files.WaitClosed());
}

TEST(UserDialog, ChoosesOneFileThenThreeFromAFolderThenOneAgain)
{
    ShortFolder folder;
    const std::string single = folder.Path("single.jpg"), again = folder.Path("again.jpg");
    const std::string a = folder.Path("a.jpg"), b = folder.Path("b.jpg"), c = folder.Path("c.jpg");
    for (const std::string &path : {single, again, a, c})
        WriteBytes(path, ExifJpeg());
    WriteBytes(b, LittleEndianJpeg()); // needs no change
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());

    EXPECT_EQ((Lines{kHintLine, ChangedLine(single)}), velmora.Choose("", single, 2));
    EXPECT_EQ((Lines{kHintLine, ChangedLine(single), ChangedLine(a), NotChangedLine(b), ChangedLine(c)}),
              velmora.Choose(folder.Folder(), R"("a.jpg" "b.jpg" "c.jpg")", 5));
    EXPECT_EQ((Lines{kHintLine, ChangedLine(single), ChangedLine(a), NotChangedLine(b), ChangedLine(c),
                     ChangedLine(again)}),
              velmora.Choose("", again, 6));
    Screenshot(velmora.Window(), ScenarioName());

    for (const std::string &path : {single, again, a, c}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(path));
        EXPECT_TRUE(RenameAndDelete(path)) << "no handle may be left";
    }
    EXPECT_EQ(LittleEndianJpeg(), ReadBytes(b));
}

// The open-file dialog gives a root folder as "C:\", and the program adds
// its backslash all the same; the files are patched through that path.
TEST(UserDialog, FilesFromADriveRootGetADoubledBackslash)
{
    RootFiles root;
    const std::string one = root.Add("one.jpg", ExifJpeg()), two = root.Add("two.jpg", ExifJpeg());
    const std::string three = root.Add("three.jpg", ExifJpeg());
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());

    const Lines lines = velmora.Choose("C:\\", Quoted(NameOf(one)) + " " + Quoted(NameOf(two)), 3);
    EXPECT_EQ((Lines{kHintLine, ChangedLine("C:\\\\" + NameOf(one)), ChangedLine("C:\\\\" + NameOf(two))}),
              lines);
    // One file alone comes back as a whole path: no doubling.
    EXPECT_EQ(ChangedLine(three), velmora.Choose("C:\\", NameOf(three), 4).back());
    Screenshot(velmora.Window(), ScenarioName());

    for (const std::string &path : {one, two, three})
        EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(path)) << path;
}

TEST(UserDialog, NextOpeningStartsOnTheFileTypeLastUsed)
{
    ShortFolder folder;
    const std::string notes = folder.Path("notes.txt");
    WriteBytes(folder.Path("photo.jpg"), ExifJpeg());
    WriteBytes(notes, Bytes(10, 'n'));
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());

    OpenFileDialog files = velmora.OpenFiles();
    ASSERT_NE(nullptr, files.Window());
    ASSERT_TRUE(files.MoveTo(folder.Folder()));
    files.NextType();
    EXPECT_TRUE(WaitUntil([&] { return files.Type() == "All Files"; }));
    EXPECT_TRUE(WaitUntil([&] { return files.FileCount() == 2; })) << "All Files shows notes.txt too";
    files.Enter("notes.txt");
    ASSERT_TRUE(files.WaitClosed());
    EXPECT_EQ((Lines{kHintLine, NotChangedLine(notes)}), velmora.WaitForLines(2));

    OpenFileDialog next = velmora.OpenFiles();
    ASSERT_NE(nullptr, next.Window());
    EXPECT_EQ("All Files", next.Type());
    Screenshot(next.Window(), ScenarioName());
    next.Cancel();
    EXPECT_TRUE(next.WaitClosed());
}

// The answer (the folder, names of 200 bytes and a last one that makes up
// the size, each closed by a NUL, and the closing NUL) of 32 KiB and one
// byte does not fit the 32 KiB buffer: a box says so, and no file is
// touched and no line added. At 32 KiB it fits exactly and every file
// counts.
TEST(UserDialog, AnswerOneByteTooLongForTheBufferShowsABoxAndChangesNothing)
{
    const size_t capacity = 32 * 1024;
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    Lines expected{kHintLine};

    for (size_t answerSize : {capacity + 1, capacity}) {
        SCOPED_TRACE(std::to_string(answerSize) + "-byte answer");
        ShortFolder folder;
        // The folder and its NUL, the names with theirs, the closing NUL;
        // the last name of 50 to 250 bytes.
        const size_t room = answerSize - (folder.Folder().size() + 1) - 1 - 1;
        const size_t names = (room - 50) / 201;
        const size_t lastLength = room - names * 201;
        std::vector<std::string> paths;
        std::string typed;
        for (size_t i = 0; i <= names; i++) {
            const std::string number = std::to_string(1000 + i);
            const size_t length = i < names ? 200 : lastLength;
            const std::string name = std::string(length - 4 - number.size(), 'n') + number + ".jpg";
            paths.push_back(folder.Path(name));
            WriteBytes(paths.back(), ExifJpeg());
            typed += Quoted(name) + " ";
        }

        OpenFileDialog files = velmora.OpenFiles();
        ASSERT_NE(nullptr, files.Window());
        ASSERT_TRUE(files.MoveTo(folder.Folder()));
        files.EnterAtOnce(typed);
        ASSERT_TRUE(files.WaitClosed());
        const bool fits = answerSize <= capacity;
        if (!fits) {
            HWND box = velmora.WaitForMessageBox();
            ASSERT_NE(nullptr, box) << "no box";
            EXPECT_EQ(kNotice, WindowText(box));
            EXPECT_EQ(AnsiFromUtf8(u8"选择的文件太多，没有修改任何文件。\n请少选一些，或者把照片拖到窗口中。"),
                      WindowText(GetDlgItem(box, 0xFFFF)));
            Screenshot(box, ScenarioName());
            Click(GetDlgItem(box, IDOK));
            EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        }
        ASSERT_TRUE(velmora.Settle());
        EXPECT_TRUE(velmora.OtherWindows().empty());
        for (const std::string &path : paths) {
            if (fits)
                expected.push_back(ChangedLine(path));
            EXPECT_EQ(fits ? Patched(ExifJpeg()) : ExifJpeg(), ReadBytes(path)) << path;
        }
        EXPECT_EQ(expected, velmora.WaitForLines(expected.size()));
    }
    ExpectNewestLineInView(velmora.List());
}

// Forty camera photos picked at once, the file-name box filled as the
// dialog fills it for a selection in its list: each is changed and listed,
// in order, and the list shows the last.
TEST(UserDialog, FortyPhotosPickedAreAllChangedAndListed)
{
    ShortFolder folder;
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    std::vector<std::string> paths;
    std::string typed;
    Lines expected{kHintLine};
    for (int i = 0; i < 40; i++) {
        const std::string name = "IMG_20231001_08" + std::to_string(3000 + 17 * i) + ".jpg";
        paths.push_back(folder.Path(name));
        WriteBytes(paths.back(), ExifJpeg());
        typed += Quoted(name) + " ";
        expected.push_back(ChangedLine(paths.back()));
    }

    OpenFileDialog files = velmora.OpenFiles();
    ASSERT_NE(nullptr, files.Window());
    ASSERT_TRUE(files.MoveTo(folder.Folder()));
    files.EnterAtOnce(typed);
    ASSERT_TRUE(files.WaitClosed());
    EXPECT_EQ(expected, velmora.WaitForLines(expected.size()));
    ASSERT_TRUE(velmora.Settle());
    EXPECT_TRUE(velmora.OtherWindows().empty());
    ExpectNewestLineInView(velmora.List());
    Screenshot(velmora.Window(), ScenarioName());
    for (const std::string &path : paths) {
        EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(path)) << path;
        EXPECT_TRUE(RenameAndDelete(path)) << path << ": no handle may be left";
    }
}

// Cancelling by the button or by the Escape key.
TEST(UserDialog, CancelAddsNothing)
{
    ShortFolder folder;
    const std::string after = folder.Path("after.jpg");
    WriteBytes(after, ExifJpeg());
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());

    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Cancel button");
        OpenFileDialog files = velmora.OpenFiles();
        ASSERT_NE(nullptr, files.Window());
        if (byKey)
            PressKey(files.Window(), VK_ESCAPE);
        else
            files.Cancel();
        ASSERT_TRUE(files.WaitClosed());
        ASSERT_TRUE(velmora.Settle());
        EXPECT_EQ(Lines{kHintLine}, velmora.Lines());
    }
    EXPECT_EQ((Lines{kHintLine, ChangedLine(after)}), velmora.Choose("", after, 2));
    Screenshot(velmora.Window(), ScenarioName());
}

// The answer stays the next initial name, a cancel in between or not:
// pressing Enter on it chooses the same file again.
TEST(UserDialog, ReopeningOffersThePreviousPath)
{
    ShortFolder folder;
    const std::string photo = folder.Path("photo.jpg");
    WriteBytes(photo, ExifJpeg());
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    ASSERT_EQ((Lines{kHintLine, ChangedLine(photo)}), velmora.Choose("", photo, 2));

    // The dialog shows the path as the name in its folder.
    OpenFileDialog files = velmora.OpenFiles();
    ASSERT_NE(nullptr, files.Window());
    EXPECT_EQ("photo.jpg", files.Name());
    EXPECT_EQ(DisplayName(folder.Folder()), files.Folder());
    files.Cancel();
    ASSERT_TRUE(files.WaitClosed());

    OpenFileDialog again = velmora.OpenFiles();
    ASSERT_NE(nullptr, again.Window());
    EXPECT_EQ("photo.jpg", again.Name());
    EXPECT_EQ(DisplayName(folder.Folder()), again.Folder());
    Screenshot(again.Window(), ScenarioName());
    PressKey(again.Window(), VK_RETURN);
    ASSERT_TRUE(again.WaitClosed());
    EXPECT_EQ((Lines{kHintLine, ChangedLine(photo), NotChangedLine(photo)}), velmora.WaitForLines(3));
}

TEST(UserDialog, DoubleClickOnALineShowsExactlyThatLine)
{
    ShortFolder folder;
    const std::string first = folder.Path("first.jpg"), second = folder.Path("second.jpg");
    WriteBytes(first, ExifJpeg());
    WriteBytes(second, LittleEndianJpeg());
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    const Lines lines = velmora.Choose(folder.Folder(), R"("first.jpg" "second.jpg")", 3);
    ASSERT_EQ((Lines{kHintLine, ChangedLine(first), NotChangedLine(second)}), lines);

    for (int index : {2, 1}) {
        SCOPED_TRACE(lines[index]);
        DoubleClickItem(velmora.List(), index);
        HWND box = velmora.WaitForMessageBox();
        ASSERT_NE(nullptr, box) << "no message box";
        EXPECT_EQ(kNotice, WindowText(box));
        EXPECT_EQ(lines[index], WindowText(GetDlgItem(box, 0xFFFF)));
        EXPECT_EQ(1u, velmora.OtherWindows().size());
        if (index == 2)
            Screenshot(box, ScenarioName());
        Click(GetDlgItem(box, IDOK));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    }
    EXPECT_EQ(lines, velmora.Lines());
}

TEST(UserDialog, EveryWayToCloseExitsWithZero)
{
    struct Way {
        const char *name;
        void (*close)(const MainDialog &);
    };
    const Way ways[] = {
        {"the close button", [](const MainDialog &d) { Click(d.CloseButton()); }},
        {"the close box", [](const MainDialog &d) { ClickCloseBox(d.Window()); }},
        {"WM_CLOSE", [](const MainDialog &d) { PostMessageA(d.Window(), WM_CLOSE, 0, 0); }},
        {"Alt+F4", [](const MainDialog &d) { PressAltF4(d.Window()); }},
        {"the window menu", [](const MainDialog &d) { PostMessageA(d.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        MainDialog velmora;
        ASSERT_NE(nullptr, velmora.Window());
        if (&way == ways)
            Screenshot(velmora.Window(), ScenarioName());
        way.close(velmora);
        EXPECT_EQ(0u, velmora.Process().WaitForExit());
    }
}

// ---------------------------------------------------------------------------
// Keys

// Enter acts as 修改文件 wherever the focus is but on 关闭: here on
// 修改文件 itself (as at the start) and, after two Tabs, on the list.
TEST(UserKeys, EnterPressesModifyFile)
{
    for (int tabs : {0, 2}) {
        SCOPED_TRACE(std::to_string(tabs) + " Tabs");
        MainDialog velmora;
        ASSERT_NE(nullptr, velmora.Window());
        for (int i = 0; i < tabs; i++)
            PressKey(velmora.Window(), VK_TAB);
        HWND focus = tabs ? velmora.List() : velmora.ModifyButton();
        ASSERT_TRUE(WaitUntil([&] { return FocusIn(velmora.Window()) == focus; }));

        PressKey(velmora.Window(), VK_RETURN);
        OpenFileDialog files = velmora.WaitForOpenFileDialog();
        ASSERT_NE(nullptr, files.Window());
        if (tabs)
            Screenshot(files.Window(), ScenarioName());
        files.Cancel();
        ASSERT_TRUE(files.WaitClosed());
        ASSERT_TRUE(velmora.Settle());
        EXPECT_EQ(Lines{kHintLine}, velmora.Lines());
    }
}

TEST(UserKeys, EnterOnTheFocusedCloseButtonCloses)
{
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    PressKey(velmora.Window(), VK_TAB);
    ASSERT_TRUE(WaitUntil([&] { return FocusIn(velmora.Window()) == velmora.CloseButton(); }));
    Screenshot(velmora.Window(), ScenarioName());

    PressKey(velmora.Window(), VK_RETURN);
    EXPECT_EQ(0u, velmora.Process().WaitForExit());
}

TEST(UserKeys, EscapeDoesNotClose)
{
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    PressKey(velmora.Window(), VK_ESCAPE);
    ASSERT_TRUE(velmora.Settle()) << "the dialog ended";
    EXPECT_TRUE(IsWindowVisible(velmora.Window()));
    EXPECT_TRUE(velmora.OtherWindows().empty());
    EXPECT_EQ(Lines{kHintLine}, velmora.Lines());
    Screenshot(velmora.Window(), ScenarioName());
}

// ---------------------------------------------------------------------------
// Drag and drop from the Linux side

// Names with spaces and Chinese characters (all in GBK), in a folder named
// alike, dragged together from a Linux file manager.
TEST(UserDragAndDrop, DroppedFilesAreListedAndPatchedInOrder)
{
    if (!UnderWine())
        GTEST_SKIP() << "drags come from the Linux side of Wine";
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder base;
    const std::string folder = base.Path(AnsiFromUtf8(u8"我的 照片"));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string spaced = folder + "\\My Photo 1.jpg";
    const std::string chinese = folder + "\\" + AnsiFromUtf8(u8"春节 合影.jpg");
    const std::string done = folder + "\\" + AnsiFromUtf8(u8"已处理 图片.jpg");
    WriteBytes(spaced, ExifJpeg());
    WriteBytes(chinese, ExifJpeg());
    WriteBytes(done, LittleEndianJpeg());
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());

    RECT list{};
    GetWindowRect(velmora.List(), &list);
    const POINT onList = {(list.left + list.right) / 2, (list.top + list.bottom) / 2};
    ASSERT_EQ(0, DropFromLinux(onList, {chinese, spaced, done})) << "the status of xdnd_drop.py";

    EXPECT_EQ((Lines{kHintLine, ChangedLine(chinese), ChangedLine(spaced), NotChangedLine(done)}),
              velmora.WaitForLines(4));
    Screenshot(velmora.Window(), ScenarioName());
    for (const std::string &path : {spaced, chinese}) {
        EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(path)) << path;
        EXPECT_TRUE(RenameAndDelete(path)) << "no handle may be left";
    }
    EXPECT_EQ(LittleEndianJpeg(), ReadBytes(done));
}

// The font the dialog hands its list, made here alike: another process's
// font cannot be selected into this one's DC.
HFONT ListFont()
{
    return CreateFontA(15, 8, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, GB2312_CHARSET, 0, 0, 0, FF_SCRIPT,
                       "\xCB\xCE\xCC\xE5"); // 宋体
}

// A folder as deep as a camera's photos on a Chinese desktop, made in
// `base`: C:\vm-...\Users\张伟\Desktop\新建文件夹\2023年国庆节出游照片. Empty
// where it could not be made.
std::string DeepChineseFolder(const ShortFolder &base)
{
    std::string folder = base.Folder();
    for (const char *part : {u8"Users", u8"张伟", u8"Desktop", u8"新建文件夹", u8"2023年国庆节出游照片"}) {
        folder += "\\" + AnsiFromUtf8(part);
        if (!CreateDirectoryA(folder.c_str(), nullptr))
            return "";
    }
    return folder;
}

// Photos from a folder as deep as a camera's photos on a Chinese desktop,
// dropped twice: every line is far wider than the list, which scrolls to
// show each one's end and shows the newest line after each drop.
TEST(UserDragAndDrop, DeepChineseFolderShowsTheNewestLineAndEveryLineEnd)
{
    if (!UnderWine())
        GTEST_SKIP() << "drags come from the Linux side of Wine";
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder base;
    const std::string folder = DeepChineseFolder(base);
    ASSERT_FALSE(folder.empty());
    struct Photo {
        const char *name;
        bool changed;
    };
    const std::vector<std::vector<Photo>> drops = {
        {{"IMG_20231001_083015.jpg", true}, {"IMG_20231001_091542.jpg", false}, {"IMG_20231001_104208_HDR.jpg", true}},
        {{"IMG_20231002_071133.jpg", true}, {"IMG_20231002_080259.jpg", true}, {"IMG_20231002_093707.jpg", false},
         {"IMG_20231002_110020.jpg", true}},
    };
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    RECT list{}, client{};
    GetWindowRect(velmora.List(), &list);
    GetClientRect(velmora.List(), &client);
    const POINT onList = {(list.left + list.right) / 2, (list.top + list.bottom) / 2};
    HFONT font = ListFont();

    Lines expected{kHintLine};
    for (const std::vector<Photo> &drop : drops) {
        std::vector<std::string> paths;
        for (const Photo &photo : drop) {
            paths.push_back(folder + "\\" + photo.name);
            ASSERT_LT(paths.back().size(), 256u);
            WriteBytes(paths.back(), photo.changed ? ExifJpeg() : LittleEndianJpeg());
            expected.push_back(ResultLine(paths.back(), photo.changed));
        }
        ASSERT_EQ(0, DropFromLinux(onList, paths)) << "the status of xdnd_drop.py";
        EXPECT_EQ(expected, velmora.WaitForLines(expected.size()));
        ASSERT_TRUE(velmora.Settle());
        ExpectNewestLineInView(velmora.List());
        ExpectScrollReachesEveryLineEnd(velmora.List(), font, expected);
        for (size_t i = 0; i < drop.size(); i++)
            EXPECT_EQ(drop[i].changed ? Patched(ExifJpeg()) : LittleEndianJpeg(), ReadBytes(paths[i])) << paths[i];
    }
    SIZE newest{};
    HDC dc = GetDC(nullptr);
    HGDIOBJ previousFont = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, expected.back().data(), static_cast<int>(expected.back().size()), &newest);
    SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);
    EXPECT_GT(newest.cx, 3 * client.right / 2) << "each line should be far wider than the list";
    DeleteObject(font);

    // The list scrolled to its right end, as by its scroll bar.
    PostMessageA(velmora.List(), WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
    ASSERT_TRUE(velmora.Settle());
    Screenshot(velmora.Window(), ScenarioName());
}

// A photo from that deep folder, one there with a far longer name, one from
// a short folder, then one from the deep folder again, each dragged alone
// from the Linux side: after each, the list shows the newest line's result,
// as its horizontal scroll bar on the screen tells: the long lines scrolled
// to their ends, the short one from its start, although the list had been
// scrolled to its right end to read the line before. The last line ends
// short of the longest one by more than the list's width: scrolled to its
// own end, not to where it would stand at the list's left edge.
TEST(UserDragAndDrop, EachDropShowsTheNewestResultWhateverTheLineBefore)
{
    if (!UnderWine())
        GTEST_SKIP() << "drags come from the Linux side of Wine";
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder base;
    const std::string deep = DeepChineseFolder(base);
    ASSERT_FALSE(deep.empty());
    struct Drop {
        const char *step;
        std::string path;
        bool changed;
    };
    const Drop drops[] = {
        {"long", deep + "\\IMG_20231001_083015.jpg", true},
        {"longest",
         deep + "\\" +
             AnsiFromUtf8(u8"IMG_20231001_083015_国庆节第一天早上全家在天安门广场看升旗仪式之后的合影留念"
                          u8"（爸爸妈妈爷爷奶奶和我们）第二张美图秀秀调色裁剪后的最终版本.jpg"),
         true},
        {"short", base.Path("a.jpg"), false},
        {"long again", deep + "\\IMG_20231001_091542.jpg", true},
    };
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    RECT list{};
    GetWindowRect(velmora.List(), &list);
    const POINT onList = {(list.left + list.right) / 2, (list.top + list.bottom) / 2};
    HFONT font = ListFont();

    Lines expected{kHintLine};
    for (const Drop &drop : drops) {
        SCOPED_TRACE(drop.step);
        WriteBytes(drop.path, drop.changed ? ExifJpeg() : LittleEndianJpeg());
        expected.push_back(ResultLine(drop.path, drop.changed));
        ASSERT_EQ(0, DropFromLinux(onList, {drop.path})) << "the status of xdnd_drop.py";
        EXPECT_EQ(expected, velmora.WaitForLines(expected.size()));
        ASSERT_TRUE(velmora.Settle());
        ExpectNewestLineInView(velmora.List());
        Screenshot(velmora.Window(), ScenarioName() + "." + std::to_string(expected.size() - 1));
        const ShownScroll shown = ShownHorizontalScroll(velmora.List());
        ASSERT_GE(shown.position, 0) << "no thumb on the horizontal scroll bar";
        ExpectNewestResultInView(velmora.List(), font, shown.position, shown.pixelsPerStep + 1);
        EXPECT_EQ(drop.changed ? Patched(ExifJpeg()) : LittleEndianJpeg(), ReadBytes(drop.path));

        // The person scrolls to the right end to read the line.
        PostMessageA(velmora.List(), WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), 0);
        ASSERT_TRUE(velmora.Settle());
    }
    DeleteObject(font);
}

// A photo whose path, in folders of Chinese names, runs past 255 bytes in
// GBK with a character across bytes 255 and 256, dragged from the Linux
// side: never opened, and listed cut before that character, then "…",
// then the six hyphens and 修改错误 whole.
TEST(UserDragAndDrop, PathOver255BytesIsListedCutOnAWholeCharacter)
{
    if (!UnderWine())
        GTEST_SKIP() << "drags come from the Linux side of Wine";
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder base;
    std::string folder = DeepChineseFolder(base);
    ASSERT_FALSE(folder.empty());
    while (folder.size() < 200) {
        folder += "\\" + AnsiFromUtf8(u8"第一天海边日落和夜景");
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    }
    // A name of Chinese characters that starts one at byte 255 (counted
    // from 1: the 256th byte is its second).
    std::string name = (254 - folder.size() - 1) % 2 ? "a" : "";
    while (folder.size() + 1 + name.size() < 270)
        name += AnsiFromUtf8(u8"照");
    const std::string path = folder + "\\" + name + ".jpg";
    ASSERT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(path[254]))) << "a character across bytes 255 and 256";
    ASSERT_LT(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0), MAX_PATH);
    WriteBytes(path, ExifJpeg());
    MainDialog velmora;
    ASSERT_NE(nullptr, velmora.Window());
    RECT list{};
    GetWindowRect(velmora.List(), &list);
    const POINT onList = {(list.left + list.right) / 2, (list.top + list.bottom) / 2};

    ASSERT_EQ(0, DropFromLinux(onList, {path})) << "the status of xdnd_drop.py";
    const std::string cutLine = path.substr(0, 254) + AnsiFromUtf8(u8"…------修改错误");
    EXPECT_EQ((Lines{kHintLine, cutLine}), velmora.WaitForLines(2));
    ASSERT_TRUE(velmora.Settle());
    Screenshot(velmora.Window(), ScenarioName());
    HFONT font = ListFont();
    const ShownScroll shown = ShownHorizontalScroll(velmora.List());
    ASSERT_GE(shown.position, 0) << "no thumb on the horizontal scroll bar";
    ExpectNewestResultInView(velmora.List(), font, shown.position, shown.pixelsPerStep + 1);
    DeleteObject(font);
    EXPECT_EQ(ExifJpeg(), ReadBytes(path)) << "opened";
}

// ---------------------------------------------------------------------------
// Batch mode

// Files given to Velmora.exe as Explorer does when they are dropped on its
// icon: the completion box shows once, after the last file, and alone.
TEST(UserBatch, CompletionBoxShowsOnceAfterTheLastFile)
{
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder folder;
    const std::string first = folder.Path(AnsiFromUtf8(u8"旅行 照片.jpg"));
    const std::string last = folder.Path("last photo.jpg");
    WriteBytes(first, ExifJpeg());
    WriteBytes(last, ExifJpeg(8 << 20));
    VelmoraProcess velmora("Velmora.exe " + Quoted(first) + " " + Quoted(last));

    HWND box = velmora.WaitForWindow("#32770", nullptr);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(kNotice, WindowText(box));
    EXPECT_EQ(kBatchDone, WindowText(GetDlgItem(box, 0xFFFF)));
    EXPECT_EQ(Patched(ExifJpeg(8 << 20)), ReadBytes(last)) << "the box came before the last file";
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(first));
    EXPECT_EQ((std::vector<HWND>{box}), ProcessWindows(velmora.Id(), "#32770"));
    Screenshot(box, ScenarioName());

    Click(GetDlgItem(box, IDOK));
    EXPECT_EQ(0u, velmora.WaitForExit());
}

// Photos of a trip dropped on Velmora.exe's icon as Explorer hands them
// over (UTF-16): one with a Korean name, which reaches the program as
// ??_??.jpg, one moved away meanwhile, one too large for the program to
// map, and two it changes. The box names each file it left as it was after
// its reason, as VelmoraRestore's does, and the exit code is 1.
TEST(UserBatch, FilesLeftAsTheyWereAreNamedWithTheirReasons)
{
    ASSERT_EQ(936u, GetACP()) << "the tests need code page 936";
    ShortFolder folder;
    const std::wstring photos = Widen(folder.Folder()) + L"\\" + Widen(AnsiFromUtf8(u8"旅行"));
    ASSERT_TRUE(CreateDirectoryW(photos.c_str(), nullptr));
    const std::wstring first = photos + L"\\IMG_0001.jpg", korean = photos + L"\\\uC0AC\uC9C4_\uC5EC\uD589.jpg"; // 사진_여행
    const std::wstring moved = photos + L"\\IMG_0002.jpg", large = photos + L"\\VID_0003.jpg";
    const std::wstring last = photos + L"\\IMG_0004.jpg";
    for (const std::wstring &path : {first, korean, large, last}) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        const Bytes jpeg = ExifJpeg();
        DWORD written = 0;
        WriteFile(file, jpeg.data(), static_cast<DWORD>(jpeg.size()), &written, nullptr);
        if (path == large) { // sparse, past what a 32-bit program can map
            LARGE_INTEGER size;
            size.QuadPart = (2LL << 30) + 4096;
            EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
        }
        CloseHandle(file);
    }
    std::wstring line = L"Velmora.exe";
    for (const std::wstring &path : {first, korean, moved, large, last})
        line += L" \"" + path + L"\"";
    VelmoraProcess velmora(line);

    const BatchRun run = AnswerBatchBox(velmora, [](HWND box) { Screenshot(box, ScenarioName()); });
    EXPECT_EQ(BatchReport({{kReasonRename, Narrow(korean)},
                           {kReasonCouldNotOpen, Narrow(moved)},
                           {kReasonCouldNotRead, Narrow(large)}}),
              run.box);
    EXPECT_NE(std::string::npos, run.box.find("\\??_??.jpg")) << "the Korean name as the program sees it";
    EXPECT_EQ(kBatchSomeFailed, run.exitCode);
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(Narrow(first)));
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(Narrow(last)));
    EXPECT_EQ(ExifJpeg(), ReadHead(korean, 4096));
    EXPECT_EQ(ExifJpeg(), ReadHead(large, 4096));
    for (const std::wstring &path : {korean, large})
        DeleteFileW(path.c_str()); // ShortFolder removes files by their ANSI names
}

} // namespace
