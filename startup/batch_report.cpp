#include "batch_report.h"

#include "../common/file_list_texts.h"
#include "../common/texts.h"

namespace {

// A character the ANSI code page lacks (a Korean name's, say) reaches the
// program as '?', which no Windows file name holds: such a path names no
// file, and only another name helps.
bool HoldsQuestionMark(const char *path)
{
    for (; *path; path++)
        if (*path == '?')
            return true;
    return false;
}

const char *FailureTag(StepFailure why, const char *path)
{
    switch (why) {
    case StepFailure::CouldNotMap: return TextCouldNotReadTag;
    case StepFailure::PathTooLong: return TextPathTooLongTag;
    default:                       return HoldsQuestionMark(path) ? TextRenameTag : TextCouldNotOpenTag;
    }
}

} // namespace

void ListFailedFile(FileList &failures, StepFailure why, const char *path, LineFits lineFits)
{
    ListFile(failures, FailureTag(why, path), TextPathIndent, path, why == StepFailure::PathTooLong, lineFits);
}

bool AnyFileFailed(const FileList &failures)
{
    return failures.named + failures.leftOut != 0;
}

void ComposeBatchReport(const FileList &failures, char *text)
{
    TextBuffer out = {text, BatchReportCapacity, 0};
    text[0] = '\0';
    // Files changed or needing nothing are not told apart: batch mode has
    // no per-file report, only the failures that left a file as it was.
    Append(out, TextBatchDone);
    if (!AnyFileFailed(failures))
        return;
    Append(out, "\n\n");
    Append(out, TextBatchFailedBefore);
    AppendNumber(out, failures.named + failures.leftOut);
    Append(out, TextBatchFailedAfter);
    AppendFileList(out, failures);
}
