// The texts of a file list, the same in both programs. The source is UTF-8;
// the compiler stores them as code-page-936 (GBK) bytes.
#ifndef VELMORA_FILE_LIST_TEXTS_H
#define VELMORA_FILE_LIST_TEXTS_H

extern const char TextCutMark[];       // after a path that was cut short
constexpr unsigned CutMarkLength = 2;  // its bytes in GBK
extern const char TextLeftOutBefore[]; // the line that counts the files
extern const char TextLeftOutAfter[];  // with no room for theirs

// Why a file was left as it was, before its path: the reasons both
// programs give.
extern const char TextCouldNotOpenTag[];
extern const char TextCouldNotReadTag[];
extern const char TextPathTooLongTag[];
// Before the rest of a long path on a line of its own: as wide as a tag
// and the gap after it.
extern const char TextPathIndent[];

#endif
