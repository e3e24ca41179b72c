#include "../common/open_file_answer.h"
#include "restore_program.h"
#include "restore_state.h"
#include "texts.h"

static_assert(OpenFileRecordSizeV4 <= sizeof(OPENFILENAMEA));

constexpr DWORD SelectionFlags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST |
                                 OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;

// Appends `text` to pathBuffer as far as it fits; true when all of it did.
static bool AppendToPath(const char *text)
{
    char *path = RestoreState.pathBuffer;
    const int length = lstrlenA(path);
    const int room = static_cast<int>(sizeof RestoreState.pathBuffer) - length;
    lstrcpynA(path + length, text, room);
    return lstrlenA(text) < room;
}

// Whether the folder's last character is a backslash, as a drive's root
// folder ("C:\") comes; a second byte of a double-byte character is not.
static bool EndsInBackslash(const char *folder)
{
    const char *end = folder + lstrlenA(folder);
    return end != folder && *CharPrevA(folder, end) == '\\';
}

Choice RestoreChosenFiles()
{
    OPENFILENAMEA &record = RestoreState.openFileRecord;
    record.lStructSize = OpenFileRecordSizeV4;
    record.lpstrFilter = TextRestoreFileFilters;
    record.lpstrFile = RestoreState.selectionBuffer;
    record.nMaxFile = sizeof RestoreState.selectionBuffer;
    record.lpstrTitle = TextChooseTitle;
    record.Flags = SelectionFlags;
    if (!GetOpenFileNameA(&record)) {
        switch (CommDlgExtendedError()) {
        case 0:                    return Choice::Cancelled;
        case FNERR_BUFFERTOOSMALL: return Choice::DidNotFit;
        default:                   return Choice::Failed;
        }
    }
    const char *answer = RestoreState.selectionBuffer;
    if (!OpenFileAnswerIsComplete(answer, sizeof RestoreState.selectionBuffer))
        return Choice::DidNotFit;

    // One file comes as its whole path.
    const char *firstName = answer + lstrlenA(answer) + 1;
    if (!*firstName) {
        RestoreState.pathBuffer[0] = '\0';
        RestoreListedPath(AppendToPath(answer));
        return Choice::FilesChosen;
    }

    // Several come as their folder, then their names, each NUL-closed.
    const bool addBackslash = !EndsInBackslash(answer);
    for (const char *name = firstName; *name; name += lstrlenA(name) + 1) {
        RestoreState.pathBuffer[0] = '\0';
        RestoreListedPath(AppendToPath(answer) && (!addBackslash || AppendToPath("\\")) && AppendToPath(name));
    }
    return Choice::FilesChosen;
}
