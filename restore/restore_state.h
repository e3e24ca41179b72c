// VelmoraRestore's one global record: every buffer is a fixed field here.
#ifndef VELMORA_RESTORE_STATE_H
#define VELMORA_RESTORE_STATE_H

#include <windows.h>
#include <commdlg.h>

#include <type_traits>

#include "../common/box_lines.h"
#include "summary.h"

// A whole path as Windows 95 and NT 4.0 allow it, with its NUL.
constexpr DWORD PathCapacity = MAX_PATH;
// The open-file dialog's answer: a folder and a few hundred names.
constexpr DWORD SelectionCapacity = 32 * 1024;

struct RestoreStateRecord {
    char pathBuffer[PathCapacity];
    char selectionBuffer[SelectionCapacity];
    OPENFILENAMEA openFileRecord;
    RestoreSummary summary;
    char summaryText[SummaryTextCapacity];
    LineMeasure lineMeasure;
};

// Zeroed storage at load, no constructor to run: nothing starts a C++
// runtime before Start.
static_assert(std::is_trivial_v<RestoreStateRecord>);

extern RestoreStateRecord RestoreState;

#endif
