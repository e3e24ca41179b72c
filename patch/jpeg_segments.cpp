#include "jpeg_segments.h"

namespace {

constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t StuffedByte = 0x00, StartOfScan = 0xDA, EndOfImage = 0xD9;
constexpr uint8_t Temporary = 0x01, FirstRestart = 0xD0, LastRestart = 0xD7;

bool StandsAlone(uint8_t marker)
{
    return marker == Temporary || (marker >= FirstRestart && marker <= LastRestart);
}

// Walks the marker segments from offset 2 on. `visit(at, length)` is told
// of each segment with a length (its marker's FF at `at`, `length` counting
// the length's two bytes and the payload) and stops the walk by answering
// false. Returns where the first start-of-scan marker stands, or
// ImageDataStartUnknown where the walk fails or is stopped; `stop` is where
// the walk ended: the marker it could not follow, or the end of the buffer.
template <typename Visit> uint32_t WalkSegments(const uint8_t *buffer, uint32_t size, Visit visit, uint32_t &stop)
{
    // Every index below stays under `size`, and `size - at` never wraps.
    uint32_t &at = stop;
    for (at = 2; at < size;) {
        if (buffer[at] != MarkerPrefix)
            return ImageDataStartUnknown;
        uint32_t markerAt = at + 1;
        while (markerAt < size && buffer[markerAt] == MarkerPrefix)
            markerAt++; // fill
        if (markerAt == size)
            return ImageDataStartUnknown;

        const uint8_t marker = buffer[markerAt];
        if (marker == StartOfScan)
            return at;
        if (marker == StuffedByte || marker == EndOfImage)
            return ImageDataStartUnknown;
        if (StandsAlone(marker)) {
            at = markerAt + 1;
            continue;
        }
        if (size - markerAt < 3)
            return ImageDataStartUnknown;
        const uint32_t length = static_cast<uint32_t>(buffer[markerAt + 1] << 8 | buffer[markerAt + 2]);
        // The length counts its own two bytes, which follow the marker byte.
        if (length < 2 || length > size - markerAt - 1 || !visit(markerAt - 1, length))
            return ImageDataStartUnknown;
        at = markerAt + 1 + length;
    }
    return ImageDataStartUnknown;
}

} // namespace

uint32_t FindImageDataStart(const uint8_t *buffer, uint32_t size)
{
    uint32_t stop;
    return WalkSegments(buffer, size, [](uint32_t, uint32_t) { return true; }, stop);
}

uint32_t FindSegmentWalkFailure(const uint8_t *buffer, uint32_t size)
{
    uint32_t stop;
    return WalkSegments(buffer, size, [](uint32_t, uint32_t) { return true; }, stop) == ImageDataStartUnknown
               ? stop
               : ImageDataStartUnknown;
}

bool FindSegment(const uint8_t *buffer, uint32_t size, uint32_t place, uint32_t length, uint32_t mostSegments,
                 uint32_t &payload, uint32_t &end)
{
    bool found = false;
    uint32_t walked = 0, stop;
    WalkSegments(buffer, size, [&](uint32_t at, uint32_t segmentLength) {
        // The payload follows the marker and the length: at + 4 up to
        // at + 2 + segmentLength, inside the buffer.
        if (++walked > mostSegments || place < at)
            return false;
        const uint32_t segmentEnd = at + 2 + segmentLength;
        if (place >= at + 4 && place <= segmentEnd && length <= segmentEnd - place) {
            payload = at + 4;
            end = segmentEnd;
            found = true;
            return false;
        }
        return true;
    }, stop);
    return found;
}
