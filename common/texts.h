/* The program's user-visible texts. The sources are UTF-8; the compiler
   stores them as code-page-936 (GBK) bytes (-fexec-charset=GBK), which is
   what the ANSI API is given. */
#ifndef VELMORA_TEXTS_H
#define VELMORA_TEXTS_H

#ifdef __cplusplus
extern "C" {
#endif

extern const char TextChangedSuffix[];    /* after the path on a changed file */
extern const char TextNotChangedSuffix[]; /* after the path on any other file */
extern const char TextLineFormat[];
extern const char TextBatchDone[];
extern const char TextNoticeCaption[];
extern const char TextHintLine[];
extern const char TextHeadline[];
extern const char TextCredit[];
extern const char TextFontFace[];
extern const char TextFileFilters[]; /* description/pattern pairs, double-NUL closed */

#ifdef __cplusplus
}
#endif

#endif
