// Where a JPEG's compressed image data begins, found from its marker
// segments. Pure: builds and runs without Windows.
#ifndef VELMORA_JPEG_SEGMENTS_H
#define VELMORA_JPEG_SEGMENTS_H

#include <cstdint>

// FindImageDataStart's answer where the segments cannot be followed.
constexpr uint32_t ImageDataStartUnknown = 0xFFFFFFFFu;

// Walks the marker segments of a buffer that starts with FF D8, from offset
// 2 on, and returns the offset at which the first start-of-scan marker
// (FF DA) stands, fill bytes before it included: everything from there on
// is image data. Returns ImageDataStartUnknown where the walk fails:
// - a byte other than FF stands where a marker must;
// - the byte after the FF (and any fill FFs) is 00, a stuffed byte;
// - a segment's length is under 2 or runs past the end;
// - the end-of-image marker (FF D9) or the end of the buffer comes first.
// Markers 01 and D0 to D7 stand alone; every other one is followed by a
// big-endian 16-bit length that counts itself and the segment. Reads only
// the markers and lengths, and nothing outside `size` bytes, for any size.
uint32_t FindImageDataStart(const uint8_t *buffer, uint32_t size);

// Where that walk fails: the offset of the byte it could not follow as a
// marker (a length running past the end counts at its marker's FF), or
// `size` where the buffer ends first; ImageDataStartUnknown where the walk
// reaches a start of scan.
uint32_t FindSegmentWalkFailure(const uint8_t *buffer, uint32_t size);

// Finds, among the first `mostSegments` marker segments walked as
// FindImageDataStart walks them, the one whose payload (behind the marker
// and the length) holds the `length` bytes at `place`: its payload's start
// and its end. False where the walk fails or stops first, or where no
// segment holds them whole.
bool FindSegment(const uint8_t *buffer, uint32_t size, uint32_t place, uint32_t length, uint32_t mostSegments,
                 uint32_t &payload, uint32_t &end);

#endif
