/*
 * Defines the program's visible texts as GBK bytes; the assertions tie the suffix and line-format
 * lengths to the constants that size the line buffers, so an outgrown text stops the build.
 */
#include "texts.h"

#include "velmora_version.h" // generated from the version in project()

const char TextChangedSuffix[] = "---修改成功";
const char TextNotChangedSuffix[] = "---修改错误";
const char TextLineFormat[] = "%s%s---%s";
const char TextBatchDone[] = "已修改完成";
const char TextBatchFailedBefore[] = "有 ";
const char TextBatchFailedAfter[] = " 个文件未能修改，保持原样：";
const char TextRenameTag[] = "需要改名";
const char TextNoticeCaption[] = "提示";
const char TextHintLine[] = "----将图片拖至界面中，或点“修改文件”按钮----";
const char TextHeadline[] = "解决Win7图片查看器提示内存不够无法查看问题";
const char TextCredit[] = "Velmora " VELMORA_VERSION_TEXT;
const char TextFontFace[] = "宋体";
// Each pair is NUL-separated; the literal's own NUL adds the second one that closes the list.
const char TextFileFilters[] = "JPG Files\0*.jpg\0All Files\0*.*\0";
const char TextSelectionTooLong[] = "选择的文件太多，没有修改任何文件。\n请少选一些，或者把照片拖到窗口中。";

static_assert(sizeof TextChangedSuffix - 1 == ResultSuffixLength &&
              sizeof TextNotChangedSuffix - 1 == ResultSuffixLength,
              "the result suffixes are not the GBK bytes the line buffers are sized for");
// Three `%s` of two bytes each around the separator's bytes.
static_assert(sizeof TextLineFormat - 1 == 2 + 2 + LineSeparatorLength + 2);
