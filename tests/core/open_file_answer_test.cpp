// Whether the open-file dialog's answer fitted its buffer: two NULs in a
// row inside the buffer, never found by reading past its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/open_file_answer.h"

namespace {

struct AnswerCase {
    const char *name;
    std::string buffer; // exactly the buffer's bytes
    bool complete;
};

TEST(OpenFileAnswer, CompleteOnlyWithTwoNulsInsideTheBuffer)
{
    const AnswerCase cases[] = {
        {"one path", std::string("C:\\a.jpg\0\0", 10), true},
        {"one path, room to spare", std::string("C:\\a.jpg\0\0xyz", 13), true},
        {"folder and names", std::string("C:\\p\0a.jpg\0b.jpg\0\0", 18), true},
        {"filled to the last byte", std::string("C:\\p\0a.jpg\0b.jp", 15), false},
        {"last name closed, no room for the end", std::string("C:\\p\0a.jpg\0b.jpg\0", 17), false},
        {"two bytes, both NUL", std::string("\0\0", 2), true},
        {"one byte", std::string("\0", 1), false},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly as large as given, so that a read past it shows under AddressSanitizer.
        std::unique_ptr<char[]> buffer(new char[c.buffer.size()]);
        c.buffer.copy(buffer.get(), c.buffer.size());
        EXPECT_EQ(c.complete, OpenFileAnswerIsComplete(buffer.get(), static_cast<uint32_t>(c.buffer.size())));
    }
}

} // namespace
