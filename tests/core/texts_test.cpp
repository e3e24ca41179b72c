// Both programs' texts reach the ANSI API as code-page-936 bytes, exactly.
#include <gtest/gtest.h>

#include <string>

#include "common/texts.h"
#include "common/file_list_texts.h"
#include "restore/texts.h"

namespace {

// Pairs one text constant with the exact bytes it must hold, so each row of the table below checks
// one text.
struct TextCase {
    // Read through std::string(text), so it must not be null, and only the bytes up to its first
    // zero byte are compared.
    const char *text;
    // Kept as std::string so the escaped literal is compared byte by byte, length included.
    std::string gbk;
};

// Checks each text against its expected bytes separately, so a changed wording or a changed
// encoding shows as a mismatch that prints both byte strings.
TEST(Texts, AreGbkBytes)
{
    // A text that has no row here is never checked. Adding or rewording a text therefore needs a
    // row with its exact bytes, written as escapes so the check does not depend on how the
    // compiler reads the source file.
    const TextCase cases[] = {
        {TextBatchDone, "\xD2\xD1\xD0\xDE\xB8\xC4\xCD\xEA\xB3\xC9"},                 // 已修改完成
        {TextBatchFailedBefore, "\xD3\xD0 "},                                        // 有
        {TextBatchFailedAfter, " \xB8\xF6\xCE\xC4\xBC\xFE\xCE\xB4\xC4\xDC\xD0\xDE\xB8\xC4\xA3\xAC"
                               "\xB1\xA3\xB3\xD6\xD4\xAD\xD1\xF9\xA3\xBA"},                    //  个文件未能修改，保持原样：
        {TextRenameTag, "\xD0\xE8\xD2\xAA\xB8\xC4\xC3\xFB"},                             // 需要改名
        {TextNoticeCaption, "\xCC\xE1\xCA\xBE"},                                     // 提示
        {TextChangedSuffix, "---\xD0\xDE\xB8\xC4\xB3\xC9\xB9\xA6"},                  // ---修改成功
        {TextNotChangedSuffix, "---\xD0\xDE\xB8\xC4\xB4\xED\xCE\xF3"},               // ---修改错误
        {TextFontFace, "\xCB\xCE\xCC\xE5"},                                          // 宋体
        {TextHintLine, "----\xBD\xAB\xCD\xBC\xC6\xAC\xCD\xCF\xD6\xC1\xBD\xE7\xC3\xE6\xD6\xD0"
                       "\xA3\xAC\xBB\xF2\xB5\xE3\xA1\xB0\xD0\xDE\xB8\xC4\xCE\xC4\xBC\xFE\xA1\xB1"
                       "\xB0\xB4\xC5\xA5----"},                                      // ----将图片拖至界面中，或点“修改文件”按钮----
        {TextHeadline, "\xBD\xE2\xBE\xF6Win7\xCD\xBC\xC6\xAC\xB2\xE9\xBF\xB4\xC6\xF7\xCC\xE1"
                       "\xCA\xBE\xC4\xDA\xB4\xE6\xB2\xBB\xB9\xBB\xCE\xDE\xB7\xA8\xB2\xE9\xBF\xB4"
                       "\xCE\xCA\xCC\xE2"},                                          // 解决Win7图片查看器提示内存不够无法查看问题
        {TextCredit, "Velmora 2.1.0.2"},                                           // the name and version, no address
        {TextSelectionTooLong, "\xD1\xA1\xD4\xF1\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0\xA3\xAC\xC3\xBB\xD3\xD0"
                               "\xD0\xDE\xB8\xC4\xC8\xCE\xBA\xCE\xCE\xC4\xBC\xFE\xA1\xA3\n"
                               "\xC7\xEB\xC9\xD9\xD1\xA1\xD2\xBB\xD0\xA9\xA3\xAC\xBB\xF2\xD5\xDF\xB0\xD1"
                               "\xD5\xD5\xC6\xAC\xCD\xCF\xB5\xBD\xB4\xB0\xBF\xDA\xD6\xD0\xA1\xA3"}, // 选择的文件太多，没有修改任何文件。\n请少选一些，或者把照片拖到窗口中。
        // VelmoraRestore's
        {TextRestoreCaption, "Velmora \xBB\xB9\xD4\xAD"},                              // Velmora 还原
        {TextChooseTitle, "\xD1\xA1\xD4\xF1\xD2\xAA\xBB\xB9\xD4\xAD\xB5\xC4\xD5\xD5\xC6\xAC"}, // 选择要还原的照片
        {TextTooManyChosen, "\xD1\xA1\xD4\xF1\xB5\xC4\xCE\xC4\xBC\xFE\xCC\xAB\xB6\xE0\xA3\xAC\xC3\xBB\xD3\xD0"
                            "\xB4\xA6\xC0\xED\xC8\xCE\xBA\xCE\xCE\xC4\xBC\xFE\xA1\xA3\n"
                            "\xC7\xEB\xB7\xD6\xBC\xB8\xB4\xCE\xD1\xA1\xD4\xF1\xA1\xA3"},      // 选择的文件太多，没有处理任何文件。\n请分几次选择。
        {TextRestoredLabel, "\xD2\xD1\xBB\xB9\xD4\xAD\xA3\xBA"},                       // 已还原：
        {TextNothingToRestoreLabel, "\xCE\xDE\xD0\xE8\xBB\xB9\xD4\xAD\xA3\xBA"},       // 无需还原：
        {TextUnprovenLabel, "\xCE\xDE\xB7\xA8\xC8\xB7\xC8\xCF\xA3\xBA"},               // 无法确认：
        {TextUnprovenNextStep, "\xCE\xB4\xC8\xB7\xC8\xCF\xB4\xA6\xCE\xB4\xB8\xC4\xB6\xAF\xA3\xAC\xC7\xEB\xD3\xC3"
                                 "\xD0\xDE\xB8\xC4\xC7\xB0\xB1\xA3\xB4\xE6\xB5\xC4\xB8\xB1\xB1\xBE\xBB\xD6\xB8\xB4\xA1\xA3"}, // 未确认处未改动，请用修改前保存的副本恢复。
        {TextFailedLabel, "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xA1\xA2\xB6\xC1\xC8\xA1\xBB\xF2\xD0\xB4\xC8\xEB\xA3\xBA"}, // 无法打开、读取或写入：
        {TextFilesUnit, " \xB8\xF6\xCE\xC4\xBC\xFE"},                                  //  个文件
        {TextNotWholeHeading, "\xCE\xB4\xCD\xEA\xD5\xFB\xBB\xB9\xD4\xAD\xB5\xC4\xCE\xC4\xBC\xFE\xA3\xBA"}, // 未完整还原的文件：
        {TextUnprovenTag, "\xCE\xDE\xB7\xA8\xC8\xB7\xC8\xCF"},                         // 无法确认
        {TextPartlyRestoredTag, "\xB2\xBF\xB7\xD6\xBB\xB9\xD4\xAD"},                   // 部分还原
        {TextCouldNotOpenTag, "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA"},                     // 无法打开
        {TextCouldNotReadTag, "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1"},                     // 无法读取
        {TextCouldNotWriteTag, "\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB"},                    // 无法写入
        {TextPathTooLongTag, "\xC2\xB7\xBE\xB6\xCC\xAB\xB3\xA4"},                      // 路径太长
        {TextCutMark, "\xA1\xAD"},                                                     // …
        {TextPathIndent, "\xA1\xA1\xA1\xA1\xA1\xA1\xA1\xA1  "},                    // four ideographic spaces, two spaces
        {TextLeftOutBefore, "\xA1\xAD\xA1\xAD\xC1\xED\xD3\xD0 "},                      // ……另有
        {TextLeftOutAfter, " \xB8\xF6\xCE\xB4\xC1\xD0\xB3\xF6"},                       //  个未列出
    };
    // EXPECT_EQ keeps the loop going past a failure, so one run reports every text that differs. A
    // text with a different length also fails, because the whole string is compared.
    for (const TextCase &c : cases)
        EXPECT_EQ(c.gbk, std::string(c.text));
}

} // namespace
