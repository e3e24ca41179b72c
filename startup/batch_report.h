// The text of batch mode's one box. Free of windows.h: builds and runs
// natively.
#ifndef VELMORA_BATCH_REPORT_H
#define VELMORA_BATCH_REPORT_H

#include <cstdint>

#include "../common/file_list.h"
#include "../common/patch_result.h"

// The completion text, a count line and the file list, with room to spare.
constexpr uint32_t BatchReportCapacity = FileListCapacity + 128;

// Lists a file that batch mode left as it was, `why` the file step did not
// read it, opened by that reason as VelmoraRestore lists its files; a path
// too long for the path buffer arrives cut short.
void ListFailedFile(FileList &failures, StepFailure why, const char *path, LineFits lineFits);

// The box text into `text` (BatchReportCapacity bytes), NUL-closed: that
// the batch is done and, where any file failed, how many and which.
void ComposeBatchReport(const FileList &failures, char *text);

// Whether the box must report failures, and the exit code say so.
bool AnyFileFailed(const FileList &failures);

#endif
