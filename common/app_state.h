/* The program's one global record: every buffer is a fixed field here. */
#ifndef VELMORA_APP_STATE_H
#define VELMORA_APP_STATE_H

#include <windows.h>
#include <commdlg.h>

#include "patch_result.h"

#define PATH_CAPACITY 256
#define LINE_CAPACITY 512
#define SELECTION_CAPACITY 256

typedef struct AppStateRecord {
    HINSTANCE hInstance;
    HWND hList;
    HWND hModifyButton;
    HWND hCloseButton;
    HICON hIcon;
    HFONT hFont; /* made at the first paint, kept until the process ends */
    HANDLE hFile;
    HANDLE hMapping;
    BYTE *pView;
    DWORD fileSize;
    DWORD bytesWritten;
    PatchResult patchResult;
    char pathBuffer[PATH_CAPACITY];
    char lineBuffer[LINE_CAPACITY];
    char selectionBuffer[SELECTION_CAPACITY];
    OPENFILENAMEA openFileRecord;
} AppStateRecord;

#ifdef __cplusplus
extern "C" {
#endif

extern AppStateRecord AppState;

#ifdef __cplusplus
}
#endif

#endif
