#include "../common/app_state.h"

#include <commctrl.h>
#include <shellapi.h>

#include "../common/resource_ids.h"
#include "../common/texts.h"
#include "../patch/patch.h"
#include "main_dialog.h"

void PatchListedPath(bool pathFits)
{
    if (pathFits)
        OpenForPatching(AppState.pathBuffer);
    else
        AppState.hFile = INVALID_HANDLE_VALUE;
    PatchFile(true);
}

static void OnInitDialog(HWND hDlg)
{
    InitCommonControls();
    AppState.hIcon = LoadIconA(AppState.hInstance, MAKEINTRESOURCEA(IDI_APP));
    SendMessageA(hDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(AppState.hIcon));
    AppState.hList = GetDlgItem(hDlg, IDC_RESULTS);
    AppState.hModifyButton = GetDlgItem(hDlg, IDC_MODIFY);
    AppState.hCloseButton = GetDlgItem(hDlg, IDC_CLOSE);
    SendMessageA(AppState.hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TextHintLine));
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
        PatchListedPath(static_cast<DWORD>(lstrlenA(dropped)) < sizeof AppState.pathBuffer);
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
    SendMessageA(AppState.hList, WM_SETFONT, reinterpret_cast<WPARAM>(AppState.hFont), 0);
    SendMessageA(AppState.hModifyButton, WM_SETFONT, reinterpret_cast<WPARAM>(AppState.hFont), 0);
    SendMessageA(AppState.hCloseButton, WM_SETFONT, reinterpret_cast<WPARAM>(AppState.hFont), 0);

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
        ProcessSelection();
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
