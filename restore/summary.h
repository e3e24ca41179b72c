// What VelmoraRestore did to each file, and the text of the one box that
// sums it up. Free of windows.h: builds and runs natively.
#ifndef VELMORA_RESTORE_SUMMARY_H
#define VELMORA_RESTORE_SUMMARY_H

#include <cstdint>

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

// Whether one line of the box's text, the `length` bytes at `line`, shows
// whole, without the box breaking it. The program measures the line in the
// box's own font; the tests count bytes.
using LineFits = bool (*)(const char *line, uint32_t length);

// Counts `outcome`. A file that is not whole (neither restored nor in need
// of nothing) also gets a line in `names`, its outcome and `path`, while
// there is room for it and for every earlier one: the lines stay in order,
// and whatever is left out is left out at the end. A long path goes on in
// more lines where one would not fit.
void NoteOutcome(RestoreSummary &summary, RestoreOutcome outcome, const char *path, LineFits lineFits);

// Whether any file is not whole: unproven, partly restored, or one that
// could not be opened, read or written.
bool AnyFileNotWhole(const RestoreSummary &summary);

// The box text into `text` (SummaryTextCapacity bytes), NUL-closed: the
// four counts, then the files not whole, then how many of those had no
// room to be named.
void ComposeSummary(const RestoreSummary &summary, char *text);

#endif
