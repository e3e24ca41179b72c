/*
 * Helpers for the Wine tests. They build test JPEG bytes and swap their TIFF header to
 * little-endian, write and read files, start Velmora's programs, and find, measure and answer
 * their message boxes. They also capture the screen into PNG files, redirect one of this test
 * program's imports, and set the Windows version Wine reports to a program. A test usually writes
 * bytes into a TempFolder, starts a VelmoraProcess, and hands it to AnswerBox or AnswerBatchBox.
 * Those wait for the dialog, check it, post OK and then wait for the exit code. ImportReplacement
 * and ReportedWindowsVersion change shared state (this module's import table, a registry key) in
 * their constructors and undo it in their destructors, so they must outlive whatever relies on
 * that change.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velmora_test {

const char kChangedSuffix[] = "---\xD0\xDE\xB8\xC4\xB3\xC9\xB9\xA6";
const char kNotChangedSuffix[] = "---\xD0\xDE\xB8\xC4\xB4\xED\xCE\xF3";
const char kBatchDone[] = "\xD2\xD1\xD0\xDE\xB8\xC4\xCD\xEA\xB3\xC9";
const char kNotice[] = "\xCC\xE1\xCA\xBE";
const char kHintLine[] = "----\xBD\xAB\xCD\xBC\xC6\xAC\xCD\xCF\xD6\xC1\xBD\xE7\xC3\xE6\xD6\xD0"
                         "\xA3\xAC\xBB\xF2\xB5\xE3\xA1\xB0\xD0\xDE\xB8\xC4\xCE\xC4\xBC\xFE\xA1\xB1"
                         "\xB0\xB4\xC5\xA5----";

// Bytes 20 and on cycle through 0x20..0x5F, so byte 30 of any result is 0x20 + 30 = 0x3E. The
// first 20 bytes are an APP1 Exif segment with a big-endian TIFF header at offset 12 whose first
// directory is at 8. A size under 20 makes the copy run past the buffer.
Bytes ExifJpeg(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>(0x20 + i % 0x40);
    const uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x40, 'E', 'x', 'i', 'f', 0x00, 0x00,
                             0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08};
    std::copy(std::begin(start), std::end(start), b.begin());
    return b;
}

// Writes a little-endian header that still points at a first directory at 8, so only the byte
// order differs. At offset 12 of ExifJpeg's bytes it replaces the big-endian header exactly. The
// offset plus 8 must not pass the end of the bytes.
Bytes Patched(Bytes jpeg, size_t offset)
{
    const uint8_t little[] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
    std::copy(std::begin(little), std::end(little), jpeg.begin() + offset);
    return jpeg;
}

Bytes LittleEndianJpeg(size_t size)
{
    // Called with one argument, so the offset is the default that Patched's declaration gives.
    return Patched(ExifJpeg(size));
}

std::string ResultLine(const std::string &path, bool changed)
{
    // Both suffixes already open with three dashes, so the line has six dashes between the path
    // and the result text.
    return path + "---" + (changed ? kChangedSuffix : kNotChangedSuffix);
}

void ExpectNewestLineInView(HWND list)
{
    // With an empty list this index is -1, LB_GETITEMRECT returns LB_ERR and the assertion stops
    // the check.
    const LRESULT newest = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
    RECT client{}, item{};
    GetClientRect(list, &client);
    ASSERT_NE(LB_ERR, SendMessageW(list, LB_GETITEMRECT, newest, reinterpret_cast<LPARAM>(&item)));
    EXPECT_LE(SendMessageW(list, LB_GETTOPINDEX, 0, 0), newest);
    EXPECT_GE(item.top, client.top) << "line " << newest << " is above the list's visible part";
    EXPECT_LE(item.bottom, client.bottom) << "line " << newest << " is below the list's visible part";
}

// Measures every line in the list's font and expects the list's horizontal extent to be strictly
// greater than the widest line, but no more than kListExtentSlack beyond it. With a widest line of
// 300 pixels the extent must fall in 301..300 + slack.
void ExpectScrollReachesEveryLineEnd(HWND list, HFONT font, const std::vector<std::string> &lines)
{
    // A screen DC starts with the system font, as a list's own DC does.
    HDC dc = GetDC(nullptr);
    // With no font the DC keeps its system font, which matches a list that was never sent one.
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    LONG widest = 0;
    for (const std::string &line : lines) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &size)) << line;
        widest = std::max(widest, size.cx);
    }
    if (font)
        SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);

    const LRESULT extent = SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0);
    EXPECT_GT(extent, widest) << "scrolled to its right end, the list cuts its widest line";
    EXPECT_LE(extent, widest + kListExtentSlack) << "the list scrolls on past its widest line";
}

// The line's last 8 bytes count as its result. It passes only if the horizontal scroll position
// has reached the result's start and the line's end lies within the client area, each within
// `slack`. Example: position 120, client width 400 and slack 4 need beforeResult.cx >= 116 and
// whole.cx <= 524. A line narrower than the client must show from its start.
void ExpectNewestResultInView(HWND list, HFONT font, LONG position, LONG slack)
{
    const LRESULT newest = SendMessageW(list, LB_GETCOUNT, 0, 0) - 1;
    // One extra character holds the terminator, then the string is cut to the length LB_GETTEXT
    // reports.
    std::wstring wide(SendMessageW(list, LB_GETTEXTLEN, newest, 0) + 1, L'\0');
    wide.resize(SendMessageW(list, LB_GETTEXT, newest, reinterpret_cast<LPARAM>(&wide[0])));
    const std::string line = Narrow(wide);
    // The result is taken as the last 8 bytes, so a shorter line has no text before it to measure.
    ASSERT_GT(line.size(), 8u) << line;
    HDC dc = GetDC(nullptr);
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    SIZE whole{}, beforeResult{};
    GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size()), &whole);
    GetTextExtentPoint32A(dc, line.data(), static_cast<int>(line.size() - 8), &beforeResult);
    if (font)
        SelectObject(dc, previousFont);
    ReleaseDC(nullptr, dc);
    RECT client{};
    GetClientRect(list, &client);

    SCOPED_TRACE(line);
    EXPECT_GE(beforeResult.cx, position - slack)
        << "the list, scrolled to " << position << ", has passed the result's start";
    EXPECT_LE(whole.cx, position + client.right + slack)
        << "the list, scrolled to " << position << ", shows " << client.right << " pixels: the line ends at "
        << whole.cx;
    if (whole.cx < client.right)
        EXPECT_LE(position, slack) << "a line that fits does not show from its start";
}

// Reads the middle row of pixels in the track between the arrows. The run of pixels that differ
// from the track colour is the thumb. Range is the extent minus the client width, and travel is
// the track width minus the thumb width. Example: extent 1000 and client 400 give range 600; a
// 300-pixel track with a 100-pixel thumb gives travel 200; a thumb starting at x=50 gives position
// 150 and 3 pixels per step (rounded up).
ShownScroll ShownHorizontalScroll(HWND list)
{
    // The bar lies right under the client area and as wide; the track runs
    // between its two arrow buttons, its thumb stands out from the track's
    // own colour.
    const COLORREF track = RGB(0xF5, 0xF5, 0xF5);
    RECT client{};
    GetClientRect(list, &client);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const RECT bar = {origin.x + arrow, origin.y + client.bottom, origin.x + client.right - arrow,
                      origin.y + client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    const ScreenImage image = CaptureScreen(bar);
    int first = -1, last = -1;
    for (int x = 0; x < image.width; x++) {
        if (image.At(x, image.height / 2) == track)
            continue;
        if (first < 0)
            first = x;
        last = x;
    }
    ShownScroll shown;
    const LONG range = static_cast<LONG>(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0)) - client.right;
    const int travel = image.width - (last - first + 1);
    // No thumb found, nothing to scroll, or a thumb filling the track: the default ShownScroll
    // comes back.
    if (first < 0 || range <= 0 || travel <= 0)
        return shown;
    shown.position = MulDiv(first, range, travel);
    shown.pixelsPerStep = (range + travel - 1) / travel;
    return shown;
}

// Deletes depth first. Failures are ignored, and the folder itself goes last, which works only
// once it is empty.
void RemoveTree(const std::string &folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string path = folder + "\\" + entry.cFileName;
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // Tests leave read-only files behind, and DeleteFileA refuses those, so the
                // attribute is reset first.
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            } else if (strcmp(entry.cFileName, ".") && strcmp(entry.cFileName, "..")) {
                RemoveTree(path);
            }
        } while (FindNextFileA(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// Looks the Wine export up at run time. Where kernel32 has no such function the result is an empty
// string.
std::string UnixPath(const std::string &path)
{
    using Convert = char *(CDECL *)(LPCWSTR);
    auto convert = reinterpret_cast<Convert>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert)
        return {};
    char *unix = convert(Widen(path).c_str());
    std::string result = unix ? unix : "";
    // The converted name is released on the process heap once it has been copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

TempFolder::TempFolder()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Of one length whatever the process id and the uptime: the paths in it
    // decide how the boxes lay out the lists that name them.
    char unique[18];
    // 8 hex digits, a dash, 8 hex digits and the terminator fill the 18 bytes exactly. Process
    // 0x1A4 at tick 0x5F3E2 gives "000001A4-0005F3E2".
    snprintf(unique, sizeof unique, "%08lX-%08lX", GetCurrentProcessId(), GetTickCount());
    std::string name = std::string("velmora-") + (test ? test->name() : "test") + "-" + unique;
    // Parameterized test names contain '/', which would open a subfolder that CreateDirectoryA
    // cannot create in one step.
    std::replace(name.begin(), name.end(), '/', '_');
    // GetTempPathA's result ends with a backslash, so the name follows it directly. A
    // CreateDirectoryA failure is not checked here.
    folder_ = std::string(temp) + name;
    CreateDirectoryA(folder_.c_str(), nullptr);
}

TempFolder::~TempFolder()
{
    // Takes the whole tree, read-only files included, so tests need not clean up after themselves.
    RemoveTree(folder_);
}

std::string TempFolder::Path(const std::string &name) const
{
    return folder_ + "\\" + name;
}

void WriteBytes(const std::string &path, const Bytes &bytes)
{
    // CREATE_ALWAYS truncates an existing file, so the file holds exactly `bytes` afterwards.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT in a void function returns at once, so nothing is written or closed after a
    // failed open.
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    DWORD written = 0;
    // Empty bytes skip WriteFile; zero written then matches the size of zero.
    if (!bytes.empty())
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(bytes.size(), written) << path;
}

Bytes ReadBytes(const std::string &path)
{
    // SIZE_MAX reads the whole file. A missing file reads as empty, the same as an empty one.
    return ReadHead(Widen(path), SIZE_MAX);
}

Bytes ReadHead(const std::wstring &path, size_t most)
{
    // Read and write sharing lets it read a file that another handle holds open, such as the
    // viewer handle in the restore tests.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    // Reads at most `most` bytes, so only the head of a sparse multi-gigabyte file is loaded. The
    // resize keeps only what ReadFile actually returned.
    Bytes bytes(std::min<ULONGLONG>(size.QuadPart, most));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

ULONGLONG LastWriteTime(const std::string &path)
{
    return LastWriteTime(Widen(path));
}

ULONGLONG LastWriteTime(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    // Joins the FILETIME halves into one 100-nanosecond count. A failed lookup leaves the data
    // zeroed and gives 0.
    return (ULONGLONG)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
}

bool RenameAndDelete(const std::string &path)
{
    const std::string moved = path + ".moved";
    // The delete runs only if the move worked. A file that cannot be moved stays under its own
    // name and the call returns false.
    return MoveFileA(path.c_str(), moved.c_str()) && DeleteFileA(moved.c_str());
}

const char kVelmora[] = "Velmora.exe";
const char kVelmoraRestore[] = "VelmoraRestore.exe";

std::string ProgramPath(const std::string &program)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self);
    // The program is looked for next to this test executable.
    return path.substr(0, path.find_last_of('\\') + 1) + program;
}

VelmoraProcess::VelmoraProcess(const std::string &commandLine, const std::string &programName)
{
    // The program name is passed separately, so the caller's command line decides what the child
    // sees as its arguments.
    std::string line = commandLine; // CreateProcessA may write into it
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    const std::string program = ProgramPath(programName);
    EXPECT_TRUE(CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info_))
        << "could not start " << program;
}

// The wide variant lets command lines carry characters that the ANSI code page cannot represent.
VelmoraProcess::VelmoraProcess(const std::wstring &commandLine, const std::string &programName)
{
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::string program = ProgramPath(programName);
    EXPECT_TRUE(CreateProcessW(Widen(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info_))
        << "could not start " << program;
}

VelmoraProcess::~VelmoraProcess()
{
    if (!info_.hProcess)
        return;
    // A process still running, for example after a test failed before answering its box, is ended
    // with exit code 1. Both handles are closed either way.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

namespace {

// Input for CollectWindow (a process id and a class name) and the windows it collects.
struct WindowSearch {
    DWORD processId;
    const char *className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    auto *search = reinterpret_cast<WindowSearch *>(param);
    DWORD owner = 0;
    char cls[64] = "";
    GetWindowThreadProcessId(window, &owner);
    GetClassNameA(window, cls, sizeof cls);
    // Keeps only top-level windows of the given process that are visible and whose class matches
    // exactly, case included. Returning TRUE lets the enumeration go on.
    if (owner == search->processId && IsWindowVisible(window) && !strcmp(cls, search->className))
        search->found.push_back(window);
    return TRUE;
}

// The buttons a box shows: a message box keeps those its style leaves out
// hidden.
BOOL CALLBACK CollectShownButton(HWND child, LPARAM param)
{
    char cls[16] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (IsWindowVisible(child) && !lstrcmpiA(cls, "Button"))
        reinterpret_cast<std::vector<HWND> *>(param)->push_back(child);
    return TRUE;
}

} // namespace

std::vector<HWND> ProcessWindows(DWORD processId, const char *className)
{
    WindowSearch search{processId, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND VelmoraProcess::WaitForWindow(const char *className, const char *caption, DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    // Looks before it waits, so even a timeout of 0 checks once. Each round waits up to 50 ms on
    // the process and gives up as soon as it has exited. The unsigned tick difference stays
    // correct when GetTickCount wraps around.
    do {
        for (HWND window : ProcessWindows(info_.dwProcessId, className))
            if (!caption || WindowText(window) == caption)
                return window;
        if (WaitForSingleObject(info_.hProcess, 50) == WAIT_OBJECT_0)
            return nullptr;
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

DWORD VelmoraProcess::WaitForExit(DWORD timeoutMs) const
{
    // A process that has not ended within the timeout reports STILL_ACTIVE.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

std::string WindowText(HWND window)
{
    // Room for every byte: a double-byte character counts as two.
    std::string text(2 * GetWindowTextLengthA(window) + 1, '\0');
    text.resize(GetWindowTextA(window, text.data(), static_cast<int>(text.size())));
    return text;
}

BoxSeen AnswerBox(const VelmoraProcess &process, DWORD &exitCode, DWORD timeoutMs)
{
    BoxSeen seen;
    exitCode = STILL_ACTIVE;
    // "#32770" is the dialog class that message boxes use, and 0xFFFF is the identifier of their
    // text control.
    HWND box = process.WaitForWindow("#32770", nullptr, timeoutMs);
    if (!box)
        return seen;
    seen = {true, WindowText(box), WindowText(GetDlgItem(box, 0xFFFF))};
    // Posted rather than sent, so this thread never blocks on the box's message loop. Each wait
    // gets its own `timeoutMs`, so the whole call can take up to twice that.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
    exitCode = process.WaitForExit(timeoutMs);
    return seen;
}

namespace {

// A line's width as a box draws it in `dc`.
LONG LineWidth(HDC dc, const std::string &line)
{
    RECT extent = {0, 0, 0, 0};
    // DT_CALCRECT only measures into the empty rectangle and draws nothing. DT_NOPREFIX keeps '&'
    // as a visible character, as a message box shows it.
    DrawTextA(dc, line.data(), static_cast<int>(line.size()), &extent,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    return extent.right;
}

// The piece of a path that starts `rest`: up to and with its first
// backslash that is a character of its own, or all of it.
std::string FirstPiece(const std::string &rest)
{
    for (size_t at = 0; at < rest.size(); at++) {
        // In code page 936 a trail byte can be 0x5C. Stepping over whole double-byte characters
        // keeps such a byte from being taken as a separator.
        if (rest[at] == '\\')
            return rest.substr(0, at + 1);
        if (IsDBCSLeadByte(static_cast<BYTE>(rest[at])))
            at++;
    }
    return rest;
}

// The bytes of the first character of `text`.
std::string FirstCharacter(const std::string &text)
{
    // One byte for a single-byte character, or a lone lead byte at the end, and two for a
    // double-byte one.
    return text.substr(0, IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text.size() > 1 ? 2 : 1);
}

} // namespace

void ExpectEveryLineShowsWhole(HWND box, const std::string &indent)
{
    // Message boxes give their text this control identifier.
    HWND text = GetDlgItem(box, 0xFFFF);
    ASSERT_NE(nullptr, text);
    const std::string shown = WindowText(text);
    std::vector<std::string> lines;
    // The last piece has no newline after it and is still pushed before the loop breaks. So "a\nb"
    // gives two lines, and "a\n" gives "a" and an empty line.
    for (size_t start = 0, end;; start = end + 1) {
        end = shown.find('\n', start);
        lines.push_back(shown.substr(start, end - start));
        if (end == std::string::npos)
            break;
    }

    // The box draws its text in the message font, one line under another.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0));
    HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICA measures;
    GetTextMetricsA(screen, &measures);

    // The programs keep each line within 40 average letters of that font,
    // and go on in a new line only where the next piece of a path (or, in
    // a name too wide for a line, its next character) would not fit.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent;
    GetTextExtentPoint32A(screen, letters.data(), static_cast<int>(letters.size()), &extent);
    // The width of 40 average letters. If the 52 letters measure 312 pixels the limit is 6 x 40 =
    // 240.
    const LONG widest = extent.cx * 40 / static_cast<LONG>(letters.size());
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_LE(LineWidth(screen, lines[i]), widest) << "too wide: " << lines[i];
        // Only continuation lines are checked further: a line after the first that starts with the
        // indent and holds more than the indent.
        if (i == 0 || lines[i].compare(0, indent.size(), indent) != 0 || lines[i].size() == indent.size())
            continue;
        if (lines[i - 1].empty()) {
            ADD_FAILURE() << "goes on after a blank line: " << lines[i];
            continue;
        }
        const std::string rest = lines[i].substr(indent.size());
        // A previous line ending in a backslash broke between pieces of a path, so the whole next
        // piece must not have fit. Otherwise it broke inside a name, and the next single character
        // must not have fit.
        const std::string next = lines[i - 1].back() == '\\' ? FirstPiece(rest) : FirstCharacter(rest);
        EXPECT_GT(LineWidth(screen, lines[i - 1] + next), widest) << "went on too early: " << lines[i - 1];
    }
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    DeleteObject(font);

    RECT area;
    ASSERT_TRUE(GetClientRect(text, &area));
    // The text control must be exactly as tall as its lines, so no line is hidden below the box or
    // left as an empty gap. Three lines of 16 pixels need a height of 48.
    EXPECT_EQ(static_cast<LONG>(lines.size()) * measures.tmHeight, area.bottom)
        << lines.size() << " lines of " << measures.tmHeight << " pixels";
}

// Undoes the box's wrapping of paths so tests can compare whole paths. "x\\\n" + indent + "y.jpg"
// becomes "x\\y.jpg". Lines that start with a reason do not start with the indent and stay as they
// are.
std::string JoinedPaths(const std::string &text, const std::string &indent)
{
    const std::string lineGoesOn = "\n" + indent;
    std::string joined = text;
    for (size_t at; (at = joined.find(lineGoesOn)) != std::string::npos;)
        joined.erase(at, lineGoesOn.size());
    return joined;
}

// Compared byte for byte with the box text, so these must stay in the same ANSI bytes the programs
// show.
const char kReasonCouldNotOpen[] = "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA";
const char kReasonCouldNotRead[] = "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1";
const char kReasonPathTooLong[] = "\xC2\xB7\xBE\xB6\xCC\xAB\xB3\xA4";
const char kReasonRename[] = "\xD0\xE8\xD2\xAA\xB8\xC4\xC3\xFB";

// The expected text of a batch box. With no failures it is only kBatchDone. Otherwise a count
// heading follows, then at most `named` lines of reason, two spaces and path, then a line with the
// remaining count. For 5 failures and `named` 3, three are listed and 2 are counted. A `named` of
// at least the failure count lists all of them and adds no remainder line.
std::string BatchReport(const std::vector<FailedFile> &failed, size_t named)
{
    if (failed.empty())
        return kBatchDone;
    // 有 N 个文件未能修改，保持原样：
    std::string text = std::string(kBatchDone) + "\n\n\xD3\xD0 " + std::to_string(failed.size()) +
                       " \xB8\xF6\xCE\xC4\xBC\xFE\xCE\xB4\xC4\xDC\xD0\xDE\xB8\xC4\xA3\xAC"
                       "\xB1\xA3\xB3\xD6\xD4\xAD\xD1\xF9\xA3\xBA";
    for (size_t n = 0; n < failed.size() && n < named; n++)
        text += "\n" + failed[n].reason + "  " + failed[n].path;
    if (named < failed.size()) // ……另有 N 个未列出
        text += "\n\xA1\xAD\xA1\xAD\xC1\xED\xD3\xD0 " + std::to_string(failed.size() - named) + " \xB8\xF6\xCE\xB4\xC1\xD0\xB3\xF6";
    return text;
}

BatchRun AnswerBatchBox(const VelmoraProcess &velmora, const std::function<void(HWND)> &whileBoxShows, DWORD timeoutMs)
{
    BatchRun run;
    HWND box = velmora.WaitForWindow("#32770", nullptr, timeoutMs);
    EXPECT_NE(nullptr, box) << "no completion box";
    if (!box)
        return run;
    EXPECT_EQ(kNotice, WindowText(box));
    // The box must be the only dialog of its process, so a second box shown alongside it fails
    // here.
    EXPECT_EQ((std::vector<HWND>{box}), ProcessWindows(velmora.Id(), "#32770"));
    std::vector<HWND> buttons;
    EnumChildWindows(box, CollectShownButton, reinterpret_cast<LPARAM>(&buttons));
    EXPECT_EQ((std::vector<HWND>{GetDlgItem(box, IDOK)}), buttons) << "OK is the box's one button";
    const std::string indent = "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1  "; // as wide as a reason and its gap
    ExpectEveryLineShowsWhole(box, indent);
    // Runs before the text is read and OK is posted. The callback sees the box still open and the
    // process still running, and may close handles without changing the text compared.
    if (whileBoxShows)
        whileBoxShows(box);
    run.box = JoinedPaths(WindowText(GetDlgItem(box, 0xFFFF)), indent);

    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(box, IDOK));
    // Polls in 20 ms steps until the process exits or `timeoutMs` has passed. Every step fails the
    // test if any other dialog of the process shows.
    for (DWORD waited = 0; run.exitCode == STILL_ACTIVE && waited < timeoutMs; waited += 20) {
        for (HWND window : ProcessWindows(velmora.Id(), "#32770"))
            EXPECT_EQ(box, window) << "a second window appeared";
        run.exitCode = velmora.WaitForExit(20);
    }
    return run;
}

// A DROPFILES header followed at pFiles by wide names, each ending in a NUL, with one more NUL
// ending the list. The paths L"a" and L"b" give the 5 characters a, NUL, b, NUL, NUL.
// GMEM_ZEROINIT leaves the remaining header fields zero. The caller owns the returned memory.
HDROP MakeDrop(const std::vector<std::wstring> &paths)
{
    std::wstring names;
    for (const std::wstring &path : paths)
        names += path + L'\0';
    names += L'\0';

    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
    auto *header = static_cast<DROPFILES *>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = {20, 20};
    header->fWide = TRUE;
    memcpy(header + 1, names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

std::wstring Widen(const std::string &ansi)
{
    // Each character takes at least one ANSI byte, so the byte count is enough room. A failed
    // conversion returns 0 and an empty string.
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

std::string Narrow(const std::wstring &wide)
{
    // A character takes at most two bytes in a double-byte code page, so twice the length is
    // enough room.
    std::string ansi(wide.size() * 2, '\0');
    ansi.resize(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, nullptr));
    return ansi;
}

namespace {

// The bitwise, reflected CRC-32 that PNG uses. The mask 0u - (crc & 1) is all ones exactly when
// the low bit is set. The bytes "123456789" give 0xCBF43926. Passing an earlier result as `crc`
// continues over more data.
uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(Bytes &out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG chunk: the data length in big-endian, the type and data, then a CRC over the type and data
// but not the length.
void PutChunk(Bytes &png, const char *type, const Bytes &data)
{
    PutBigEndian(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBigEndian(png, Crc32(body.data(), body.size()));
}

// An RGB PNG with uncompressed ("stored") deflate blocks: no zlib needed.
Bytes EncodePng(int width, int height, const Bytes &rgbRows)
{
    // IHDR gives 8 bits per sample, colour type 2 (RGB), and no interlace. `rgbRows` must hold
    // width x height x 3 bytes.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);

    Bytes raw;
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; y++) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgbRows.begin() + y * stride, rgbRows.begin() + (y + 1) * stride);
    }
    Bytes zlib = {0x78, 0x01};
    // Stored deflate blocks carry at most 65535 bytes each, with the final flag on the last block
    // only. LEN and NLEN follow in little-endian. The at == 0 condition still writes one block for
    // empty data. For 7 bytes the block starts 01 07 00 F8 FF.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        zlib.push_back(at + n >= raw.size() ? 1 : 0);
        zlib.insert(zlib.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
    }
    // Adler-32 of the uncompressed data, written big-endian after the blocks as zlib requires.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, b << 16 | a);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

ScreenImage CaptureScreen(const RECT &area)
{
    ScreenImage image;
    image.width = area.right - area.left;
    image.height = area.bottom - area.top;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, image.width, image.height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copies the screen area into a bitmap that matches the screen's format.
    BitBlt(memory, 0, 0, image.width, image.height, screen, area.left, area.top, SRCCOPY);
    // GetDIBits needs the bitmap not selected into any DC, so it is taken out first.
    SelectObject(memory, previous);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    // A negative height gives rows from the top down. Each 32-bit pixel holds blue in its low byte
    // and red in bits 16 to 23.
    info.bmiHeader.biHeight = -image.height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // An empty area has no pixels to fill, so GetDIBits is skipped.
    if (!image.pixels.empty())
        GetDIBits(memory, bitmap, 0, image.height, image.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

std::string SaveScreenshot(HWND window, const std::string &name)
{
    // A window gone meanwhile has no frame: the RECT would stay as the
    // stack left it, and a capture of that size can run off any buffer.
    RECT frame;
    if (!GetWindowRect(window, &frame)) {
        ADD_FAILURE() << "no screenshot " << name << ": the window is gone";
        return "";
    }
    const ScreenImage image = CaptureScreen(frame);
    Bytes rgb;
    rgb.reserve(image.pixels.size() * 3);
    // Takes red, green and blue from the DIB's pixel layout into the RGB order that EncodePng
    // writes.
    for (uint32_t pixel : image.pixels)
        rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});

    std::string folder = ProgramPath();
    // Screenshots go to a "screenshots" folder beside the test program's folder. A file of the
    // same name is overwritten.
    folder = folder.substr(0, folder.find_last_of('\\')) + "\\..\\screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\" + name + ".png";
    WriteBytes(path, EncodePng(image.width, image.height, rgb));
    return path;
}

ImportReplacement::ImportReplacement(const char *function, void *replacement)
{
    // Walks this executable's own import table, so only calls that this module makes through its
    // import address table are redirected.
    auto *base = reinterpret_cast<BYTE *>(GetModuleHandleA(nullptr));
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // Descriptors end with one whose Name is zero. The name table and the address table are walked
    // in step, entry for entry.
    for (auto *dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress); dll->Name; dll++) {
        auto *name = reinterpret_cast<IMAGE_THUNK_DATA *>(base + dll->OriginalFirstThunk);
        auto *address = reinterpret_cast<IMAGE_THUNK_DATA *>(base + dll->FirstThunk);
        for (; name->u1.AddressOfData; name++, address++) {
            // Imports by ordinal have no name and are passed over. The first named match in any
            // DLL is replaced.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal) ||
                strcmp(reinterpret_cast<const char *>(
                           reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + name->u1.AddressOfData)->Name),
                       function))
                continue;
            slot_ = reinterpret_cast<void **>(&address->u1.Function);
            original_ = Swap(replacement);
            return;
        }
    }
    ADD_FAILURE() << function << " is not imported";
}

ImportReplacement::~ImportReplacement()
{
    if (slot_)
        Swap(original_);
}

void *ImportReplacement::Swap(void *value)
{
    DWORD protection;
    // The import table may lie in read-only pages after loading, so the slot is made writable only
    // for the write. Its earlier protection is then put back.
    VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
    void *previous = *slot_;
    *slot_ = value;
    VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    return previous;
}

ReportedWindowsVersion::ReportedWindowsVersion(const std::string &program, const char *version)
    : key_("Software\\Wine\\AppDefaults\\" + program)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)) {
        ADD_FAILURE() << "cannot write " << key_;
        return;
    }
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE *>(version),
                                            static_cast<DWORD>(strlen(version) + 1)));
    RegCloseKey(key);
}

ReportedWindowsVersion::~ReportedWindowsVersion()
{
    // Deleting the key returns the program to Wine's default version for the next run.
    RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
}

} // namespace velmora_test
