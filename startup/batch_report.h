// The text of batch mode's one box. Free of windows.h: builds and runs
// natively.
#ifndef VELMORA_BATCH_REPORT_H
#define VELMORA_BATCH_REPORT_H

#include <cstdint>

#include "../common/file_list.h"

// The completion text, a count line and the file list, with room to spare.
constexpr uint32_t BatchReportCapacity = FileListCapacity + 128;

// Lists a file that batch mode could not open or write, so left as it was;
// a path too long for the path buffer arrives cut short (`pathCut`).
void ListFailedFile(FileList &failures, const char *path, bool pathCut, LineFits lineFits);

// The box text into `text` (BatchReportCapacity bytes), NUL-closed: that
// the batch is done and, where any file failed, how many and which.
void ComposeBatchReport(const FileList &failures, char *text);

// Whether the box must report failures, and the exit code say so.
bool AnyFileFailed(const FileList &failures);

#endif
