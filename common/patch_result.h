// The outcome of one file step. Free of windows.h so the byte rules build natively.
#ifndef VELMORA_PATCH_RESULT_H
#define VELMORA_PATCH_RESULT_H

#include <cstdint>

enum PatchResult : uint32_t {
    NotChanged = 0,
    Changed = 1
};

// Why a file step left its file as it was without reading it.
enum class StepFailure : uint32_t {
    None,         // read: changed, needing no change, or empty
    CouldNotOpen, // missing, a folder, locked, read-only, a name Windows refuses
    CouldNotMap,  // open, but not mapped whole: too large for the address space
    PathTooLong,  // did not fit pathBuffer, so never opened
};

#endif
