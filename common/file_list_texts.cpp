#include "file_list_texts.h"

const char TextCutMark[] = "…";
const char TextLeftOutBefore[] = "……另有 ";
const char TextLeftOutAfter[] = " 个未列出";
