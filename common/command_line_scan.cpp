/*
 * Walks the line in three states. Between tokens, spaces are skipped and any other byte opens and
 * counts a token. Within a token, a space ends it and a quote enters quoted text, which only
 * another quote leaves. Quote bytes never reach the text, so `a"b c"d` is one token, `ab cd`.
 */
#include "command_line.h"

enum class ScanState { BetweenTokens, InToken, InQuotes };

uint32_t ScanCommandLine(const char *line, uint32_t index, char *buffer,
                         int32_t capacity, uint32_t *tokenLength)
{
    ScanState state = ScanState::BetweenTokens;
    uint32_t count = 0;
    uint32_t length = 0;
    char *out = buffer;

    for (const char *p = line; *p; p++) {
        char c = *p;
        if (state == ScanState::BetweenTokens) {
            if (c == ' ')
                continue;
            state = ScanState::InToken;
            count++;
        }
        if (state == ScanState::InToken) {
            if (c == ' ') {
                state = ScanState::BetweenTokens;
                continue;
            }
            if (c == '"') {
                state = ScanState::InQuotes;
                continue;
            }
        } else if (c == '"') { // closing quote: the token goes on
            state = ScanState::InToken;
            continue;
        }
        // A text byte of token number count - 1.
        if (count - 1 == index) {
            length++;
            // Keeping capacity above 1 saves a byte for the NUL: capacity 4 and token `abcdef`
            // copy `abc`, while length still reaches 6.
            if (out && capacity > 1) {
                *out++ = c;
                capacity--;
            }
        }
    }

    if (out && capacity >= 1)
        *out = '\0';
    if (tokenLength)
        *tokenLength = length;
    return count;
}
