#include "batch_report.h"

#include "../common/texts.h"

void ListFailedFile(FileList &failures, const char *path, bool pathCut, LineFits lineFits)
{
    ListFile(failures, "", TextBatchPathIndent, path, pathCut, lineFits);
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
