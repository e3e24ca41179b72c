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
extern const char TextFailedLabel[];
extern const char TextFilesUnit[];
// Then a heading and one line per file not whole: its outcome's tag, a
// gap and the path (on more lines where it is long), as a file list
// (common/file_list.h) lays it out.
extern const char TextNotWholeHeading[];
extern const char TextUnprovenTag[];
extern const char TextPartlyRestoredTag[];
extern const char TextCouldNotOpenTag[];
extern const char TextCouldNotReadTag[];
extern const char TextCouldNotWriteTag[];
extern const char TextPathTooLongTag[];
// Before the rest of a long path on a line of its own: as wide as a tag
// and the gap after it.
extern const char TextPathIndent[];

#endif
