#ifndef VELMORA_MAIN_DIALOG_H
#define VELMORA_MAIN_DIALOG_H

#include <windows.h>

INT_PTR CALLBACK MainDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// Adds `line` at the end of the result list, widens the list's scroll range
// to its widest line and scrolls the newest line into view, sideways too,
// so that its result shows.
void AddListLine(const char *line);

// The open-file selection behind the modify button; a box owned by `hDlg`
// says when the answer was too long to use.
void SetUpFileSelection(HWND hDlg);
void ProcessSelection(HWND hDlg);

#endif
