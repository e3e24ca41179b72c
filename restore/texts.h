// VelmoraRestore's user-visible texts. The sources are UTF-8; the compiler
// stores them as code-page-936 (GBK) bytes (-fexec-charset=GBK), which is
// what the ANSI API is given.
#ifndef VELMORA_RESTORE_TEXTS_H
#define VELMORA_RESTORE_TEXTS_H

extern const char TextRestoreCaption[];
extern const char TextChooseTitle[];
extern const char TextRestoreFileFilters[]; // description/pattern pairs, double-NUL closed
extern const char TextTooManyChosen[];

// The summary: four counts, each a label, the number and the unit.
extern const char TextRestoredLabel[];
extern const char TextNothingToRestoreLabel[];
extern const char TextUnprovenLabel[]; // unproven and partly restored
// Under that count where it is not 0: what was done with those files, and
// the way back to the photo as it was.
extern const char TextUnprovenNextStep[];
extern const char TextFailedLabel[];
extern const char TextFilesUnit[];
// Then a heading and one line per file not whole: its outcome's tag, a
// gap and the path (on more lines where it is long), as a file list
// (common/file_list.h) lays it out.
extern const char TextNotWholeHeading[];
extern const char TextUnprovenTag[];
extern const char TextPartlyRestoredTag[];
extern const char TextCouldNotWriteTag[];
// The tags 无法打开, 无法读取 and 路径太长, and the indent of a long path's
// further lines, are Velmora's too (common/file_list_texts.h).

#endif
