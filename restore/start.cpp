#include "../common/command_line.h"
#include "restore_program.h"
#include "restore_state.h"
#include "texts.h"

// The exit code tells a batch file whether every file is whole.
constexpr UINT ExitEveryFileDone = 0; // put back, or nothing to put back
// One is not: unproven, partly put back, could not be opened, read or
// written; or no file was handled because of the open-file dialog.
constexpr UINT ExitSomeFileFailed = 1;

// Restores every file named on the command line, in order. Token 0 names
// the program, whatever it says.
static void RestoreNamedFiles(uint32_t tokenCount)
{
    for (uint32_t i = 1; i < tokenCount; i++) {
        // Measured whole: the copy into pathBuffer cuts a longer token silently.
        const bool fits = GetArgLength(i) < sizeof RestoreState.pathBuffer;
        GetArg(i, RestoreState.pathBuffer, sizeof RestoreState.pathBuffer);
        RestoreListedPath(fits);
    }
}

// The process entry point; no runtime start-up runs before it. C linkage
// keeps its symbol _Start@0, which the link names as the entry.
extern "C" void WINAPI Start()
{
    const uint32_t tokenCount = CountArgs();
    if (tokenCount > 1) {
        RestoreNamedFiles(tokenCount);
    } else {
        switch (RestoreChosenFiles()) {
        case Choice::FilesChosen:
            break;
        case Choice::Cancelled:
            ExitProcess(ExitEveryFileDone);
        case Choice::DidNotFit:
            MessageBoxA(nullptr, TextTooManyChosen, TextRestoreCaption, MB_OK);
            ExitProcess(ExitSomeFileFailed);
        case Choice::Failed: // no dialog to pick from, so nothing was done
            ExitProcess(ExitSomeFileFailed);
        }
    }

    // One box for the whole run.
    ComposeSummary(RestoreState.summary, RestoreState.summaryText);
    MessageBoxA(nullptr, RestoreState.summaryText, TextRestoreCaption, MB_OK);
    ExitProcess(AnyFileNotWhole(RestoreState.summary) ? ExitSomeFileFailed : ExitEveryFileDone);
}
