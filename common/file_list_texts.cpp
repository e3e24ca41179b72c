/*
 * Defines the GBK texts of a file list; the assertion holds the cut mark to the two bytes the line
 * buffers reserve.
 */
#include "file_list_texts.h"

const char TextCutMark[] = "…";
static_assert(sizeof TextCutMark - 1 == CutMarkLength, "the line buffers are sized for the mark's GBK bytes");
const char TextLeftOutBefore[] = "……另有 ";
const char TextLeftOutAfter[] = " 个未列出";
const char TextCouldNotOpenTag[] = "无法打开";
const char TextCouldNotReadTag[] = "无法读取";
const char TextPathTooLongTag[] = "路径太长";
const char TextPathIndent[] = "　　　　  ";
