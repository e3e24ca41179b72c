#include "../common/app_state.h"

#include <commctrl.h>
#include <shellapi.h>

#include "../common/resource_ids.h"
#include "../common/texts.h"
#include "../patch/patch.h"
#include "main_dialog.h"

// Room after a line's end with the list scrolled to its right end: the list
// draws its text a pixel or two in from the item's left edge.
constexpr LONG ListLineMargin = 4;

// How far `line` reaches in the list as the list draws it now, margin
// included: in the font it holds, the system font until the first paint
// hands it the program's own (a DC of the list has the system font selected
// at first, and the selection of no font fails and changes nothing).
static LONG LineEnd(const char *line)
{
    HDC dc = GetDC(AppState.hList);
    HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(AppState.hList, WM_GETFONT, 0, 0)));
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, line, lstrlenA(line), &extent);
    SelectObject(dc, previousFont);
    ReleaseDC(AppState.hList, dc);
    return extent.cx + ListLineMargin;
}

// Widens the list's scroll range to a line that reaches `lineEnd`.
static void WidenListTo(LONG lineEnd)
{
    if (lineEnd > AppState.widestLine)
        AppState.widestLine = lineEnd;
    SendMessageA(AppState.hList, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(AppState.widestLine), 0);
}

// Scrolls the list down to its newest line and sideways to that line's end
// (`lineEnd`), where its result stands: a line wider than the list shows
// its end, one that fits shows from its start, wherever the list was
// scrolled before. The list keeps the position within its scroll range.
static void ShowNewestLine(LONG lineEnd)
{
    const LRESULT count = SendMessageA(AppState.hList, LB_GETCOUNT, 0, 0);
    SendMessageA(AppState.hList, LB_SETTOPINDEX, static_cast<WPARAM>(count - 1), 0);
    RECT visible = {0, 0, 0, 0};
    GetClientRect(AppState.hList, &visible);
    const LONG position = lineEnd > visible.right ? lineEnd - visible.right : 0;
    SendMessageA(AppState.hList, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), 0);
}

void AddListLine(const char *line)
{
    SendMessageA(AppState.hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    const LONG lineEnd = LineEnd(line);
    WidenListTo(lineEnd);
    ShowNewestLine(lineEnd);
}

// Measures every line again once the list has its font for the run, which
// draws them wider or narrower than the system font did.
static void FitListToItsFont()
{
    char line[LongestLine + 1];
    AppState.widestLine = 0;
    LONG lineEnd = 0;
    const LRESULT count = SendMessageA(AppState.hList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        SendMessageA(AppState.hList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
        lineEnd = LineEnd(line);
        WidenListTo(lineEnd);
    }
    ShowNewestLine(lineEnd);
}

static void OnInitDialog(HWND hDlg)
{
    InitCommonControls();
    AppState.hIcon = LoadIconA(AppState.hInstance, MAKEINTRESOURCEA(IDI_APP));
    SendMessageA(hDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(AppState.hIcon));
    AppState.hList = GetDlgItem(hDlg, IDC_RESULTS);
    AppState.hModifyButton = GetDlgItem(hDlg, IDC_MODIFY);
    AppState.hCloseButton = GetDlgItem(hDlg, IDC_CLOSE);
    AppState.widestLine = 0;
    AddListLine(TextHintLine);
    SetUpFileSelection(hDlg);
    AppState.pView = nullptr;
    DragAcceptFiles(hDlg, TRUE);
}

static void OnDropFiles(HDROP drop)
{
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, AppState.pathBuffer, sizeof AppState.pathBuffer);
    for (UINT i = 0; i < count; i++) {
        // A copy into pathBuffer silently cuts a longer path, and what the
        // drop answers for its length differs between systems for paths
        // dropped as UTF-16. So the path is copied into room for twice as
        // many bytes and measured there: whatever is cut off at that size,
        // even half of a double-byte character, a path that does not fit
        // pathBuffer still measures 256 bytes or more.
        char dropped[2 * PathCapacity];
        DragQueryFileA(drop, i, dropped, sizeof dropped);
        dropped[sizeof dropped - 1] = '\0';
        lstrcpynA(AppState.pathBuffer, dropped, sizeof AppState.pathBuffer);
        PatchPath(static_cast<DWORD>(lstrlenA(dropped)) < sizeof AppState.pathBuffer, true);
    }
    DragFinish(drop);
}

static void OnPaint(HWND hDlg)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hDlg, &paint);

    // One font for the whole run: the controls keep drawing with it, so it
    // is never released, and repainting makes no new one.
    if (!AppState.hFont)
        AppState.hFont = CreateFontA(15, 8, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE,
                                     GB2312_CHARSET, 0, 0, 0, FF_SCRIPT, TextFontFace);
    HGDIOBJ previousFont = SelectObject(dc, AppState.hFont);
    const bool listGetsTheFont =
        reinterpret_cast<HFONT>(SendMessageA(AppState.hList, WM_GETFONT, 0, 0)) != AppState.hFont;
    SendMessageA(AppState.hList, WM_SETFONT, reinterpret_cast<WPARAM>(AppState.hFont), 0);
    SendMessageA(AppState.hModifyButton, WM_SETFONT, reinterpret_cast<WPARAM>(AppState.hFont), 0);
    SendMessageA(AppState.hCloseButton, WM_SETFONT, reinterpret_cast<WPARAM>(AppState.hFont), 0);
    if (listGetsTheFont)
        FitListToItsFont();

    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(245, 245, 245));
    TextOutA(dc, 30, 118, TextHeadline, lstrlenA(TextHeadline));
    SetTextColor(dc, RGB(128, 128, 128));
    SetBkColor(dc, RGB(245, 245, 245));
    TextOutA(dc, 78, 136, TextCredit, lstrlenA(TextCredit));

    SelectObject(dc, previousFont);
    EndPaint(hDlg, &paint);
}

// Releases only what a file step still holds; after a completed step that
// is nothing, since PatchFile clears every handle it closed.
static void CloseMainDialog(HWND hDlg)
{
    if (AppState.pView)
        UnmapViewOfFile(AppState.pView);
    if (AppState.hMapping)
        CloseHandle(AppState.hMapping);
    if (AppState.hFile && AppState.hFile != INVALID_HANDLE_VALUE)
        CloseHandle(AppState.hFile);
    AppState.pView = nullptr;
    AppState.hMapping = nullptr;
    AppState.hFile = nullptr;
    EndDialog(hDlg, 0);
}

static void ShowSelectedLine(HWND hDlg)
{
    char line[LongestLine + 1];
    LRESULT selected = SendDlgItemMessageA(hDlg, IDC_RESULTS, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return;
    SendDlgItemMessageA(hDlg, IDC_RESULTS, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(line));
    MessageBoxA(hDlg, line, TextNoticeCaption, MB_OK);
}

static void OnCommand(HWND hDlg, WORD id, WORD code, LPARAM control)
{
    if (id == IDC_RESULTS && code == LBN_DBLCLK)
        ShowSelectedLine(hDlg);
    // Only button clicks go on; Escape's IDCANCEL has no handler here.
    if (!control || code != BN_CLICKED)
        return;
    if (id == IDC_MODIFY)
        ProcessSelection(hDlg);
    else if (id == IDC_CLOSE)
        CloseMainDialog(hDlg);
}

INT_PTR CALLBACK MainDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: OnInitDialog(hDlg); return TRUE;
    case WM_DROPFILES:  OnDropFiles(reinterpret_cast<HDROP>(wParam)); return TRUE;
    case WM_PAINT:      OnPaint(hDlg); return TRUE;
    case WM_CLOSE:      CloseMainDialog(hDlg); return TRUE;
    case WM_COMMAND:    OnCommand(hDlg, LOWORD(wParam), HIWORD(wParam), lParam); return TRUE;
    }
    return FALSE;
}
