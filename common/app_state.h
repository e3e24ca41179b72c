// The program's one global record: every buffer is a fixed field here.
#ifndef VELMORA_APP_STATE_H
#define VELMORA_APP_STATE_H

#include <windows.h>
#include <commdlg.h>

#include <type_traits>

#include "../startup/batch_report.h"
#include "box_lines.h"
#include "file_list.h"
#include "file_list_texts.h"
#include "patch_result.h"
#include "texts.h"

constexpr DWORD PathCapacity = 256;
constexpr DWORD LineCapacity = 512;
// The open-file dialog's answer: a folder and the names of a big folder's
// photos. GetOpenFileName's remarks in the Win32 reference limit the names
// of a multiple selection to 32k for the ANSI function ("ANSI: 32k limit"),
// so 32 KiB is the largest answer to ask of it on any Windows from 95 and
// NT 4.0 on. VelmoraRestore's answer is as large.
constexpr DWORD SelectionCapacity = 32 * 1024;

// The longest result line: a path that fills pathBuffer, the mark of a path
// cut short, the separator and a suffix (271 bytes). lineBuffer holds it
// with its NUL.
constexpr DWORD LongestLine = (PathCapacity - 1) + CutMarkLength + LineSeparatorLength + ResultSuffixLength;
static_assert(LongestLine < LineCapacity);

struct AppStateRecord {
    HINSTANCE hInstance;
    HWND hList;
    HWND hModifyButton;
    HWND hCloseButton;
    HICON hIcon;
    HFONT hFont; // made at the first paint, kept until the process ends
    HANDLE hFile;
    HANDLE hMapping;
    BYTE *pView;
    DWORD fileSize;
    DWORD bytesWritten;
    PatchResult patchResult;
    // pathBuffer holds a path cut short from a longer one, never opened.
    bool pathCut;
    // Why the file step left its file as it was without reading it, if it
    // did: not for want of a match.
    StepFailure stepFailure;
    LONG widestLine; // the widest list line in the list's font, margin included, in pixels
    char pathBuffer[PathCapacity];
    char lineBuffer[LineCapacity];
    char selectionBuffer[SelectionCapacity];
    OPENFILENAMEA openFileRecord;
    // Batch mode's box: the files it could not open or write, measured as
    // the box draws its lines.
    FileList batchFailures;
    LineMeasure lineMeasure;
    char batchReport[BatchReportCapacity];
};

// Zeroed storage at load, no constructor to run: nothing starts a C++
// runtime before Start.
static_assert(std::is_trivial_v<AppStateRecord>);

extern AppStateRecord AppState;

#endif
