// What the Wine-run tests share: real files in a folder of their own, JPEG
// fixtures, and finding the windows of a real Velmora.exe process.
#ifndef VELMORA_TEST_SUPPORT_H
#define VELMORA_TEST_SUPPORT_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora_test {

using Bytes = std::vector<uint8_t>;

// GBK spellings of the program's texts, written out so that the tests do
// not take them from the code under test.
extern const char kChangedSuffix[];    // ---修改成功
extern const char kNotChangedSuffix[]; // ---修改错误
extern const char kBatchDone[];        // 已修改完成
extern const char kNotice[];           // 提示
extern const char kHintLine[];         // ----将图片拖至界面中，或点“修改文件”按钮----

// A JPEG of `size` bytes with an Exif segment whose big-endian TIFF header
// starts at offset 12, and the same file as the rule leaves it.
Bytes ExifJpeg(size_t size = 4096);
Bytes Patched(Bytes jpeg, size_t offset = 12);
// A JPEG whose header is little-endian already: nothing to do.
Bytes LittleEndianJpeg(size_t size = 4096);

// A result line as the dialog shows it: the path, "---", and the result's
// own suffix, which starts with "---" too.
std::string ResultLine(const std::string &path, bool changed);

// The result list as a person must see it: its newest line wholly inside
// the list (LB_GETTOPINDEX and LB_GETITEMRECT answer across processes too).
void ExpectNewestLineInView(HWND list);
// Its horizontal scroll range reaches the end of each of `lines` drawn in
// `font` (the system font, which a list without a font of its own draws
// with, when NULL), with a few pixels to spare and no more than
// kListExtentSlack pixels beyond the widest line.
const LONG kListExtentSlack = 8;
void ExpectScrollReachesEveryLineEnd(HWND list, HFONT font, const std::vector<std::string> &lines);

// Expects the newest line's result (its last four characters) to show in
// the list scrolled sideways to `position`, give or take `slack` pixels,
// the line drawn in `font` (the system font when NULL): within the list's
// visible width, a line that fits shown from its start.
void ExpectNewestResultInView(HWND list, HFONT font, LONG position, LONG slack = 0);

// Where a list is scrolled sideways as its horizontal scroll bar shows it on
// the screen: the thumb's place along the track, scaled to the scroll range
// (LB_GETHORIZONTALEXTENT less the visible width), for a list of another
// process, whose scroll information cannot be asked for. `pixelsPerStep`
// is how far the list moves for one pixel of the thumb; `position` is -1
// when no thumb shows.
struct ShownScroll {
    LONG position = -1;
    LONG pixelsPerStep = 0;
};
ShownScroll ShownHorizontalScroll(HWND list);

// Removes a folder with everything in it.
void RemoveTree(const std::string &folder);

// A path or name in double quotes, as a command line or the open-file
// dialog's name box takes one with spaces.
std::string Quoted(const std::string &text);

// The Linux path Wine uses for a Windows one; empty off Wine.
std::string UnixPath(const std::string &path);

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const std::string &name) const;
    const std::string &Folder() const { return folder_; }

private:
    std::string folder_;
};

void WriteBytes(const std::string &path, const Bytes &bytes);
Bytes ReadBytes(const std::string &path);
// At most the first `most` bytes, read without keeping the file from others.
Bytes ReadHead(const std::wstring &path, size_t most);
ULONGLONG LastWriteTime(const std::string &path);
ULONGLONG LastWriteTime(const std::wstring &path);
// True when the file can be renamed and deleted, so no handle holds it.
bool RenameAndDelete(const std::string &path);

// The programs built beside the tests.
extern const char kVelmora[];        // Velmora.exe
extern const char kVelmoraRestore[]; // VelmoraRestore.exe

// A program from the same build folder as the running test program.
std::string ProgramPath(const std::string &program = kVelmora);

// A running Velmora.exe, or another program of the build, started with
// exactly `commandLine`.
class VelmoraProcess {
public:
    explicit VelmoraProcess(const std::string &commandLine, const std::string &program = kVelmora);
    // For command lines with characters beyond the ANSI code page.
    explicit VelmoraProcess(const std::wstring &commandLine, const std::string &program = kVelmora);
    ~VelmoraProcess();
    // A visible top-level window of this process with the class (and, when
    // given, the caption), polled until `timeoutMs` passes; NULL if none.
    HWND WaitForWindow(const char *className, const char *caption, DWORD timeoutMs = 15000) const;
    // The exit code, or STILL_ACTIVE when it did not end in time.
    DWORD WaitForExit(DWORD timeoutMs = 15000) const;
    DWORD Id() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_{};
};

std::string WindowText(HWND window);

// A message box as it showed: its caption and text.
struct BoxSeen {
    bool shown = false;
    std::string caption, text;
};
// Waits for the one message box of `process`, reads it, presses OK and
// waits for the process to end: `exitCode` gets its code, or STILL_ACTIVE.
BoxSeen AnswerBox(const VelmoraProcess &process, DWORD &exitCode, DWORD timeoutMs = 15000);
// Expects the message box to show each line of its text as one line: it
// broke none of them itself, as it does a line too wide for it. Measured
// in the message font, every line is within the programs' width, and a
// line that goes on in the next (opened by `indent`) does so only where
// the next piece of its path would not have fitted.
void ExpectEveryLineShowsWhole(HWND box, const std::string &indent);
// A box's text with every path whole again: the lines that a long path
// goes on in, each opened by `indent`, joined back.
std::string JoinedPaths(const std::string &text, const std::string &indent);

// The reasons batch mode gives before each file it names.
extern const char kReasonCouldNotOpen[]; // 无法打开
extern const char kReasonCouldNotRead[]; // 无法读取: too large to map
extern const char kReasonPathTooLong[];  // 路径太长
extern const char kReasonRename[];       // 需要改名: the name holds '?'
// A file batch mode names: the reason, and the path as the program saw it
// (a path cut short with "…" after it).
struct FailedFile {
    std::string reason, path;
};
// Batch mode's box as Velmora.exe shows it: "已修改完成" alone, or with the
// files it left as they were named one a line after their count, each
// after its reason and a gap; where its list had room for only the first
// `named` of them, a last line counts the rest.
std::string BatchReport(const std::vector<FailedFile> &failed = {}, size_t named = SIZE_MAX);
// What batch mode's box showed, long paths joined, and the exit code.
struct BatchRun {
    std::string box;
    DWORD exitCode = STILL_ACTIVE;
};
// Waits for the running Velmora.exe's box, expects it to be captioned
// "提示", to show every line whole, with OK as its one button, and to be
// the only window the process ever shows, runs `whileBoxShows` on it, reads it, presses OK and waits
// for the exit.
BatchRun AnswerBatchBox(const VelmoraProcess &velmora, const std::function<void(HWND)> &whileBoxShows = {},
                        DWORD timeoutMs = 15000);
// The exit codes: every file handled, or some could not be opened or written.
constexpr DWORD kBatchHandled = 0, kBatchSomeFailed = 1;

// Dropped files as Explorer hands them over: one moveable block with a
// DROPFILES header and UTF-16 paths, each NUL-closed, then one more NUL.
// Whoever handles the drop frees it (DragFinish).
HDROP MakeDrop(const std::vector<std::wstring> &paths);

// Between the ANSI code page's bytes and UTF-16; characters the code page
// lacks become its default character, as in any ANSI program.
std::wstring Widen(const std::string &ansi);
std::string Narrow(const std::wstring &wide);
// Every visible top-level window of the process with the class.
std::vector<HWND> ProcessWindows(DWORD processId, const char *className);

// What the screen shows in `area` (screen coordinates): pixels row by row
// from the top, each 0x00RRGGBB.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    COLORREF At(int x, int y) const
    {
        const uint32_t rgb = pixels[static_cast<size_t>(y) * width + x];
        return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
};
ScreenImage CaptureScreen(const RECT &area);

// Saves what the screen shows of `window` (its whole frame) as a PNG in the
// build folder's screenshots/ and returns the file's path. Under Xvfb there
// is no window manager; the build's prefix has Wine draw the frames itself.
std::string SaveScreenshot(HWND window, const std::string &name);

// Points this program's import of a system function somewhere else, for
// as long as the object lives: the program's code calls through that
// import, so a test can stand in for the system's answer.
class ImportReplacement {
public:
    ImportReplacement(const char *function, void *replacement);
    ~ImportReplacement();
    void *Original() const { return original_; }

private:
    void *Swap(void *value);
    void **slot_ = nullptr;
    void *original_ = nullptr;
};

// Has Wine report another Windows version (its names: "win95", "nt40",
// "win98", "win2k", ...) to every program of that file name started while
// the object lives. Elsewhere it changes nothing.
class ReportedWindowsVersion {
public:
    ReportedWindowsVersion(const std::string &program, const char *version);
    ~ReportedWindowsVersion();

private:
    std::string key_;
};

} // namespace velmora_test

#endif
