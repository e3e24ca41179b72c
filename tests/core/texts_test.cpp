// The texts reach the ANSI API as code-page-936 bytes, exactly.
#include <gtest/gtest.h>

#include <string>

#include "common/texts.h"

namespace {

struct TextCase {
    const char *text;
    std::string gbk;
};

TEST(Texts, AreGbkBytes)
{
    const TextCase cases[] = {
        {TextBatchDone, "\xD2\xD1\xD0\xDE\xB8\xC4\xCD\xEA\xB3\xC9"},                 // 已修改完成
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
        {TextCredit, "Velmora \xCF\xEE\xC4\xBF  velmora.example.org"},               // Velmora 项目  velmora.example.org
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(c.gbk, std::string(c.text));
}

} // namespace
