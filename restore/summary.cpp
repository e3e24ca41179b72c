/*
 * Tallies each file's outcome in counts, indexed by the outcome, and lists those not whole;
 * ComposeSummary then turns the finished tallies into the box text.
 */
#include "summary.h"

#include "../common/file_list_texts.h"
#include "texts.h"

namespace {

constexpr char LineBreak[] = "\n";

// Only reached for outcomes that leave a file not whole, so the default stands for PathTooLong
// alone.
const char *OutcomeTag(RestoreOutcome outcome)
{
    switch (outcome) {
    case Unproven:         return TextUnprovenTag;
    case PartlyRestored:   return TextPartlyRestoredTag;
    case CouldNotOpen:     return TextCouldNotOpenTag;
    case CouldNotRead:     return TextCouldNotReadTag;
    case CouldNotWrite:    return TextCouldNotWriteTag;
    default:               return TextPathTooLongTag;
    }
}

// Sums every outcome from first up to OutcomeCount, so it depends on the enum's order: from
// CouldNotOpen it counts the three failures and PathTooLong, from Unproven every outcome but
// Restored and NothingToRestore.
uint32_t CountFrom(const RestoreSummary &summary, RestoreOutcome first)
{
    uint32_t files = 0;
    for (uint32_t outcome = first; outcome < OutcomeCount; outcome++)
        files += summary.counts[outcome];
    return files;
}

// Those that could not be opened, read or written.
uint32_t Failed(const RestoreSummary &summary)
{
    return CountFrom(summary, CouldNotOpen);
}

void AppendCount(TextBuffer &out, const char *label, uint32_t files)
{
    Append(out, label);
    AppendNumber(out, files);
    Append(out, TextFilesUnit);
}

} // namespace

void NoteOutcome(RestoreSummary &summary, RestoreOutcome outcome, const char *path, LineFits lineFits)
{
    summary.counts[outcome]++;
    if (outcome != Restored && outcome != NothingToRestore)
        ListFile(summary.notWhole, OutcomeTag(outcome), TextPathIndent, path, outcome == PathTooLong, lineFits);
}

bool AnyFileNotWhole(const RestoreSummary &summary)
{
    return CountFrom(summary, Unproven) != 0;
}

void ComposeSummary(const RestoreSummary &summary, char *text)
{
    TextBuffer out = {text, SummaryTextCapacity, 0};
    text[0] = '\0';
    AppendCount(out, TextRestoredLabel, summary.counts[Restored]);
    Append(out, LineBreak);
    AppendCount(out, TextNothingToRestoreLabel, summary.counts[NothingToRestore]);
    Append(out, LineBreak);
    // A partly restored file counts here too, so 2 unproven and 1 partly restored show as 3.
    const uint32_t unproven = summary.counts[Unproven] + summary.counts[PartlyRestored];
    AppendCount(out, TextUnprovenLabel, unproven);
    Append(out, LineBreak);
    if (unproven) {
        Append(out, TextUnprovenNextStep);
        Append(out, LineBreak);
    }
    AppendCount(out, TextFailedLabel, Failed(summary));

    // With every file whole the text ends at the failed count, with no trailing break and no list.
    if (!AnyFileNotWhole(summary))
        return;
    Append(out, LineBreak);
    Append(out, LineBreak);
    Append(out, TextNotWholeHeading);
    AppendFileList(out, summary.notWhole);
}
