// What VelmoraRestore did to each file, and the text of the one box that
// sums it up. Free of windows.h: builds and runs natively.
#ifndef VELMORA_RESTORE_SUMMARY_H
#define VELMORA_RESTORE_SUMMARY_H

#include <cstdint>

// One file's outcome. All but Restored and NothingToRestore are failures,
// which make the exit code 1.
enum RestoreOutcome : uint32_t {
    Restored,         // Velmora's change is put back
    NothingToRestore, // no change of Velmora's is provably there
    CouldNotOpen,     // missing, a folder, held by another program, ...
    CouldNotRead,     // open, but its size or bytes could not be read
    CouldNotWrite,    // a change to put back, but the file refused the write
    PathTooLong,      // too long for the path buffer, so never opened
    OutcomeCount
};

// Room for the lines that name the files not restored; the box text holds
// them and the counts around them.
constexpr uint32_t SummaryNamesCapacity = 1024;
constexpr uint32_t SummaryTextCapacity = SummaryNamesCapacity + 256;

struct RestoreSummary {
    uint32_t counts[OutcomeCount];
    uint32_t listed; // files with a line in `names`
    uint32_t namesLength;
    char names[SummaryNamesCapacity];
};

// Counts `outcome`. A file not restored also gets a line in `names`, its
// outcome and `path`, while there is room for it and for every earlier one:
// the lines stay in order, and whatever is left out is left out at the end.
void NoteOutcome(RestoreSummary &summary, RestoreOutcome outcome, const char *path);

// Whether any file could not be opened, read or written.
bool AnyFileFailed(const RestoreSummary &summary);

// The box text into `text` (SummaryTextCapacity bytes), NUL-closed: the
// three counts, then the files not restored, then how many of those had no
// room to be named.
void ComposeSummary(const RestoreSummary &summary, char *text);

#endif
