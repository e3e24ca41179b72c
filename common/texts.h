// The program's user-visible texts. The sources are UTF-8; the compiler
// stores them as code-page-936 (GBK) bytes (-fexec-charset=GBK), which is
// what the ANSI API is given.
#ifndef VELMORA_TEXTS_H
#define VELMORA_TEXTS_H

#include <cstdint>

extern const char TextChangedSuffix[];    // after the path on a changed file
extern const char TextNotChangedSuffix[]; // after the path on any other file
extern const char TextLineFormat[];
extern const char TextBatchDone[];
// Where batch mode could not open or write some files: a count between
// these two, then the files, each on a line of its own (a long one goes on
// in lines opened by the indent).
extern const char TextBatchFailedBefore[];
extern const char TextBatchFailedAfter[];
extern const char TextBatchPathIndent[];
extern const char TextNoticeCaption[];
extern const char TextHintLine[];
extern const char TextHeadline[];
extern const char TextCredit[];
extern const char TextFontFace[];
extern const char TextFileFilters[]; // description/pattern pairs, double-NUL closed
extern const char TextSelectionTooLong[]; // an open-file answer too long for its buffer

// Bytes of either result suffix in GBK ("---" and four characters), checked
// against the texts where they are defined; the line buffers are sized by it.
constexpr uint32_t ResultSuffixLength = 11;
// What the line format puts between the path and the suffix.
constexpr uint32_t LineSeparatorLength = 3;

#endif
