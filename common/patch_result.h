// The outcome of one file step. Free of windows.h so the byte rules build natively.
#ifndef VELMORA_PATCH_RESULT_H
#define VELMORA_PATCH_RESULT_H

#include <cstdint>

enum PatchResult : uint32_t {
    NotChanged = 0,
    Changed = 1
};

#endif
