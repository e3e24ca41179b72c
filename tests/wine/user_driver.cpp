/*
 * Drives a running Velmora.exe from the test program the way a person would: it posts mouse and
 * key messages to the program's controls, reads list and edit texts back across the process
 * boundary, and picks out the main dialog, the open-file dialog and message boxes from the
 * process's visible top-level windows. MainDialog starts the process and finds its other windows
 * through the process id. OpenFileDialog wraps one found dialog window and reaches its name box,
 * type list and shell view by control id. Most actions are posted rather than sent, so callers
 * wait for their effect with WaitUntil or Settle. Under Wine, DropFromLinux hands files over
 * through a drag made by a Linux script, which reports its result in a status file.
 */
#include "user_driver.h"

#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace velmora_test;

namespace velmora_user {

namespace {

// Control ids inside the common open-file dialog, looked up with GetDlgItem. WaitForOpenFileDialog
// tells that dialog apart from other #32770 windows by whether the name box and the type list are
// both present.
const int kFileNameBox = 0x47C;
const int kFileTypeList = 0x470;
const int kShellView = 0x461; // holds the list of files
const int kLookIn = 0x471;

// The scan code goes with a key message, as the keyboard would send it.
LPARAM KeyData(UINT virtualKey, bool up, bool alt = false)
{
    // Layout of the key data: repeat count 1 in bits 0–15, the scan code from bit 16, bit 29 (the
    // context code) for keys pressed with Alt held, and bits 30 and 31 (previous state and
    // transition) both set on release. For example, an up message with alt comes to 1 | scan << 16
    // | 1 << 29 | 3 << 30.
    LPARAM data = 1 | (MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC) << 16);
    if (alt)
        data |= 1 << 29;
    if (up)
        data |= 3u << 30;
    return data;
}

// Client coordinates, since the mouse messages posted to a control take their point relative to
// its client area.
POINT Middle(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return {client.right / 2, client.bottom / 2};
}

} // namespace

// Polls every 20 ms. Once the time is up it asks the condition one last time, so a condition that
// became true during the final sleep still counts. The unsigned subtraction keeps working across a
// GetTickCount wrap.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start >= timeoutMs)
            return condition();
        Sleep(20);
    }
    return true;
}

std::string AnsiFromUtf8(const std::string &utf8)
{
    // One UTF-16 unit per UTF-8 byte is always enough room. When the conversion fails, n is 0 and
    // the result is empty.
    std::wstring wide(utf8.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &wide[0], (int)wide.size());
    wide.resize(n);
    return Narrow(wide);
}


ShortFolder::ShortFolder()
{
    // Wine gives the test program the same process id run after run: a
    // folder of that name is left from a run that was stopped.
    static int made = 0;
    // The static counter keeps several ShortFolders in one run apart. Removing first clears out a
    // folder left by an earlier run with the same process id.
    folder_ = "C:\\vm-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
    RemoveTree(folder_);
    EXPECT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
}

ShortFolder::~ShortFolder()
{
    RemoveTree(folder_);
}

std::string DisplayName(const std::string &path)
{
    SHFILEINFOA info{};
    // Returns the name the shell shows for the path, which MoveTo compares with the Look In box.
    // It is empty when the call fails, because info starts zeroed.
    SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME);
    return info.szDisplayName;
}

std::vector<std::string> ListLines(HWND list)
{
    std::vector<std::string> lines;
    // The buffer is sized to LB_GETTEXTLEN plus one for the terminating NUL. An LB_ERR (negative)
    // answer from LB_GETTEXT leaves the line empty.
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        // Across processes the list answers in UTF-16 whatever was asked.
        std::wstring line(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1, L'\0');
        LRESULT n = SendMessageW(list, LB_GETTEXT, i, (LPARAM)&line[0]);
        line.resize(n < 0 ? 0 : n);
        lines.push_back(Narrow(line));
    }
    return lines;
}

std::string ControlText(HWND control)
{
    std::wstring text(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0) + 1, L'\0');
    // WM_GETTEXT returns the count of characters copied without the NUL, so resizing to it drops
    // the NUL.
    text.resize(SendMessageW(control, WM_GETTEXT, text.size(), (LPARAM)text.data()));
    return Narrow(text);
}

HWND FocusIn(HWND window)
{
    // The focus belongs to the window's thread and may sit on any child control. This returns null
    // when the thread's GUI information cannot be read.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

void ClickAt(HWND control, POINT point)
{
    const LPARAM at = MAKELPARAM(point.x, point.y);
    // Posted, so the click may not have been handled yet when this returns; the point is in the
    // control's client coordinates.
    PostMessageA(control, WM_MOUSEMOVE, 0, at);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(control, WM_LBUTTONUP, 0, at);
}

void Click(HWND control)
{
    ClickAt(control, Middle(control));
}

void ClickCloseBox(HWND window)
{
    // The middle of what the window itself calls its close box.
    RECT frame{};
    GetWindowRect(window, &frame);
    // Asks WM_NCHITTEST about each pixel of an 80-by-40 band at the top-right of the frame (screen
    // coordinates) and averages the pixels that answer HTCLOSE. For example, hits at x 100..119
    // and y 5..24 give the point (109, 14).
    long xs = 0, ys = 0, hits = 0;
    for (int y = frame.top; y < frame.top + 40; y++)
        for (int x = frame.right - 80; x < frame.right; x++)
            if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE)
                xs += x, ys += y, hits++;
    if (!hits) {
        ADD_FAILURE() << "no close box";
        return;
    }
    // The point stays in screen coordinates, as the non-client messages expect.
    const LPARAM at = MAKELPARAM(xs / hits, ys / hits);
    PostMessageA(window, WM_NCMOUSEMOVE, HTCLOSE, at);
    PostMessageA(window, WM_NCLBUTTONDOWN, HTCLOSE, at);
    PostMessageA(window, WM_LBUTTONUP, 0, at); // ends the button's tracking
}

void DoubleClickItem(HWND list, int index)
{
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, index, (LPARAM)&item);
    EXPECT_LT(item.top, item.bottom) << "item " << index << " is not on screen";
    // The middle of the item, in the list's client coordinates.
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    PostMessageA(list, WM_MOUSEMOVE, 0, at);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    // Same order as a real double click: the second press arrives as WM_LBUTTONDBLCLK instead of a
    // second WM_LBUTTONDOWN.
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
}

void PressKey(HWND window, UINT virtualKey)
{
    // Keys go to the control that has focus, as keyboard input does. It falls back to the window
    // itself when the focus cannot be found.
    HWND target = FocusIn(window);
    if (!target)
        target = window;
    PostMessageA(target, WM_KEYDOWN, virtualKey, KeyData(virtualKey, false));
    PostMessageA(target, WM_KEYUP, virtualKey, KeyData(virtualKey, true));
}

void PressAltF4(HWND window)
{
    HWND target = FocusIn(window);
    if (!target)
        target = window;
    // Alt and F4 are sent as system keys with the context bit set. Alt's release is a plain
    // WM_KEYUP with the context bit clear.
    PostMessageA(target, WM_SYSKEYDOWN, VK_MENU, KeyData(VK_MENU, false, true));
    PostMessageA(target, WM_SYSKEYDOWN, VK_F4, KeyData(VK_F4, false, true));
    PostMessageA(target, WM_SYSKEYUP, VK_F4, KeyData(VK_F4, true, true));
    PostMessageA(target, WM_KEYUP, VK_MENU, KeyData(VK_MENU, true));
}

void TypeInto(HWND edit, const std::string &ansi)
{
    // Selecting everything and clearing it first makes the typed text replace the old text. Each
    // UTF-16 character is then posted as WM_CHAR with repeat count 1, and the function waits until
    // the edit reads back exactly the text given.
    PostMessageW(edit, EM_SETSEL, 0, -1);
    PostMessageW(edit, WM_CLEAR, 0, 0);
    for (wchar_t c : Widen(ansi))
        PostMessageW(edit, WM_CHAR, c, 1);
    EXPECT_TRUE(WaitUntil([&] { return ControlText(edit) == ansi; })) << "typed " << ansi;
}

void SetTextOf(HWND edit, const std::string &ansi)
{
    // Sent rather than posted, so the text is already in place when the next line reads it back.
    SendMessageW(edit, WM_SETTEXT, 0, (LPARAM)Widen(ansi).c_str());
    EXPECT_EQ(ansi, ControlText(edit)) << "set " << ansi.size() << " bytes";
}

// The pixels of `window`'s frame as the screen shows them now.
static std::vector<uint32_t> Pixels(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    return CaptureScreen(frame).pixels;
}

std::string Screenshot(HWND window, const std::string &name)
{
    // Drawing reaches the screen a little after the program painted: wait
    // until two looks 100 ms apart agree.
    std::vector<uint32_t> before = Pixels(window);
    // When the pixels never settle within 3000 ms, the screenshot is saved anyway.
    WaitUntil(
        [&] {
            Sleep(100);
            std::vector<uint32_t> now = Pixels(window);
            bool still = now == before;
            before.swap(now);
            return still;
        },
        3000);
    return SaveScreenshot(window, name);
}

std::string ScenarioName()
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterized test names contain '/', which would otherwise act as a folder separator in a
    // file name.
    for (char &c : name)
        if (c == '/')
            c = '_';
    return name;
}

namespace {

// EnumChildWindows callback that walks every descendant and stops at the first one of class Edit
// by returning FALSE. Longer class names are cut to 15 characters and so never match.
BOOL CALLBACK FindEdit(HWND child, LPARAM found)
{
    char cls[16] = "";
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Edit"))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = child;
    return FALSE;
}

} // namespace

HWND OpenFileDialog::NameBox() const
{
    return GetDlgItem(window_, kFileNameBox);
}

HWND OpenFileDialog::NameEdit() const
{
    // Wine's box is a ComboBoxEx32 holding a ComboBox holding the Edit.
    HWND edit = nullptr;
    EnumChildWindows(NameBox(), FindEdit, reinterpret_cast<LPARAM>(&edit));
    // Falls back to the name box itself when it contains no Edit.
    return edit ? edit : NameBox();
}

HWND OpenFileDialog::TypeList() const
{
    return GetDlgItem(window_, kFileTypeList);
}

std::string OpenFileDialog::Name() const
{
    return ControlText(NameEdit());
}

std::string OpenFileDialog::Type() const
{
    return ControlText(TypeList());
}

int OpenFileDialog::FileCount() const
{
    HWND view = FindWindowExA(GetDlgItem(window_, kShellView), nullptr, "SysListView32", nullptr);
    // -1 while the shell view has no list view yet.
    return view ? static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

void OpenFileDialog::Enter(const std::string &text) const
{
    TypeInto(NameEdit(), text);
    // Return is posted only after TypeInto has seen the whole text arrive, so the dialog acts on
    // the full name.
    PostMessageA(NameEdit(), WM_KEYDOWN, VK_RETURN, KeyData(VK_RETURN, false));
    PostMessageA(NameEdit(), WM_KEYUP, VK_RETURN, KeyData(VK_RETURN, true));
}

void OpenFileDialog::EnterAtOnce(const std::string &text) const
{
    // The whole text is set in one message instead of one WM_CHAR per character.
    SetTextOf(NameEdit(), text);
    PostMessageA(NameEdit(), WM_KEYDOWN, VK_RETURN, KeyData(VK_RETURN, false));
    PostMessageA(NameEdit(), WM_KEYUP, VK_RETURN, KeyData(VK_RETURN, true));
}

std::string OpenFileDialog::Folder() const
{
    return ControlText(GetDlgItem(window_, kLookIn));
}

bool OpenFileDialog::MoveTo(const std::string &folder) const
{
    // Typing a folder and pressing Return makes the dialog switch to it. Success means the Look In
    // box shows that folder's display name; the answer is false if the dialog closes or the
    // timeout passes first.
    Enter(folder);
    const std::string shown = DisplayName(folder);
    return WaitUntil([&] { return IsWindow(window_) && Folder() == shown; });
}

void OpenFileDialog::NextType() const
{
    // A Down key in the type combo box selects the next filter.
    PostMessageA(TypeList(), WM_KEYDOWN, VK_DOWN, KeyData(VK_DOWN, false));
    PostMessageA(TypeList(), WM_KEYUP, VK_DOWN, KeyData(VK_DOWN, true));
}

void OpenFileDialog::Cancel() const
{
    Click(GetDlgItem(window_, IDCANCEL));
}

// Where the label of item `index` of another process's list view shows
// (a click beside it selects nothing): the rectangle goes through memory of
// that process.
static RECT ListViewLabelRect(HWND view, int index)
{
    // LVM_GETITEMRECT reads left as the LVIR_ code and writes the rectangle back through a pointer
    // that must be valid in the dialog's process. So the rectangle is copied into memory allocated
    // there, sent, read back and freed. If anything fails, the rectangle keeps left = LVIR_LABEL
    // and zeros.
    RECT item{LVIR_LABEL, 0, 0, 0};
    DWORD processId = 0;
    GetWindowThreadProcessId(view, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    void *remote = process ? VirtualAllocEx(process, nullptr, sizeof item, MEM_COMMIT, PAGE_READWRITE) : nullptr;
    EXPECT_NE(nullptr, remote) << "no memory in the dialog's process";
    if (remote) {
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        EXPECT_TRUE(SendMessageW(view, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote))) << "item " << index;
        ReadProcessMemory(process, remote, &item, sizeof item, nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    if (process)
        CloseHandle(process);
    return item;
}

void OpenFileDialog::SelectFiles(const std::vector<int> &items) const
{
    HWND view = FindWindowExA(GetDlgItem(window_, kShellView), nullptr, "SysListView32", nullptr);
    ASSERT_NE(nullptr, view);
    for (size_t i = 0; i < items.size(); i++) {
        const RECT item = ListViewLabelRect(view, items[i]);
        const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        // The first click selects a single item; each later click holds Ctrl so it adds to the
        // selection.
        const WPARAM keys = i ? MK_CONTROL : 0;
        PostMessageA(view, WM_MOUSEMOVE, keys, at);
        PostMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        PostMessageA(view, WM_LBUTTONUP, keys, at);
    }
}

void OpenFileDialog::Open() const
{
    Click(GetDlgItem(window_, IDOK));
}

bool OpenFileDialog::WaitClosed(DWORD timeoutMs) const
{
    return WaitUntil([&] { return !IsWindow(window_); }, timeoutMs);
}

MainDialog::MainDialog() : process_(new VelmoraProcess(""))
{
    // Started with an empty command line; the main dialog is recognized by its caption.
    window_ = process_->WaitForWindow("#32770", "Velmora 2.1");
    EXPECT_NE(nullptr, window_) << "the main dialog did not show";
}

std::vector<std::string> MainDialog::WaitForLines(size_t count, DWORD timeoutMs) const
{
    std::vector<std::string> lines;
    // After a timeout it returns whatever lines the list holds, possibly fewer than count, and
    // leaves the check to the caller.
    WaitUntil([&] { return (lines = Lines()).size() >= count; }, timeoutMs);
    return lines;
}

std::vector<HWND> MainDialog::OtherWindows() const
{
    std::vector<HWND> others;
    for (HWND window : ProcessWindows(process_->Id(), "#32770"))
        if (window != window_)
            others.push_back(window);
    return others;
}

OpenFileDialog WaitForOpenFileDialog(DWORD processId, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            // If several windows qualify, the last one enumerated wins. With none found, a failure
            // is recorded and the returned dialog has a null window.
            for (HWND window : ProcessWindows(processId, "#32770"))
                if (GetDlgItem(window, kFileNameBox) && GetDlgItem(window, kFileTypeList))
                    found = window;
            return found != nullptr;
        },
        timeoutMs);
    EXPECT_NE(nullptr, found) << "no open-file dialog";
    return OpenFileDialog(found);
}

OpenFileDialog MainDialog::WaitForOpenFileDialog(DWORD timeoutMs) const
{
    return velmora_user::WaitForOpenFileDialog(process_->Id(), timeoutMs);
}

OpenFileDialog MainDialog::OpenFiles() const
{
    Click(ModifyButton());
    return WaitForOpenFileDialog();
}

HWND MainDialog::WaitForMessageBox(DWORD timeoutMs) const
{
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : OtherWindows())
                if (!GetDlgItem(window, kFileNameBox) && GetWindow(window, GW_OWNER) == window_)
                    found = window;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

std::vector<std::string> MainDialog::Choose(const std::string &folder, const std::string &names,
                                            size_t expectedLines) const
{
    OpenFileDialog files = OpenFiles();
    // Without a dialog it returns the current lines. An empty folder leaves the dialog in the
    // folder it opened in.
    if (!files.Window())
        return Lines();
    if (!folder.empty())
        EXPECT_TRUE(files.MoveTo(folder)) << "could not move into " << folder;
    files.Enter(names);
    EXPECT_TRUE(files.WaitClosed()) << "the open-file dialog stayed after " << names;
    return WaitForLines(expectedLines);
}

bool MainDialog::Settle(DWORD timeoutMs) const
{
    // Item data of the hint line, which the program never uses, serves as
    // the marker: posted messages are handled in order.
    static LPARAM marker = 0x5e7700;
    const LPARAM mine = ++marker;
    if (!PostMessageA(List(), LB_SETITEMDATA, 0, mine))
        return false;
    WaitUntil(
        [&] {
            return process_->WaitForExit(0) != STILL_ACTIVE || SendMessageW(List(), LB_GETITEMDATA, 0, 0) == mine;
        },
        timeoutMs);
    return process_->WaitForExit(0) == STILL_ACTIVE && SendMessageW(List(), LB_GETITEMDATA, 0, 0) == mine;
}

namespace {

// Wine's own export for a Linux file name's Windows form.
using DosFileName = wchar_t *(CDECL *)(const char *unixName);

std::wstring DosPath(const std::string &unixPath)
{
    // The returned name is allocated on the process heap and freed here with HeapFree; a null
    // answer becomes an empty string.
    auto dosName = reinterpret_cast<DosFileName>(
        GetProcAddress(GetModuleHandleA("kernel32"), "wine_get_dos_file_name"));
    wchar_t *name = dosName(unixPath.c_str());
    std::wstring dos = name ? name : L"";
    HeapFree(GetProcessHeap(), 0, name);
    return dos;
}

// A file URI: the Linux path's UTF-8 bytes, percent-encoded but for the
// unreserved characters and the slashes.
std::string FileUri(const std::string &unixPath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : unixPath) {
        if (isalnum(c) || strchr("-._~/", c))
            uri += static_cast<char>(c);
        else
            uri += {'%', hex[c >> 4], hex[c & 15]};
    }
    return uri;
}

} // namespace

bool UnderWine()
{
    return !UnixPath("C:\\").empty();
}

int DropFromLinux(POINT screenPoint, const std::vector<std::string> &paths, DWORD timeoutMs)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // Process id and tick count keep the status file apart from other drops. Deleting it first
    // means no stale answer gets read.
    const std::string status = std::string(temp) + "velmora-xdnd-" + std::to_string(GetCurrentProcessId()) +
                               "-" + std::to_string(GetTickCount()) + ".status";
    DeleteFileA(status.c_str());

    // The script's arguments are the status file's Linux path, the drop point in screen
    // coordinates, and one file URI for each path.
    std::string command = "xdnd_drop.py \"" + UnixPath(status) + "\" " + std::to_string(screenPoint.x) +
                          " " + std::to_string(screenPoint.y);
    for (const std::string &path : paths)
        command += " " + FileUri(UnixPath(path));
    // Wine starts a Linux program (here a script with its #! line) like a
    // Windows one, but hands back no process handle to wait on.
    std::wstring line = Widen(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const std::wstring script = DosPath(VELMORA_XDND_DROP_SCRIPT);
    if (!CreateProcessW(script.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        ADD_FAILURE() << "could not start " << VELMORA_XDND_DROP_SCRIPT << ": error " << GetLastError();
        return -1;
    }
    if (info.hThread)
        CloseHandle(info.hThread);
    if (info.hProcess)
        CloseHandle(info.hProcess);

    // Polls until the status file holds something, then returns it as an integer. The result is -1
    // when nothing arrives in time or the script could not start.
    std::string answer;
    WaitUntil(
        [&] {
            const Bytes written = ReadBytes(status);
            answer.assign(written.begin(), written.end());
            return !answer.empty();
        },
        timeoutMs);
    DeleteFileA(status.c_str());
    return answer.empty() ? -1 : atoi(answer.c_str());
}

std::string ChangedLine(const std::string &path)
{
    // The result line for a file the rule changed, built by the shared ResultLine.
    return ResultLine(path, true);
}

std::string NotChangedLine(const std::string &path)
{
    // The result line for a file left as it was.
    return ResultLine(path, false);
}

} // namespace velmora_user
