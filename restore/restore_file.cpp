#include "../common/box_lines.h"
#include "../patch/restore.h"
#include "restore_program.h"
#include "restore_state.h"

// Writes the header the change's block proves over its 8 bytes, and nothing
// else.
static bool WriteBack(HANDLE file, const VelmoraChange &change)
{
    uint8_t header[8];
    RestoredTiffHeader(change.firstDirectory, header);
    DWORD written = 0;
    return SetFilePointer(file, static_cast<LONG>(change.place), nullptr, FILE_BEGIN) == change.place &&
           WriteFile(file, header, sizeof header, &written, nullptr) && written == sizeof header;
}

enum class Pass { Look, Write };

// Goes through Velmora's changes in the bytes seen through `file`, in one
// search from the back, the latest first: a photo it ran on twice (its
// EXIF block, then the multi-picture index behind it) is whole again after
// one run. Looking, it stops at the first change it could put back and
// answers Restored; writing, it puts back each one the file proves, through
// `file`, the handle the bytes were found through. A change the file does
// not prove stays as it is.
static RestoreOutcome UndoInView(HANDLE file, const uint8_t *bytes, uint32_t size, Pass pass)
{
    bool restored = false, unproven = false;
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, bytes, size);
    for (;;) {
        const VelmoraChange change = NextVelmoraChange(search);
        if (change.place == VelmoraChangeNotFound)
            break;
        if (change.firstDirectory == FirstDirectoryUnproven) {
            unproven = true;
            continue;
        }
        if (pass == Pass::Look)
            return Restored;
        if (!WriteBack(file, change))
            return CouldNotWrite;
        restored = true;
    }
    if (restored)
        return unproven ? PartlyRestored : Restored;
    return unproven ? Unproven : NothingToRestore;
}

// Maps the file as it is now through `file` and undoes what it shows.
static RestoreOutcome Undo(HANDLE file, Pass pass)
{
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    const DWORD size = GetFileSize(file, &sizeHigh);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return CouldNotRead;
    // Velmora's rule never changes an empty file, nor one of 2 GiB or more:
    // nothing of these needs reading (an empty file cannot be mapped).
    if (size == 0 || sizeHigh != 0 || size > LargestChangedSize)
        return NothingToRestore;

    // The mapping is exactly `size` bytes, so the view covers every byte the
    // rule reads even when another program has changed the length since:
    // a read-only mapping longer than the file is refused, and the file
    // cannot shrink below a mapping while it exists. Writes through `file`
    // show in the view, as the changes further back are judged.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, size, nullptr);
    if (!mapping)
        return CouldNotRead;
    const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    RestoreOutcome outcome = CouldNotRead;
    if (view) {
        outcome = UndoInView(file, static_cast<const uint8_t *>(view), size, pass);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return outcome;
}

static RestoreOutcome RestoreFile(const char *path)
{
    // The first look lets other programs go on reading and writing, so that
    // a file another program holds open can still be told to need nothing;
    // and it needs no right to write, so neither does a read-only file that
    // needs nothing, which also keeps its modification time.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return CouldNotOpen;
    const RestoreOutcome look = Undo(file, Pass::Look);
    CloseHandle(file);
    if (look != Restored)
        return look;

    // Something to put back. What the look saw may be gone by now, so the
    // changes are found again and written through one handle that lets
    // others read but not write: nobody can change the file between a
    // check and its write. A program that holds it open for writing makes
    // this open fail.
    file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return CouldNotWrite;
    const RestoreOutcome outcome = Undo(file, Pass::Write);
    CloseHandle(file);
    return outcome;
}

// The summary's lines measured as its box will draw them.
static bool LineFitsTheBox(const char *line, uint32_t length)
{
    return LineFitsMessageBox(RestoreState.lineMeasure, line, length);
}

void RestoreListedPath(bool pathFits)
{
    char *path = RestoreState.pathBuffer;
    if (!pathFits)
        DropSplitCharacter(path);
    NoteOutcome(RestoreState.summary, pathFits ? RestoreFile(path) : PathTooLong, path, LineFitsTheBox);
}
