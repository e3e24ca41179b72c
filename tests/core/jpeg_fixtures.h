// Buffers for the byte rule's tests and its undoing's: JPEG-like filler and
// the two TIFF headers.
#ifndef VELMORA_TESTS_JPEG_FIXTURES_H
#define VELMORA_TESTS_JPEG_FIXTURES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline const Bytes kBigEndianHeader = {0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08};
inline const Bytes kLittleEndianHeader = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};

// A JPEG-like buffer of `size` bytes: FF D8, filler that never forms the
// pattern, and the given bytes placed at the given offsets.
inline Bytes MakeJpeg(size_t size, std::vector<std::pair<size_t, Bytes>> placed = {})
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>(0x10 + i % 0x30);
    if (size >= 2) {
        b[0] = 0xFF;
        b[1] = 0xD8;
    }
    for (auto &[offset, bytes] : placed)
        std::copy(bytes.begin(), bytes.end(), b.begin() + offset);
    return b;
}

inline Bytes With(Bytes b, size_t offset, const Bytes &bytes)
{
    std::copy(bytes.begin(), bytes.end(), b.begin() + offset);
    return b;
}

#endif
