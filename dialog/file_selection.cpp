#include "../common/app_state.h"
#include "../common/open_file_answer.h"
#include "../common/texts.h"
#include "main_dialog.h"

static_assert(OpenFileRecordSizeV4 <= sizeof(OPENFILENAMEA));

constexpr DWORD SelectionFlags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST |
                                 OFN_PATHMUSTEXIST | OFN_LONGNAMES | OFN_HIDEREADONLY;
static_assert(SelectionFlags == 0x00281A04);

void SetUpFileSelection(HWND hDlg)
{
    OPENFILENAMEA &record = AppState.openFileRecord;
    record.lStructSize = OpenFileRecordSizeV4;
    record.hwndOwner = hDlg;
    record.hInstance = AppState.hInstance;
    record.lpstrFilter = TextFileFilters;
    record.lpstrFile = AppState.selectionBuffer;
    record.nMaxFile = sizeof AppState.selectionBuffer;
}

void ProcessSelection()
{
    char *answer = AppState.selectionBuffer;

    AppState.openFileRecord.Flags = SelectionFlags;
    if (GetOpenFileNameA(&AppState.openFileRecord) != 1) {
        // A failure such as a too-small buffer leaves the needed size in the
        // buffer's first bytes; do not offer that as the next initial name.
        // A cancel keeps the previous answer.
        if (CommDlgExtendedError())
            answer[0] = '\0';
        return;
    }
    // An answer too long for the buffer is not used.
    if (!OpenFileAnswerIsComplete(answer, sizeof AppState.selectionBuffer))
        return;

    int firstLength = lstrlenA(answer);
    if (!answer[firstLength + 1]) {
        lstrcpyA(AppState.pathBuffer, answer);
        PatchListedPath(true);
        return;
    }

    // A folder, then names. The backslash is added even after a root folder
    // that already ends in one; Windows reads the doubled one alike. Every
    // joined path fits pathBuffer: a complete answer holds the folder, a
    // NUL, the name and two NULs within the same 256 bytes.
    static_assert(SelectionCapacity <= PathCapacity);
    lstrcpyA(AppState.pathBuffer, answer);
    lstrcatA(AppState.pathBuffer, "\\");
    int folderLength = lstrlenA(AppState.pathBuffer);
    for (const char *name = answer + firstLength + 1; *name; name += lstrlenA(name) + 1) {
        AppState.pathBuffer[folderLength] = '\0';
        lstrcatA(AppState.pathBuffer, name);
        PatchListedPath(true);
    }
}
