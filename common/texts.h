// The program's user-visible texts. The sources are UTF-8; the compiler
// stores them as code-page-936 (GBK) bytes (-fexec-charset=GBK), which is
// what the ANSI API is given.
#ifndef VELMORA_TEXTS_H
#define VELMORA_TEXTS_H

#include <cstdint>

extern const char TextChangedSuffix[];    // after the path on a changed file
extern const char TextNotChangedSuffix[]; // after the path on any other file
extern const char TextLineFormat[]; // the path, the cut mark or nothing, the suffix
extern const char TextBatchDone[];
// Where batch mode left some files as they were for a reason: a count
// between these two, then the files, each on a line of its own opened by
// its reason (common/file_list_texts.h); a long one goes on in lines
// opened by the indent there.
extern const char TextBatchFailedBefore[];
extern const char TextBatchFailedAfter[];
// The reason for a name that holds '?', a character the ANSI code page
// lacks: renaming the file is what helps.
extern const char TextRenameTag[];
extern const char TextNoticeCaption[];
extern const char TextHintLine[];
extern const char TextHeadline[];
extern const char TextCredit[]; // the program's name and version
extern const char TextFontFace[];
extern const char TextFileFilters[]; // description/pattern pairs, double-NUL closed
extern const char TextSelectionTooLong[]; // an open-file answer too long for its buffer

// Bytes of either result suffix in GBK ("---" and four characters), checked
// against the texts where they are defined; the line buffers are sized by it.
constexpr uint32_t ResultSuffixLength = 11;
// What the line format puts between the path and the suffix.
constexpr uint32_t LineSeparatorLength = 3;

#endif
