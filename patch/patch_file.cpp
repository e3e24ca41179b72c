#include "../common/app_state.h"
#include "../common/file_list_texts.h"
#include "../common/texts.h"
#include "../dialog/main_dialog.h"
#include "patch.h"

void OpenForPatching(const char *path)
{
    AppState.hFile = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_ARCHIVE, nullptr);
}

// Another program may change the file's length between the mapping and
// GetFileSize (it is opened with write sharing), so never trust the size
// beyond what the view really covers.
static DWORD BytesCoveredByView(DWORD fileSize)
{
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(AppState.pView, &region, sizeof region))
        return 0;
    return fileSize < region.RegionSize ? fileSize : static_cast<DWORD>(region.RegionSize);
}

void PatchPath(bool pathFits, bool report)
{
    if (pathFits) {
        OpenForPatching(AppState.pathBuffer);
    } else {
        // The copy into pathBuffer may have split a character, whose lead
        // byte would swallow the next byte shown after it.
        DropSplitCharacter(AppState.pathBuffer);
        AppState.hFile = INVALID_HANDLE_VALUE;
    }
    AppState.pathCut = !pathFits;
    PatchFile(report);
}

void PatchFile(bool report)
{
    AppState.patchResult = NotChanged;
    AppState.stepFailure = AppState.hFile != INVALID_HANDLE_VALUE ? StepFailure::None
                           : AppState.pathCut                    ? StepFailure::PathTooLong
                                                                 : StepFailure::CouldNotOpen;

    // A file that could not be opened, is empty or does not fit the address
    // space goes on to the report as not changed, with nothing left held.
    if (AppState.hFile != INVALID_HANDLE_VALUE) {
        AppState.hMapping = CreateFileMappingA(AppState.hFile, nullptr, PAGE_READWRITE, 0, 0, nullptr);
        if (AppState.hMapping)
            AppState.pView = static_cast<BYTE *>(MapViewOfFile(AppState.hMapping, FILE_MAP_WRITE, 0, 0, 0));
        if (!AppState.pView) {
            // An empty file cannot be mapped, and holds nothing to change.
            DWORD sizeHigh = 0;
            if (GetFileSize(AppState.hFile, &sizeHigh) != 0 || sizeHigh != 0)
                AppState.stepFailure = StepFailure::CouldNotMap;
        } else {
            AppState.fileSize = BytesCoveredByView(GetFileSize(AppState.hFile, nullptr));
            if (RewriteTiffHeader(AppState.pView, AppState.fileSize) == Changed) {
                AppState.patchResult = Changed;
                // The change is already in the file through the view; the
                // write-back's outcome does not alter the report.
                WriteFile(AppState.hFile, AppState.pView, AppState.fileSize,
                          &AppState.bytesWritten, nullptr);
            }
        }
        CloseHandle(AppState.hFile);
    }
    AppState.hFile = nullptr;

    if (report) {
        wsprintfA(AppState.lineBuffer, TextLineFormat, AppState.pathBuffer, AppState.pathCut ? TextCutMark : "",
                  AppState.patchResult == Changed ? TextChangedSuffix : TextNotChangedSuffix);
        AddListLine(AppState.lineBuffer);
    }

    if (AppState.pView)
        UnmapViewOfFile(AppState.pView);
    if (AppState.hMapping)
        CloseHandle(AppState.hMapping);
    AppState.hMapping = nullptr;
    AppState.pView = nullptr;
}
