// Works a running Velmora.exe from outside, as a person would: finds its
// windows by caption and class, posts clicks and keys to them as window
// messages, and reads back what they show.
#ifndef VELMORA_USER_DRIVER_H
#define VELMORA_USER_DRIVER_H

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"

namespace velmora_user {

// Polls `condition` every 20 ms until it holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs = 10000);

// UTF-8 text in the ANSI code page (936 here).
std::string AnsiFromUtf8(const std::string &utf8);

// A fresh folder with a short path, C:\vm-<process>-<n>, so that whole
// result lines fit the dialog's list in screenshots; removed with what it
// holds (files and folders of files).
class ShortFolder {
public:
    ShortFolder();
    ~ShortFolder();
    std::string Path(const std::string &name) const { return folder_ + "\\" + name; }
    const std::string &Folder() const { return folder_; }

private:
    std::string folder_;
};

// A file or folder's name as the shell shows it (" (C:)" for a root).
std::string DisplayName(const std::string &path);

// The lines of another process's list box, as the ANSI bytes it holds.
std::vector<std::string> ListLines(HWND list);
// What another process's control holds (WM_GETTEXT), as ANSI bytes.
std::string ControlText(HWND control);
// The window with the keyboard focus in the thread that owns `window`.
HWND FocusIn(HWND window);

// A left click at the middle of `control`, or at `point` of its client area.
void Click(HWND control);
void ClickAt(HWND control, POINT point);
// A double click at the middle of the list's item `index` (shown on screen).
void DoubleClickItem(HWND list, int index);
// A key pressed and released, sent where the keyboard focus of `window`'s
// thread is (or to `window` when nothing has the focus).
void PressKey(HWND window, UINT virtualKey);
// A click on the close box of `window`'s caption (found by hit-testing).
void ClickCloseBox(HWND window);
// Alt+F4 on `window`.
void PressAltF4(HWND window);
// Typed characters: replaces all that `edit` holds with `ansi`.
void TypeInto(HWND edit, const std::string &ansi);
// Text put in at once (WM_SETTEXT), past any typing limit of `edit`: how
// a selection of many files in the file list reaches the file-name box.
void SetTextOf(HWND edit, const std::string &ansi);

// A real window of the process, once it has been drawn: the screenshot
// shows what a person sees. Returns the PNG's path.
std::string Screenshot(HWND window, const std::string &name);
// The running test's suite and name, fit for a screenshot's file name.
std::string ScenarioName();

// The open-file dialog that 修改文件 brings up.
class OpenFileDialog {
public:
    explicit OpenFileDialog(HWND window) : window_(window) {}
    HWND Window() const { return window_; }
    HWND NameBox() const;        // the file-name combo box (0x47C)
    HWND NameEdit() const;       // the edit inside it
    HWND TypeList() const;       // the file-type combo box (0x470)
    std::string Name() const;    // what the file-name box shows
    std::string Type() const;    // the file type shown
    int FileCount() const;       // the entries its file list shows
    std::string Folder() const;  // the folder it shows ("Look in")
    // Types `text` into the file-name box and presses Enter (Open).
    void Enter(const std::string &text) const;
    // The same with the text put in at once (SetTextOf).
    void EnterAtOnce(const std::string &text) const;
    // Moves into `folder` by typing it and pressing Enter; true once the
    // dialog shows it (at once when it is there already: the Enter still
    // comes before whatever is typed next).
    bool MoveTo(const std::string &folder) const;
    // The next file type down the list, chosen with the arrow key.
    void NextType() const;
    void Cancel() const;
    // Clicks the file list's items (by their place in the list), the
    // first alone and each further one with Ctrl held, as a person picks
    // several files; then the Open button.
    void SelectFiles(const std::vector<int> &items) const;
    void Open() const;
    // True once the dialog has gone.
    bool WaitClosed(DWORD timeoutMs = 10000) const;

private:
    HWND window_;
};

// The open-file dialog of the process once it shows; fails the test (and
// returns a dialog of NULL) when none comes.
OpenFileDialog WaitForOpenFileDialog(DWORD processId, DWORD timeoutMs = 15000);

// Velmora.exe started without arguments: its main dialog.
class MainDialog {
public:
    MainDialog();
    HWND Window() const { return window_; }
    HWND List() const { return GetDlgItem(window_, 3003); }
    HWND ModifyButton() const { return GetDlgItem(window_, 3001); }
    HWND CloseButton() const { return GetDlgItem(window_, 3002); }
    const velmora_test::VelmoraProcess &Process() const { return *process_; }

    std::vector<std::string> Lines() const { return ListLines(List()); }
    // The lines once there are `count` of them (what there is after the
    // timeout otherwise).
    std::vector<std::string> WaitForLines(size_t count, DWORD timeoutMs = 15000) const;

    // The open-file dialog of this process once it shows, as above.
    OpenFileDialog WaitForOpenFileDialog(DWORD timeoutMs = 15000) const;
    OpenFileDialog OpenFiles() const; // clicks 修改文件, then waits as above
    // A message box (#32770 owned by the main dialog, no file-name box).
    HWND WaitForMessageBox(DWORD timeoutMs = 15000) const;
    // Every visible #32770 window of the process but the main dialog.
    std::vector<HWND> OtherWindows() const;

    // Chooses files: opens the dialog, goes to `folder` (unless empty),
    // types `names` and presses Enter; waits for `expectedLines` lines.
    std::vector<std::string> Choose(const std::string &folder, const std::string &names,
                                    size_t expectedLines) const;

    // Waits until every message posted to the program so far has been
    // handled (by a marker message posted after them); false if the process
    // ended or the marker was not reached.
    bool Settle(DWORD timeoutMs = 10000) const;

private:
    std::unique_ptr<velmora_test::VelmoraProcess> process_;
    HWND window_ = nullptr;
};

// Whether the tests run under Wine, where the Linux side can drag files.
bool UnderWine();
// Drags the files `paths` (Windows paths) from the Linux side and drops
// them at `screenPoint`, as a Linux file manager does: XDND offering
// text/uri-list, by the script xdnd_drop.py. Returns the script's status,
// 0 once the window there has taken the drop; -1 if it never reported.
int DropFromLinux(POINT screenPoint, const std::vector<std::string> &paths, DWORD timeoutMs = 20000);

// A file line as the dialog shows it.
std::string ChangedLine(const std::string &path);
std::string NotChangedLine(const std::string &path);

} // namespace velmora_user

#endif
