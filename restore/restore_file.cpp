#include "../patch/restore.h"
#include "restore_program.h"
#include "restore_state.h"

// A file is opened for reading first and for writing only once there is
// something to put back: a file that needs nothing (a read-only one too) is
// never opened for writing, so it cannot fail for that reason and keeps
// its modification time.

// The place of Velmora's latest change in the open file, or
// VelmoraChangeNotFound; false when the file could not be read.
static bool FindChange(HANDLE file, uint32_t &place)
{
    place = VelmoraChangeNotFound;
    DWORD sizeHigh = 0;
    SetLastError(NO_ERROR);
    const DWORD size = GetFileSize(file, &sizeHigh);
    if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return false;
    // Velmora's rule never changes an empty file, nor one of 2 GiB or more:
    // nothing of these needs reading (an empty file cannot be mapped).
    if (size == 0 || sizeHigh != 0 || size > LargestChangedSize)
        return true;

    // The mapping is exactly `size` bytes, so the view covers every byte the
    // rule reads even when another program has changed the length since:
    // a read-only mapping longer than the file is refused, and the file
    // cannot shrink below a mapping while it exists.
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, size, nullptr);
    if (!mapping)
        return false;
    const void *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (view) {
        place = FindVelmoraChange(static_cast<const uint8_t *>(view), size);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return view != nullptr;
}

// Writes RestoredTiffHeader at `place`, its 8 bytes and nothing else.
static bool WriteBack(const char *path, uint32_t place)
{
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool wrote = SetFilePointer(file, static_cast<LONG>(place), nullptr, FILE_BEGIN) == place &&
                       WriteFile(file, RestoredTiffHeader, sizeof RestoredTiffHeader, &written, nullptr) &&
                       written == sizeof RestoredTiffHeader;
    CloseHandle(file);
    return wrote;
}

static RestoreOutcome RestoreFile(const char *path)
{
    // Shared for reading and writing, so that a file another program holds
    // open can still be read; not for deleting, so that while this handle
    // is open nobody can rename or delete the file, and the path opened
    // for writing names the very file that was read.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return CouldNotOpen;

    // Every change of Velmora's is undone, the latest first: a photo it ran
    // on twice (its EXIF block, then the multi-picture index behind it) is
    // whole again after one run. A header written back ends the next search
    // before it, so the places go down; one that does not shows that the
    // write never reached the file.
    RestoreOutcome outcome = NothingToRestore;
    for (uint32_t last = VelmoraChangeNotFound;;) {
        uint32_t place;
        if (!FindChange(file, place)) {
            outcome = CouldNotRead;
            break;
        }
        if (place == VelmoraChangeNotFound)
            break;
        if (place >= last || !WriteBack(path, place)) {
            outcome = CouldNotWrite;
            break;
        }
        outcome = Restored;
        last = place;
    }
    CloseHandle(file);
    return outcome;
}

// A cut may have split a double-byte character of the ANSI code page: its
// lone first byte would run into whatever the summary puts after the path.
static void DropSplitCharacter(char *text)
{
    for (char *p = text; *p; p++) {
        if (!IsDBCSLeadByte(static_cast<BYTE>(*p)))
            continue;
        if (!p[1]) {
            *p = '\0';
            return;
        }
        p++;
    }
}

void RestoreListedPath(bool pathFits)
{
    char *path = RestoreState.pathBuffer;
    if (!pathFits)
        DropSplitCharacter(path);
    NoteOutcome(RestoreState.summary, pathFits ? RestoreFile(path) : PathTooLong, path);
}
