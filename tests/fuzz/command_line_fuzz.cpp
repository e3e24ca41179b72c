// ScanCommandLine against a plain model on any line, index and capacity
// (zero and negative included): the same tokens, never a byte written past
// `capacity`, and a NUL whenever `capacity` is at least 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "fuzz_check.h"

namespace {

// Splits the line the plain way: spaces separate outside quotes, quotes
// only switch quoting and are never text.
std::vector<std::string> ModelTokens(const std::string &line)
{
    std::vector<std::string> tokens;
    bool inToken = false, quoted = false;
    for (char c : line) {
        if (!inToken && c == ' ')
            continue;
        if (!inToken) {
            tokens.emplace_back();
            inToken = true;
        }
        if (c == '"')
            quoted = !quoted;
        else if (c == ' ' && !quoted)
            inToken = false;
        else
            tokens.back() += c;
    }
    return tokens;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // First byte: the capacity, -8 .. 247; second: the index; the rest: the
    // line, up to its first NUL.
    const int32_t capacity = static_cast<int32_t>(data[0]) - 8;
    const uint32_t index = data[1] % 8;
    const std::string line(reinterpret_cast<const char *>(data + 2),
                           strnlen(reinterpret_cast<const char *>(data + 2), size - 2));

    const std::vector<std::string> tokens = ModelTokens(line);
    const std::string token = index < tokens.size() ? tokens[index] : std::string();

    // A buffer of exactly `capacity` bytes (none when it is below 1).
    const size_t bytes = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    char *buffer = static_cast<char *>(malloc(bytes ? bytes : 1));
    memset(buffer, '#', bytes);
    uint32_t length = 0;
    const uint32_t count = ScanCommandLine(line.c_str(), index, bytes ? buffer : buffer + 1, capacity, &length);

    Check(count == tokens.size());
    Check(length == token.size());
    if (capacity >= 1) {
        const size_t kept = token.size() < bytes - 1 ? token.size() : bytes - 1;
        Check(memcmp(buffer, token.data(), kept) == 0);
        Check(buffer[kept] == '\0');
    }
    free(buffer);
    return 0;
}
