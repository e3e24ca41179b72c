// The tokenizer's scanning rule on literal command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/command_line.h"

namespace {

// Every token of a line, fetched one by one as the program does.
std::vector<std::string> Tokens(const std::string &line)
{
    std::vector<std::string> tokens;
    // With no buffer and zero capacity the call only counts the tokens, so the count comes first
    // and each token is then fetched by index.
    uint32_t count = ScanCommandLine(line.c_str(), 0, nullptr, 0, nullptr);
    for (uint32_t i = 0; i < count; i++) {
        // Every token in the cases is far shorter than 255 bytes, so none is cut here.
        char buffer[256];
        ScanCommandLine(line.c_str(), i, buffer, sizeof buffer, nullptr);
        tokens.push_back(buffer);
    }
    return tokens;
}

struct TokenCase {
    const char *name;
    std::string line;
    std::vector<std::string> tokens;
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const TokenCase &c, std::ostream *os) { *os << c.name; }

class ScanCommandLineTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ScanCommandLineTest, SplitsAsTheRuleSays)
{
    EXPECT_EQ(GetParam().tokens, Tokens(GetParam().line));
}

// The last argument names each instance after its case, so every name must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScanCommandLineTest,
    ::testing::Values(
        TokenCase{"ProgramOnly", "Velmora.exe", {"Velmora.exe"}},
        TokenCase{"Empty", "", {}},
        TokenCase{"SpacesOnly", "    ", {}},
        TokenCase{"LeadingTrailingRepeatedSpaces", "  prog   a.jpg  b.jpg   ", {"prog", "a.jpg", "b.jpg"}},
        TokenCase{"TabSeparatesNothing", "prog\ta.jpg", {"prog\ta.jpg"}},
        TokenCase{"QuotedPathWithSpaces", "prog \"C:\\My Photos\\a.jpg\"", {"prog", "C:\\My Photos\\a.jpg"}},
        TokenCase{"QuotedProgramName", "\"C:\\Program Files\\V\\Velmora.exe\" x", {"C:\\Program Files\\V\\Velmora.exe", "x"}},
        TokenCase{"QuoteInsideToken", "a\"b c\"d", {"ab cd"}},
        TokenCase{"EmptyQuotedToken", "prog \"\" x", {"prog", "", "x"}},
        TokenCase{"BackslashBeforeQuote", "prog \"C:\\dir\\\" x", {"prog", "C:\\dir\\", "x"}},
        TokenCase{"UnclosedQuote", "prog \"a b  c", {"prog", "a b  c"}},
        TokenCase{"GbkBytesAreText", "prog \xD5\xD5\xC6\xAC.jpg", {"prog", "\xD5\xD5\xC6\xAC.jpg"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScanCommandLine, LongTokenIsCutToCapacityMinusOneButMeasuredWhole)
{
    const std::string longToken(300, 'x');
    const std::string line = "prog " + longToken + " y";
    char buffer[300];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    uint32_t length = 0;

    // Token 1 is the 300 x's, and capacity 256 holds 255 x's plus the NUL at buffer[256 - 1]. The
    // count is still 3, and the length reports the whole 300.
    EXPECT_EQ(3u, ScanCommandLine(line.c_str(), 1, buffer, 256, &length));
    EXPECT_EQ(std::string(255, 'x'), std::string(buffer));
    EXPECT_EQ('#', buffer[256]) << "nothing written past the capacity";
    EXPECT_EQ(300u, length);
}

TEST(ScanCommandLine, IndexPastTheEndGivesEmptyString)
{
    char buffer[16] = "stale";
    uint32_t length = 99;
    // Index 2 of the 2 tokens is past the end, so the stale buffer and length must both be
    // overwritten, with "" and 0.
    EXPECT_EQ(2u, ScanCommandLine("prog a.jpg", 2, buffer, sizeof buffer, &length));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0u, length);
}

TEST(ScanCommandLine, SmallCapacities)
{
    char buffer[4] = {'#', '#', '#', '#'};
    ScanCommandLine("prog abc", 1, buffer, 0, nullptr);
    // A negative capacity must write nothing, just as zero does.
    ScanCommandLine("prog abc", 1, buffer, -5, nullptr);
    EXPECT_EQ('#', buffer[0]) << "a capacity below 1 writes nothing";

    // Capacity 1 has room only for the NUL, so buffer[1] must stay untouched.
    ScanCommandLine("prog abc", 1, buffer, 1, nullptr);
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ('#', buffer[1]);

    // Capacity 3 keeps 2 bytes of "abc" and then the NUL.
    ScanCommandLine("prog abc", 1, buffer, 3, nullptr);
    EXPECT_STREQ("ab", buffer);
}

} // namespace
