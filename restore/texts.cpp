/*
 * Holds the program's visible strings as GBK bytes. The filter ends with an explicit NUL that,
 * with the literal's own terminator, makes the double NUL closing its description/pattern pairs.
 */
#include "texts.h"

const char TextRestoreCaption[] = "Velmora 还原";
const char TextChooseTitle[] = "选择要还原的照片";
const char TextRestoreFileFilters[] = "JPEG 照片\0*.jpg;*.jpeg\0所有文件\0*.*\0";
const char TextTooManyChosen[] = "选择的文件太多，没有处理任何文件。\n请分几次选择。";

const char TextRestoredLabel[] = "已还原：";
const char TextNothingToRestoreLabel[] = "无需还原：";
const char TextUnprovenLabel[] = "无法确认：";
const char TextUnprovenNextStep[] = "未确认处未改动，请用修改前保存的副本恢复。";
const char TextFailedLabel[] = "无法打开、读取或写入：";
const char TextFilesUnit[] = " 个文件";
const char TextNotWholeHeading[] = "未完整还原的文件：";
const char TextUnprovenTag[] = "无法确认";
const char TextPartlyRestoredTag[] = "部分还原";
const char TextCouldNotWriteTag[] = "无法写入";
