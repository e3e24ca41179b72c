/* The outcome of one file step. Free of windows.h so the byte rule builds natively. */
#ifndef VELMORA_PATCH_RESULT_H
#define VELMORA_PATCH_RESULT_H

typedef enum PatchResult {
    NotChanged = 0,
    Changed = 1
} PatchResult;

#endif
