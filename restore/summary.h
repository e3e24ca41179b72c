// What VelmoraRestore did to each file, and the text of the one box that
// sums it up. Free of windows.h: builds and runs natively.
#ifndef VELMORA_RESTORE_SUMMARY_H
#define VELMORA_RESTORE_SUMMARY_H

#include <cstdint>

#include "../common/file_list.h"

// One file's outcome. All but Restored and NothingToRestore leave a file
// not whole, or not known to be whole, and make the exit code 1.
enum RestoreOutcome : uint32_t {
    Restored,         // every change of Velmora's is put back
    NothingToRestore, // no change of Velmora's there, or a genuine little-endian block
    Unproven,         // Velmora's bytes stand, but the file does not prove what stood before
    PartlyRestored,   // some changes put back, another one unproven
    CouldNotOpen,     // missing, a folder, held by another program, ...
    CouldNotRead,     // open, but its size or bytes could not be read
    CouldNotWrite,    // a change to put back, but the file refused the write
    PathTooLong,      // too long for the path buffer, so never opened
    OutcomeCount
};

// The box text holds the lines that name the files not restored and the
// counts around them.
constexpr uint32_t SummaryTextCapacity = FileListCapacity + 256;

struct RestoreSummary {
    uint32_t counts[OutcomeCount];
    FileList notWhole; // a line for each file not whole, while they fit
};

// Counts `outcome`. A file that is not whole (neither restored nor in need
// of nothing) is also listed in `notWhole` with its outcome and `path`.
void NoteOutcome(RestoreSummary &summary, RestoreOutcome outcome, const char *path, LineFits lineFits);

// Whether any file is not whole: unproven, partly restored, or one that
// could not be opened, read or written.
bool AnyFileNotWhole(const RestoreSummary &summary);

// The box text into `text` (SummaryTextCapacity bytes), NUL-closed: the
// four counts (under that of the unproven, where there are any, the next
// step for them), then the files not whole, then how many of those had no
// room to be named.
void ComposeSummary(const RestoreSummary &summary, char *text);

#endif
