#ifndef VELMORA_MAIN_DIALOG_H
#define VELMORA_MAIN_DIALOG_H

#include <windows.h>

INT_PTR CALLBACK MainDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's file step for the path in pathBuffer, always ending in one
// result line. A path that did not fit pathBuffer (`pathFits` false) is
// never opened: its cut-down form could name another, existing file.
void PatchListedPath(bool pathFits);

// Adds `line` at the end of the result list, widens the list's scroll range
// to its widest line and scrolls the newest line into view.
void AddListLine(const char *line);

// The open-file selection behind the modify button; a box owned by `hDlg`
// says when the answer was too long to use.
void SetUpFileSelection(HWND hDlg);
void ProcessSelection(HWND hDlg);

#endif
