#include "../common/app_state.h"
#include "../common/command_line.h"
#include "../common/texts.h"
#include "../dialog/main_dialog.h"
#include "../patch/patch.h"

// Patches every file named on the command line, silently, in order.
static void RunBatch(uint32_t tokenCount)
{
    for (uint32_t i = 1; i < tokenCount; i++) {
        // A token too long for pathBuffer would arrive cut short and could
        // name another, existing file: skip it rather than open that.
        if (GetArgLength(i) >= sizeof AppState.pathBuffer)
            continue;
        GetArg(i, AppState.pathBuffer, sizeof AppState.pathBuffer);
        OpenForPatching(AppState.pathBuffer);
        PatchFile(false);
    }
    // Shown once, whatever the single files gave: batch mode reports no
    // per-file outcome.
    MessageBoxA(nullptr, TextBatchDone, TextNoticeCaption, MB_OK);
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

    RunBatch(tokenCount);
    ExitProcess(0);
}
