#include "../common/app_state.h"
#include "../common/command_line.h"
#include "../common/texts.h"
#include "../dialog/main_dialog.h"
#include "../patch/patch.h"
#include "batch_report.h"

// The exit code tells a batch file whether every file was handled.
constexpr UINT ExitEveryFileHandled = 0; // changed, or needing no change
constexpr UINT ExitSomeFileFailed = 1;   // one was left as it was for a reason

// The box's lines measured as it will draw them.
static bool LineFitsTheBox(const char *line, uint32_t length)
{
    return LineFitsMessageBox(AppState.lineMeasure, line, length);
}

// Patches every file named on the command line, silently, in order, then
// says in one box that the batch is done, naming the files it left as they
// were for a reason, and why. Whether any failed decides the exit code.
static UINT RunBatch(uint32_t tokenCount)
{
    for (uint32_t i = 1; i < tokenCount; i++) {
        // Measured whole: the copy into pathBuffer cuts a longer token.
        const bool fits = GetArgLength(i) < sizeof AppState.pathBuffer;
        GetArg(i, AppState.pathBuffer, sizeof AppState.pathBuffer);
        PatchPath(fits, false);
        if (AppState.stepFailure != StepFailure::None)
            ListFailedFile(AppState.batchFailures, AppState.stepFailure, AppState.pathBuffer, LineFitsTheBox);
    }
    ComposeBatchReport(AppState.batchFailures, AppState.batchReport);
    MessageBoxA(nullptr, AppState.batchReport, TextNoticeCaption, MB_OK);
    return AnyFileFailed(AppState.batchFailures) ? ExitSomeFileFailed : ExitEveryFileHandled;
}

// The process entry point; no runtime start-up runs before it. C linkage
// keeps its symbol _Start@0, which the link names as the entry.
extern "C" void WINAPI Start()
{
    AppState.hInstance = GetModuleHandleA(nullptr);

    uint32_t tokenCount = CountArgs();
    if (static_cast<int32_t>(tokenCount) <= 1)
        ExitProcess(static_cast<UINT>(DialogBoxParamA(AppState.hInstance, "MyDialog", nullptr,
                                                      MainDialogProc, 0)));

    ExitProcess(RunBatch(tokenCount));
}
