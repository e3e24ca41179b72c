// RewriteTiffHeader against a plain model on any bytes: the same result, the
// same bytes afterwards, and at most the 8 bytes at the first match changed,
// never at or after the image data where the segments lead to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "patch/patch.h"
#include "fuzz_check.h"

namespace {

// Where the image data begins, as plainly as it can be written: the offset
// of the first FF of the scan marker, or 0 when the segments cannot be
// followed to it.
size_t ModelImageDataStart(const std::vector<uint8_t> &b)
{
    size_t at = 2;
    while (at < b.size() && b[at] == 0xFF) {
        size_t m = at + 1;
        while (m < b.size() && b[m] == 0xFF)
            m++;
        if (m >= b.size() || b[m] == 0x00 || b[m] == 0xD9)
            return 0;
        if (b[m] == 0xDA)
            return at;
        if (b[m] == 0x01 || (b[m] >= 0xD0 && b[m] <= 0xD7)) {
            at = m + 1;
        } else {
            if (m + 2 >= b.size())
                return 0;
            const size_t length = b[m + 1] * 256 + b[m + 2];
            if (length < 2 || m + 1 + length > b.size())
                return 0;
            at = m + 1 + length;
        }
    }
    return 0;
}

// The rule as plainly as it can be written, on a copy.
PatchResult Model(std::vector<uint8_t> &b, size_t &matchAt)
{
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8)
        return NotChanged;
    const size_t imageData = ModelImageDataStart(b);
    for (size_t k = 1; k + 101 <= b.size() && (imageData == 0 || k + 8 <= imageData); k++) {
        if (b[k] == 0x4D && b[k + 1] == 0x4D && b[k + 2] == 0x00 && b[k + 3] == 0x2A) {
            const uint8_t little[8] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
            for (size_t i = 0; i < 8; i++)
                b[k + i] = little[i];
            matchAt = k;
            return Changed;
        }
    }
    return NotChanged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly `size` bytes of their own, so that AddressSanitizer catches any
    // access past them.
    std::vector<uint8_t> buffer(data, data + size), expected(data, data + size);
    size_t matchAt = 0;
    const PatchResult modelResult = Model(expected, matchAt);
    const PatchResult result = RewriteTiffHeader(buffer.data(), static_cast<uint32_t>(size));

    Check(result == modelResult);
    Check(buffer == expected);
    const size_t imageData = ModelImageDataStart(std::vector<uint8_t>(data, data + size));
    for (size_t i = 0; i < size; i++)
        if (buffer[i] != data[i])
            Check(result == Changed && i >= matchAt && i < matchAt + 8 && (imageData == 0 || i < imageData));
    return 0;
}
