// RewriteTiffHeader against a plain model on any bytes: the same result, the
// same bytes afterwards, and at most the 8 bytes at the first match changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "patch/patch.h"
#include "fuzz_check.h"

namespace {

// The rule as plainly as it can be written, on a copy.
PatchResult Model(std::vector<uint8_t> &b, size_t &matchAt)
{
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8)
        return NotChanged;
    for (size_t k = 1; k + 101 <= b.size(); k++) {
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
    for (size_t i = 0; i < size; i++)
        if (buffer[i] != data[i])
            Check(result == Changed && i >= matchAt && i < matchAt + 8);
    return 0;
}
