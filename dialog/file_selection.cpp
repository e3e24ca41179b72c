#include "../common/app_state.h"
#include "../common/open_file_answer.h"
#include "../common/texts.h"
#include "../patch/patch.h"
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

// Copies `text` into pathBuffer from `offset` on as far as it fits; true
// when all of it did.
static bool CopyIntoPath(int offset, const char *text)
{
    const int room = static_cast<int>(sizeof AppState.pathBuffer) - offset;
    lstrcpynA(AppState.pathBuffer + offset, text, room);
    return lstrlenA(text) < room;
}

// What did not fit is neither used nor offered as the next initial name:
// the box says so, and no file is touched.
static void RefuseSelection(HWND hDlg)
{
    AppState.selectionBuffer[0] = '\0';
    MessageBoxA(hDlg, TextSelectionTooLong, TextNoticeCaption, MB_OK);
}

void ProcessSelection(HWND hDlg)
{
    char *answer = AppState.selectionBuffer;

    AppState.openFileRecord.Flags = SelectionFlags;
    if (GetOpenFileNameA(&AppState.openFileRecord) != 1) {
        // A failure such as a too-small buffer leaves the needed size in the
        // buffer's first bytes; do not offer that as the next initial name.
        // A cancel keeps the previous answer.
        switch (CommDlgExtendedError()) {
        case 0:                    break;
        case FNERR_BUFFERTOOSMALL: RefuseSelection(hDlg); break;
        default:                   answer[0] = '\0'; break;
        }
        return;
    }
    // The dialog can also report success with the buffer filled to its end.
    if (!OpenFileAnswerIsComplete(answer, sizeof AppState.selectionBuffer)) {
        RefuseSelection(hDlg);
        return;
    }

    // One file comes as its whole path. A path that does not fit pathBuffer
    // is listed cut and never opened.
    int firstLength = lstrlenA(answer);
    if (!answer[firstLength + 1]) {
        PatchPath(CopyIntoPath(0, answer), true);
        return;
    }

    // A folder, then names. The backslash is added even after a root folder
    // that already ends in one; Windows reads the doubled one alike.
    const bool folderFits = CopyIntoPath(0, answer) && CopyIntoPath(firstLength, "\\");
    const int folderLength = lstrlenA(AppState.pathBuffer);
    for (const char *name = answer + firstLength + 1; *name; name += lstrlenA(name) + 1)
        PatchPath(CopyIntoPath(folderLength, name) && folderFits, true);
}
