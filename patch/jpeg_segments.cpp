#include "jpeg_segments.h"

namespace {

constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t StuffedByte = 0x00, StartOfScan = 0xDA, EndOfImage = 0xD9;
constexpr uint8_t Temporary = 0x01, FirstRestart = 0xD0, LastRestart = 0xD7;

bool StandsAlone(uint8_t marker)
{
    return marker == Temporary || (marker >= FirstRestart && marker <= LastRestart);
}

} // namespace

uint32_t FindImageDataStart(const uint8_t *buffer, uint32_t size)
{
    // Every index below stays under `size`, and `size - at` never wraps.
    for (uint32_t at = 2; at < size;) {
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
        if (length < 2 || length > size - markerAt - 1)
            return ImageDataStartUnknown;
        at = markerAt + 1 + length;
    }
    return ImageDataStartUnknown;
}
