// The main dialog in process: MainDialogProc on the real "MyDialog"
// template (the resource script is linked into this program), shown on the
// display, its messages pumped here. Files are real, drops are real HDROP
// memory, message boxes are really shown, then found among the windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/app_state.h"
#include "common/resource_ids.h"
#include "dialog/main_dialog.h"
#include "test_support.h"

using namespace velmora_test;

namespace {

// 照片 and 宋体 in code page 936.
const char kPhotoName[] = "\xD5\xD5\xC6\xAC.jpg";
const char kSongTi[] = "\xCB\xCE\xCC\xE5";

// The line of a path that did not fit: its first bytes, "…", not changed.
std::string CutLine(const std::string &kept)
{
    return ResultLine(kept + "\xA1\xAD", false);
}

const COLORREF kBand = RGB(0xF5, 0xF5, 0xF5);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGrey = RGB(0x80, 0x80, 0x80);

// Runs this thread's messages for `ms` milliseconds (at least one round),
// the dialog's keys going through IsDialogMessage as in a dialog's loop.
void Pump(HWND dialog, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (GetTickCount() - start >= ms)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// A path of exactly `bytes` bytes in `folder`: a name of repeated `unit`
// (one or two bytes), topped up with '_', then ".jpg".
std::string PathOfLength(const std::string &folder, size_t bytes, const std::string &unit)
{
    const size_t room = bytes - folder.size() - 1 - 4;
    std::string name;
    while (name.size() + unit.size() <= room)
        name += unit;
    name.append(room - name.size(), '_');
    return folder + "\\" + name + ".jpg";
}

// What the screen shows of the dialog's client area, pixel by pixel.
class ClientCapture {
public:
    // Captures again while `ready` is false, for up to two seconds: the
    // display can lag behind the window's own drawing.
    template <typename Ready>
    ClientCapture(HWND window, Ready ready)
    {
        const DWORD start = GetTickCount();
        for (Take(window); !ready(*this) && GetTickCount() - start < 2000; Take(window))
            Pump(window, 50);
    }

    COLORREF At(int x, int y) const { return image_.At(x, y); }

    // Pixels of exactly `color` in the rows [top, bottom) from x = left on.
    int Count(COLORREF color, int left, int top, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom && y < image_.height; y++)
            for (int x = left; x < image_.width; x++)
                n += At(x, y) == color;
        return n;
    }

private:
    void Take(HWND window)
    {
        RECT client;
        GetClientRect(window, &client);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
        image_ = CaptureScreen(client);
    }

    ScreenImage image_;
};

// Message boxes shown while a message is being handled: a thread timer,
// which the box's own modal loop dispatches, records each window of this
// thread's dialog class other than the main dialog, then closes it with OK.
struct ShownBox {
    HWND owner;
    std::string caption;
    std::string text;
};

struct BoxWatch {
    HWND dialog = nullptr;
    std::vector<HWND> handled;
    std::vector<ShownBox> boxes;
};

BoxWatch *activeWatch = nullptr;

BOOL CALLBACK RecordBox(HWND window, LPARAM)
{
    BoxWatch &watch = *activeWatch;
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (window == watch.dialog || strcmp(cls, "#32770") || !IsWindowVisible(window))
        return TRUE;
    for (HWND seen : watch.handled)
        if (seen == window)
            return TRUE;
    watch.handled.push_back(window);
    char caption[64] = "", text[1024] = "";
    GetWindowTextA(window, caption, sizeof caption);
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    watch.boxes.push_back({GetWindow(window, GW_OWNER), caption, text});
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

void CALLBACK LookForBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), RecordBox, 0);
}

// Sends `message` to the dialog with the box watch running; returns the
// boxes it showed meanwhile.
std::vector<ShownBox> SendWatchingBoxes(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    BoxWatch watch;
    watch.dialog = dialog;
    activeWatch = &watch;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, LookForBoxes);
    SendMessageA(dialog, message, wParam, lParam);
    KillTimer(nullptr, timer);
    activeWatch = nullptr;
    return watch.boxes;
}

std::vector<std::string> ListLines(HWND list)
{
    std::vector<std::string> lines;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        std::string line(SendMessageA(list, LB_GETTEXTLEN, i, 0) + 1, '\0');
        line.resize(SendMessageA(list, LB_GETTEXT, i, (LPARAM)&line[0]));
        lines.push_back(line);
    }
    return lines;
}

// Drops the files on the dialog; the dialog owns the memory afterwards and
// must release it.
void DropOn(HWND dialog, const std::vector<std::string> &paths)
{
    std::vector<std::wstring> widePaths;
    for (const std::string &path : paths)
        widePaths.push_back(Widen(path));
    HDROP drop = MakeDrop(widePaths);
    SendMessageA(dialog, WM_DROPFILES, (WPARAM)drop, 0);
    EXPECT_EQ(UINT(GMEM_INVALID_HANDLE), GlobalFlags(drop)) << "the drop was not released";
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(936u, GetACP()) << "the texts are code-page-936 bytes";
        AppState.hInstance = GetModuleHandleA(nullptr);
        dialog_ = CreateDialogParamA(AppState.hInstance, "MyDialog", nullptr, MainDialogProc, 0);
        ASSERT_NE(nullptr, dialog_);
        list_ = GetDlgItem(dialog_, IDC_RESULTS);
        ASSERT_NE(nullptr, list_);
        SetForegroundWindow(dialog_);
        Pump(dialog_, 50);
    }

    void TearDown() override
    {
        if (dialog_)
            DestroyWindow(dialog_);
        Pump(nullptr, 0);
    }

    std::vector<std::string> Lines() const { return ListLines(list_); }
    void Drop(const std::vector<std::string> &paths) { DropOn(dialog_, paths); }

    // Makes the dialog paint everything now and lets the display catch up.
    void Repaint()
    {
        RedrawWindow(dialog_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(dialog_, 100);
    }

    TempFolder folder_;
    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
};

TEST_F(DialogTest, StartsWithTheHintLineAloneAndAcceptsDrops)
{
    EXPECT_EQ(std::vector<std::string>{kHintLine}, Lines());
    EXPECT_TRUE(GetWindowLongA(dialog_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

// Three files in one drop, in an order a sorted list would change: one line
// each in drop order, only the matching JPEG rewritten. The Chinese name
// comes through the drop's UTF-16 as the same GBK bytes.
TEST_F(DialogTest, DropPatchesEachFileInOrderWithOneLineEach)
{
    struct DropCase {
        std::string path;
        bool exists;
        Bytes content;
        bool changed;
        Bytes after;
    };
    const DropCase cases[] = {
        {folder_.Path(kPhotoName), true, ExifJpeg(), true, Patched(ExifJpeg())},
        {folder_.Path("little.jpg"), true, LittleEndianJpeg(), false, LittleEndianJpeg()},
        {folder_.Path("missing.jpg"), false, {}, false, {}},
    };
    std::vector<std::string> paths, expected = {kHintLine};
    for (const DropCase &c : cases) {
        if (c.exists)
            WriteBytes(c.path, c.content);
        paths.push_back(c.path);
        expected.push_back(ResultLine(c.path, c.changed));
    }

    Drop(paths);

    EXPECT_EQ(expected, Lines());
    for (const DropCase &c : cases) {
        SCOPED_TRACE(c.path);
        if (c.exists) {
            EXPECT_EQ(c.after, ReadBytes(c.path));
            EXPECT_TRUE(RenameAndDelete(c.path)) << "a handle still holds the file";
        } else {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(c.path.c_str()));
        }
    }
}

// What a system that counts a dropped path in characters would answer when
// asked for its length without a buffer; Wine answers the ANSI bytes.
void *realDragQueryFileA;
UINT WINAPI DragQueryFileCountingCharacters(HDROP drop, UINT index, char *buffer, UINT size)
{
    if (!buffer && index != 0xFFFFFFFF)
        return DragQueryFileW(drop, index, nullptr, 0);
    return reinterpret_cast<UINT(WINAPI *)(HDROP, UINT, char *, UINT)>(realDragQueryFileA)(drop, index, buffer, size);
}

// 255 bytes is the longest path the dialog takes. A longer one is never
// opened, even when its first 255 bytes name a JPEG that would match: that
// one stays as it was, and the line shows the cut path, marked with "…", as
// not changed. The limit counts GBK bytes: a Chinese path of fewer than 256
// characters can be too long as well, whatever the drop says the path's
// length is. Where byte 255 starts a character, the path is cut before it:
// its first byte alone would run into the mark.
TEST_F(DialogTest, DroppedPathOver255BytesIsNotOpened)
{
    struct LongCase {
        std::string cutTarget; // the path cut on a whole character, a matching JPEG
        std::string dropped;   // the same, continued
    };
    const std::string ascii = PathOfLength(folder_.Folder(), 255, "a");
    // Their names in a folder of its own keep within the 255 bytes that
    // a Linux file name holds: a Chinese character takes 3 of them in UTF-8.
    const std::string photos = folder_.Path("\xB9\xFA\xC7\xEC\xBD\xDA\xD5\xD5\xC6\xAC"); // 国庆节照片
    ASSERT_TRUE(CreateDirectoryA(photos.c_str(), nullptr));
    const std::string chinese = PathOfLength(photos, 255, "\xD5\xD5"); // 照...
    const std::string split = PathOfLength(photos, 254, "\xD5\xD5");
    const LongCase cases[] = {
        {ascii, ascii + "x"},
        {chinese, chinese + "\xC6\xAC"}, // 片
        {split, split + "\xD5\xD5\xC6\xAC"}, // 照 across byte 255, 片
    };
    const std::string fitting = PathOfLength(folder_.Folder(), 255, "b");
    ASSERT_LT(MultiByteToWideChar(CP_ACP, 0, cases[1].dropped.c_str(), -1, nullptr, 0), 256)
        << "the Chinese path has fewer than 256 characters";

    std::vector<std::string> dropped, lineOfEach;
    for (const LongCase &c : cases) {
        dropped.push_back(c.dropped);
        lineOfEach.push_back(CutLine(c.cutTarget));
    }
    ASSERT_EQ(255u, fitting.size());
    dropped.push_back(fitting);
    lineOfEach.push_back(ResultLine(fitting, true));

    std::vector<std::string> expected = {kHintLine};
    for (bool countingCharacters : {false, true}) {
        SCOPED_TRACE(countingCharacters ? "length answered in characters" : "length answered as Wine does");
        for (const LongCase &c : cases)
            WriteBytes(c.cutTarget, ExifJpeg());
        WriteBytes(fitting, ExifJpeg());
        {
            ImportReplacement hook("DragQueryFileA", countingCharacters
                                       ? reinterpret_cast<void *>(DragQueryFileCountingCharacters)
                                       : reinterpret_cast<void *>(DragQueryFileA));
            realDragQueryFileA = hook.Original();
            Drop(dropped);
        }
        expected.insert(expected.end(), lineOfEach.begin(), lineOfEach.end());

        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(expected, lines);
        EXPECT_EQ(271u, lines[lines.size() - lineOfEach.size()].size()) << "the longest line there is";
        for (const LongCase &c : cases)
            EXPECT_EQ(ExifJpeg(), ReadBytes(c.cutTarget)) << c.cutTarget;
        EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(fitting));
    }
}

// A double-click shows the selected line whole in a box owned by the
// dialog; with nothing selected there is no box.
TEST_F(DialogTest, DoubleClickShowsTheSelectedLineInABox)
{
    const std::string longest = PathOfLength(folder_.Folder(), 255, "c");
    WriteBytes(longest, LittleEndianJpeg());
    Drop({longest});
    ASSERT_EQ(2u, Lines().size());

    struct ClickCase {
        int selection;
        const char *expectedText; // none: no box
    };
    const std::string longestLine = ResultLine(longest, false);
    ASSERT_EQ(269u, longestLine.size());
    const ClickCase cases[] = {
        {0, kHintLine},
        {1, longestLine.c_str()},
        {-1, nullptr},
    };
    for (const ClickCase &c : cases) {
        SCOPED_TRACE(c.selection);
        SendMessageA(list_, LB_SETCURSEL, c.selection, 0);
        ASSERT_EQ(c.selection, SendMessageA(list_, LB_GETCURSEL, 0, 0));
        const std::vector<ShownBox> boxes =
            SendWatchingBoxes(dialog_, WM_COMMAND, MAKEWPARAM(IDC_RESULTS, LBN_DBLCLK), (LPARAM)list_);
        if (!c.expectedText) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(dialog_, boxes[0].owner);
        EXPECT_EQ(kNotice, boxes[0].caption);
        EXPECT_EQ(c.expectedText, boxes[0].text);
    }
    EXPECT_TRUE(IsWindowVisible(dialog_));
}

// Escape, sent as IDCANCEL or pressed as a key that the dialog's loop turns
// into IDCANCEL, leaves the dialog as it is.
HWND hookedDialog = nullptr;
int cancelsSeen = 0;

LRESULT CALLBACK WatchCancel(int code, WPARAM wParam, LPARAM lParam)
{
    const auto *call = reinterpret_cast<const CWPSTRUCT *>(lParam);
    if (code == HC_ACTION && call->hwnd == hookedDialog && call->message == WM_COMMAND &&
        LOWORD(call->wParam) == IDCANCEL)
        cancelsSeen++;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogTest, EscapeLeavesTheDialogOpen)
{
    WriteBytes(folder_.Path("a.jpg"), ExifJpeg());
    Drop({folder_.Path("a.jpg")});
    const std::vector<std::string> before = Lines();

    hookedDialog = dialog_;
    cancelsSeen = 0;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchCancel, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);

    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Pump(dialog_, 50);
    EXPECT_EQ(1, cancelsSeen);
    EXPECT_TRUE(IsWindowVisible(dialog_));

    SetFocus(list_);
    PostMessageA(dialog_, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    PostMessageA(dialog_, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    Pump(dialog_, 200);
    EXPECT_EQ(2, cancelsSeen) << "the key did not reach the dialog as IDCANCEL";
    UnhookWindowsHookEx(hook);

    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_TRUE(IsWindowVisible(dialog_));
    EXPECT_EQ(before, Lines());
}

// The real modal run: the window's close message and the close button each
// end it with 0. A timer inside the dialog's own loop does the closing; if
// the dialog ignored it, the timer ends the run with kNotEnded instead.
const INT_PTR kNotEnded = 77;

struct ModalRun {
    void (*close)(HWND dialog);
    HWND dialog = nullptr;
    int ticksShown = 0;
    bool visibleWhenClosed = false;
};

ModalRun *activeRun = nullptr;

BOOL CALLBACK FindMainDialog(HWND window, LPARAM)
{
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (!strcmp(cls, "#32770") && GetDlgItem(window, IDC_RESULTS)) {
        activeRun->dialog = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK DriveModalRun(HWND, UINT, UINT_PTR, DWORD)
{
    ModalRun &run = *activeRun;
    if (!run.dialog)
        EnumThreadWindows(GetCurrentThreadId(), FindMainDialog, 0);
    if (!run.dialog)
        return;
    run.ticksShown++;
    if (run.ticksShown == 5) {
        run.visibleWhenClosed = IsWindowVisible(run.dialog);
        run.close(run.dialog);
    }
    if (run.ticksShown == 250)
        EndDialog(run.dialog, kNotEnded);
}

TEST(DialogModalRun, CloseMessageAndCloseButtonEndItWithZero)
{
    struct CloseCase {
        const char *name;
        void (*close)(HWND dialog);
    };
    const CloseCase cases[] = {
        {"WM_CLOSE", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }},
        {"close button clicked",
         [](HWND d) {
             HWND button = GetDlgItem(d, IDC_CLOSE);
             PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), (LPARAM)button);
         }},
        {"close button pressed", [](HWND d) { PostMessageA(GetDlgItem(d, IDC_CLOSE), BM_CLICK, 0, 0); }},
    };
    AppState.hInstance = GetModuleHandleA(nullptr);
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        ModalRun run;
        run.close = c.close;
        activeRun = &run;
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, DriveModalRun);
        const INT_PTR result =
            DialogBoxParamA(AppState.hInstance, "MyDialog", nullptr, MainDialogProc, 0);
        KillTimer(nullptr, timer);
        activeRun = nullptr;

        EXPECT_TRUE(run.visibleWhenClosed) << "the dialog was not shown";
        EXPECT_EQ(0, result);
        EXPECT_FALSE(IsWindow(run.dialog));
    }
}

// This Wine's dialog face is 0xF5F5F5 itself, so for the paint test the
// dialog's background is erased in another colour: what is 0xF5F5F5 then
// comes from the program's text cells alone.
const COLORREF kMarker = RGB(0xC0, 0xD0, 0xE0);
WNDPROC dialogProcBeforeMarker = nullptr;

LRESULT CALLBACK EraseWithMarker(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(kMarker);
        FillRect((HDC)wParam, &client, brush);
        DeleteObject(brush);
        return 1;
    }
    return CallWindowProcA(dialogProcBeforeMarker, window, message, wParam, lParam);
}

// The band between the list and the buttons: the headline in black with
// its cell's top left at (30,118), the credit line in grey at (78,136),
// each on 0xF5F5F5.
TEST_F(DialogTest, PaintsBothLinesOnTheirBand)
{
    dialogProcBeforeMarker =
        (WNDPROC)SetWindowLongPtrA(dialog_, GWLP_WNDPROC, (LONG_PTR)EraseWithMarker);
    Repaint();
    const ClientCapture screen(dialog_, [](const ClientCapture &shown) {
        return shown.At(30, 118) == kBand && shown.At(78, 136) == kBand;
    });
    SetWindowLongPtrA(dialog_, GWLP_WNDPROC, (LONG_PTR)dialogProcBeforeMarker);

    struct Corner {
        int x, y;
        COLORREF expected;
    };
    const Corner corners[] = {
        {30, 118, kBand}, {29, 118, kMarker}, {30, 117, kMarker},
        {78, 136, kBand}, {77, 136, kMarker}, {78, 135, kMarker},
    };
    for (const Corner &c : corners)
        EXPECT_EQ(c.expected, screen.At(c.x, c.y)) << "at " << c.x << "," << c.y;

    const int headlineTop = 118, creditTop = 136, lineHeight = 15;
    EXPECT_GT(screen.Count(kBlack, 30, headlineTop, headlineTop + lineHeight), 50);
    EXPECT_GT(screen.Count(kGrey, 78, creditTop, creditTop + lineHeight), 20);
    EXPECT_EQ(0, screen.Count(kBlack, 78, creditTop, creditTop + lineHeight))
        << "the credit line is grey, not black";
}

TEST_F(DialogTest, HasTheIconAFixedFrameAndSitsInTheMiddle)
{
    const HICON icon = (HICON)SendMessageA(dialog_, WM_GETICON, ICON_BIG, 0);
    EXPECT_NE(nullptr, icon);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP)), icon);

    const LONG style = GetWindowLongA(dialog_, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);

    // No edge or corner of the frame offers resizing.
    RECT frame;
    GetWindowRect(dialog_, &frame);
    const POINT edges[] = {
        {frame.left, (frame.top + frame.bottom) / 2},      {frame.right - 1, (frame.top + frame.bottom) / 2},
        {(frame.left + frame.right) / 2, frame.bottom - 1}, {frame.left, frame.bottom - 1},
        {frame.right - 1, frame.bottom - 1},
    };
    for (const POINT &p : edges) {
        const LRESULT hit = SendMessageA(dialog_, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        EXPECT_TRUE(hit < HTLEFT || hit > HTBOTTOMRIGHT) << p.x << "," << p.y << " hit " << hit;
    }

    MONITORINFO monitor{sizeof monitor};
    GetMonitorInfoA(MonitorFromWindow(dialog_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT &work = monitor.rcWork;
    EXPECT_NEAR((work.left + work.right) / 2.0, (frame.left + frame.right) / 2.0, 2.0);
    EXPECT_NEAR((work.top + work.bottom) / 2.0, (frame.top + frame.bottom) / 2.0, 2.0);
}

// The font is made once and shared by the list and both buttons; a hundred
// repaints leave them all on that same, still valid font.
TEST_F(DialogTest, RepaintingKeepsOneFont)
{
    const HWND controls[] = {list_, GetDlgItem(dialog_, IDC_MODIFY), GetDlgItem(dialog_, IDC_CLOSE)};
    Repaint();
    const HFONT font = (HFONT)SendMessageA(list_, WM_GETFONT, 0, 0);
    ASSERT_NE(nullptr, font);
    LOGFONTA description{};
    ASSERT_TRUE(GetObjectA(font, sizeof description, &description));
    EXPECT_STREQ(kSongTi, description.lfFaceName);
    EXPECT_EQ(15, description.lfHeight);

    for (int i = 0; i < 100; i++) {
        InvalidateRect(dialog_, nullptr, TRUE);
        UpdateWindow(dialog_);
    }
    Pump(dialog_, 50);

    for (HWND control : controls)
        EXPECT_EQ(font, (HFONT)SendMessageA(control, WM_GETFONT, 0, 0));
    EXPECT_EQ(DWORD(OBJ_FONT), GetObjectType(font));
}

// A picture of the dialog with a few result lines, to look at. The names
// are dropped relative to the current folder, so that each line fits the
// list and shows its result.
TEST_F(DialogTest, ScreenshotWithResultLines)
{
    WriteBytes(folder_.Path(kPhotoName), ExifJpeg());
    WriteBytes(folder_.Path("little.jpg"), LittleEndianJpeg());
    char previousFolder[MAX_PATH];
    GetCurrentDirectoryA(sizeof previousFolder, previousFolder);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.Folder().c_str()));
    Drop({kPhotoName, "little.jpg", "missing.jpg"});
    SetCurrentDirectoryA(previousFolder);

    const std::vector<std::string> expected = {kHintLine, ResultLine(kPhotoName, true),
                                               ResultLine("little.jpg", false), ResultLine("missing.jpg", false)};
    EXPECT_EQ(expected, Lines());
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(folder_.Path(kPhotoName)));
    Repaint();

    const std::string png = SaveScreenshot(dialog_, "dialog");
    const Bytes saved = ReadBytes(png);
    ASSERT_GT(saved.size(), 8u) << png;
    EXPECT_EQ(Bytes({0x89, 'P', 'N', 'G'}), Bytes(saved.begin(), saved.begin() + 4));
}

// Where the list is scrolled sideways, asked of its scroll bar.
LONG HorizontalPosition(HWND list)
{
    SCROLLINFO info{sizeof info, SIF_POS};
    EXPECT_TRUE(GetScrollInfo(list, SB_HORZ, &info));
    return info.nPos;
}

// How wide `line` is in `font` (nullptr: the system font).
LONG WidthIn(HFONT font, const std::string &line)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size);
    if (font)
        SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// Lines added before the first paint hands the list its font (the hint line,
// and here a drop) show in the system font, and the list scrolls as far as
// their ends in it; from the first paint on they show in the list's own
// font, and the scroll range follows, down too: a small r is a pixel
// narrower in the list's font than in the system font, so the long line of
// them ends further left than before, and the shorter Chinese line (a
// Chinese character is wider in the list's font) stays within it. Each
// time, the list is scrolled sideways to the newest line's result, in the
// font it shows then; a short line after long ones shows from its start,
// and a long one not the widest exactly to its end.
TEST(DialogListFont, ScrollRangeFollowsTheFontTheListDrawsWith)
{
    ASSERT_EQ(936u, GetACP()) << "the texts are code-page-936 bytes";
    TempFolder folder;
    const std::string wide = PathOfLength(folder.Folder(), 200, "r");
    const std::string chinese = PathOfLength(folder.Folder(), 120, "\xD5\xD5"); // 照...
    WriteBytes(wide, ExifJpeg());
    AppState.hInstance = GetModuleHandleA(nullptr);
    HWND dialog = CreateDialogParamA(AppState.hInstance, "MyDialog", nullptr, MainDialogProc, 0);
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, IDC_RESULTS);
    ASSERT_EQ(nullptr, (HFONT)SendMessageA(list, WM_GETFONT, 0, 0)) << "the list has its font before the first paint";

    {
        SCOPED_TRACE("before the first paint");
        ExpectScrollReachesEveryLineEnd(list, nullptr, {kHintLine});
        DropOn(dialog, {chinese, wide});
        ExpectScrollReachesEveryLineEnd(list, nullptr, ListLines(list));
        ExpectNewestLineInView(list);
        ExpectNewestResultInView(list, nullptr, HorizontalPosition(list));
    }
    ASSERT_EQ(3u, ListLines(list).size());
    UpdateWindow(dialog);
    Pump(dialog, 50);
    const HFONT font = (HFONT)SendMessageA(list, WM_GETFONT, 0, 0);
    ASSERT_NE(nullptr, font) << "the first paint did not hand the list its font";
    const std::string wideLine = ResultLine(wide, true);
    ASSERT_LT(WidthIn(font, wideLine), WidthIn(nullptr, wideLine)) << "the range would not have to come down";
    ASSERT_LT(WidthIn(font, ResultLine(chinese, false)), WidthIn(font, wideLine));
    {
        SCOPED_TRACE("in the list's own font");
        ExpectScrollReachesEveryLineEnd(list, font, ListLines(list));
        ExpectNewestLineInView(list);
        ExpectNewestResultInView(list, font, HorizontalPosition(list));
        for (const std::string &path : {wide, std::string("a.jpg"), wide}) {
            SCOPED_TRACE(path);
            DropOn(dialog, {path});
            ExpectScrollReachesEveryLineEnd(list, font, ListLines(list));
            ExpectNewestLineInView(list);
            ExpectNewestResultInView(list, font, HorizontalPosition(list));
        }
        // The Chinese line, wider than the list but not the widest, scrolled
        // to no further than its end: as far from the list's right edge as
        // the widest line's end is from the scroll range's.
        const std::string chineseLine = ResultLine(chinese, false);
        const LONG endRoom =
            static_cast<LONG>(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0)) - WidthIn(font, wideLine);
        RECT client{};
        GetClientRect(list, &client);
        ASSERT_GT(WidthIn(font, chineseLine) + endRoom, client.right);
        DropOn(dialog, {chinese});
        EXPECT_EQ(WidthIn(font, chineseLine) + endRoom - client.right, HorizontalPosition(list));
    }
    EXPECT_EQ((std::vector<std::string>{kHintLine, ResultLine(chinese, false), ResultLine(wide, true),
                                        ResultLine(wide, false), ResultLine("a.jpg", false),
                                        ResultLine(wide, false), ResultLine(chinese, false)}),
              ListLines(list));
    DestroyWindow(dialog);
    Pump(nullptr, 0);
}

// A stand-in for the open-file dialog: what it answers, and the initial
// name it was offered on each call.
struct OpenFileAnswer {
    BOOL result;
    DWORD error; // what CommDlgExtendedError reports afterwards
    std::string buffer;
};
OpenFileAnswer standInAnswer;
std::vector<std::string> offeredNames;

BOOL WINAPI AnswerInsteadOfTheDialog(OPENFILENAMEA *record)
{
    offeredNames.push_back(std::string(record->lpstrFile, strnlen(record->lpstrFile, record->nMaxFile)));
    EXPECT_LE(standInAnswer.buffer.size(), record->nMaxFile);
    memcpy(record->lpstrFile, standInAnswer.buffer.data(), standInAnswer.buffer.size());
    return standInAnswer.result;
}

DWORD WINAPI ErrorOfTheStandIn()
{
    return standInAnswer.error;
}

class ChosenFilesTest : public DialogTest {
protected:
    // Clicks 修改文件 with `answer` standing in for the dialog's; returns
    // the boxes shown.
    std::vector<ShownBox> Choose(const OpenFileAnswer &answer)
    {
        standInAnswer = answer;
        ImportReplacement dialog("GetOpenFileNameA", reinterpret_cast<void *>(AnswerInsteadOfTheDialog));
        ImportReplacement error("CommDlgExtendedError", reinterpret_cast<void *>(ErrorOfTheStandIn));
        HWND button = GetDlgItem(dialog_, IDC_MODIFY);
        return SendWatchingBoxes(dialog_, WM_COMMAND, MAKEWPARAM(IDC_MODIFY, BN_CLICKED), (LPARAM)button);
    }
};

// An answer that did not fit the buffer, whether the dialog says so or
// hands it back filled to its last byte, shows one box owned by the dialog
// and changes nothing: no file, no line, and what did not fit is not the
// next initial name. A cancel shows no box and keeps that name; another
// failure, such as an invalid name, shows none and offers no name.
TEST_F(ChosenFilesTest, AnswerThatDidNotFitShowsABoxAndChangesNothing)
{
    const std::string chosen = folder_.Path("chosen.jpg"), named = folder_.Path("named.jpg");
    WriteBytes(chosen, ExifJpeg());
    WriteBytes(named, ExifJpeg());
    const size_t capacity = sizeof AppState.selectionBuffer;
    std::string filled = folder_.Folder() + '\0';
    while (filled.size() < capacity)
        filled += std::string("named.jpg") + '\0';
    filled.resize(capacity);
    const std::string needed = {'\x10', '\x80'}; // the size the answer needs, as the dialog puts it

    struct AnswerCase {
        const char *name;
        OpenFileAnswer answer;
        bool box;
        std::vector<std::string> lines; // the lines it adds
        std::string nextOffered;
    };
    const AnswerCase cases[] = {
        {"one file chosen", {TRUE, 0, chosen + '\0' + '\0'}, false, {ResultLine(chosen, true)}, chosen},
        {"cancelled", {FALSE, 0, ""}, false, {}, chosen},
        {"reported too long", {FALSE, FNERR_BUFFERTOOSMALL, needed}, true, {}, ""},
        {"one file chosen again", {TRUE, 0, chosen + '\0' + '\0'}, false, {ResultLine(chosen, false)}, chosen},
        {"an invalid file name", {FALSE, FNERR_INVALIDFILENAME, std::string("a<b.jpg", 8)}, false, {}, ""},
        {"filled to the last byte", {TRUE, 0, filled}, true, {}, ""},
    };
    const std::string tooMany = "\xD1\xA1\xD4\xF1\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0\xA3\xAC\xC3\xBB\xD3\xD0"
                                "\xD0\xDE\xB8\xC4\xC8\xCE\xBA\xCE\xCE\xC4\xBC\xFE\xA1\xA3\n"
                                "\xC7\xEB\xC9\xD9\xD1\xA1\xD2\xBB\xD0\xA9\xA3\xAC\xBB\xF2\xD5\xDF\xB0\xD1"
                                "\xD5\xD5\xC6\xAC\xCD\xCF\xB5\xBD\xB4\xB0\xBF\xDA\xD6\xD0\xA1\xA3";
    std::vector<std::string> expected = {kHintLine};
    offeredNames.clear();
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ShownBox> boxes = Choose(c.answer);
        if (c.box) {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(dialog_, boxes[0].owner);
            EXPECT_EQ(kNotice, boxes[0].caption);
            EXPECT_EQ(tooMany, boxes[0].text);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(expected, Lines());
        Choose({FALSE, 0, ""});
        EXPECT_EQ(c.nextOffered, offeredNames.back()) << "the next initial name";
    }
    EXPECT_EQ(ExifJpeg(), ReadBytes(named));
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(chosen));
}

// The answer holds whole paths of 259 bytes and more; pathBuffer holds 255
// and its NUL. A chosen path that does not fit, alone, joined from its
// folder and name, or behind a folder that fills pathBuffer by itself, is
// listed cut and not changed, never opened, even where its first 255 bytes
// name a JPEG that would match, and marked with "…". The others of the
// same choice are patched.
TEST_F(ChosenFilesTest, ChosenPathTooLongForThePathBufferIsNotOpened)
{
    const std::string cutAlone = PathOfLength(folder_.Folder(), 255, "a");
    const std::string cutJoined = PathOfLength(folder_.Folder(), 255, "b");
    const std::string fits = folder_.Path("fits.jpg");
    for (const std::string &path : {cutAlone, cutJoined, fits})
        WriteBytes(path, ExifJpeg());
    const std::string joinedName = cutJoined.substr(folder_.Folder().size() + 1) + "x";

    struct LongCase {
        const char *name;
        std::string answer;
        std::vector<std::string> lines;
    };
    const LongCase cases[] = {
        {"one whole path", cutAlone + "x" + '\0' + '\0', {CutLine(cutAlone)}},
        {"folder and names",
         folder_.Folder() + '\0' + joinedName + '\0' + "fits.jpg" + '\0' + '\0',
         {CutLine(cutJoined), ResultLine(fits, true)}},
        {"a folder of 255 bytes", cutAlone + '\0' + "fits.jpg" + '\0' + '\0', {CutLine(cutAlone)}},
    };
    std::vector<std::string> expected = {kHintLine};
    for (const LongCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Choose({TRUE, 0, c.answer}).empty());
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(expected, Lines());
    }
    for (const std::string &path : {cutAlone, cutJoined})
        EXPECT_EQ(ExifJpeg(), ReadBytes(path)) << path;
    EXPECT_EQ(Patched(ExifJpeg()), ReadBytes(fits));
}

} // namespace
