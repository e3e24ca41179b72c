#include "patch.h"
#include "restore.h"
#include "tiff_header_search.h"

namespace {

// Velmora's rule starts no change in the last 100 bytes.
constexpr uint32_t TailNeverChanged = 100;

// Offsets inside a TIFF block: the first directory, which starts with its
// 16-bit entry count; then the entries; the field type, count and value (or
// value offset) inside an entry.
constexpr uint32_t FirstDirectory = 8, FirstEntry = FirstDirectory + 2, EntrySize = 12;
constexpr uint32_t EntryType = 2, EntryCount = 4, EntryValue = 8;

// How many bits to shift a value count by to get its size in bytes, for the
// TIFF types 1 to 12: BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED,
// SSHORT, SLONG, SRATIONAL, FLOAT, DOUBLE.
constexpr uint8_t TypeSizeShift[12] = {0, 0, 1, 2, 3, 0, 0, 1, 2, 3, 2, 3};

uint32_t Read16(const uint8_t *p, TiffByteOrder order)
{
    return order == TiffByteOrder::BigEndian ? static_cast<uint32_t>(p[0] << 8 | p[1]) : static_cast<uint32_t>(p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t *p, TiffByteOrder order)
{
    return order == TiffByteOrder::BigEndian ? Read16(p, order) << 16 | Read16(p + 2, order)
                                             : Read16(p + 2, order) << 16 | Read16(p, order);
}

// Whether `length` bytes at tiffStart + offset lie inside the buffer, for any
// 32-bit values: only differences that cannot go below 0 are formed, never a
// sum that could wrap.
bool LiesInside(uint32_t size, uint32_t tiffStart, uint32_t offset, uint32_t length)
{
    return tiffStart <= size && offset <= size - tiffStart && length <= size - tiffStart - offset;
}

bool IsVelmoraChange(const uint8_t *buffer, uint32_t size, uint32_t k)
{
    for (uint32_t i = 0; i < sizeof RewrittenTiffHeader; i++)
        if (buffer[k + i] != RewrittenTiffHeader[i])
            return false;
    return IsWellFormedFirstDirectory(buffer, size, k, TiffByteOrder::BigEndian) &&
           !IsWellFormedFirstDirectory(buffer, size, k, TiffByteOrder::LittleEndian);
}

} // namespace

bool IsWellFormedFirstDirectory(const uint8_t *buffer, uint32_t size, uint32_t tiffStart,
                                TiffByteOrder order)
{
    if (!LiesInside(size, tiffStart, FirstDirectory, 2))
        return false;
    const uint8_t *tiff = buffer + tiffStart;
    const uint32_t entries = Read16(tiff + FirstDirectory, order);
    // At most 12 * 65535 + 4 bytes: no overflow.
    const uint32_t nextDirectoryAt = FirstEntry + EntrySize * entries;
    if (entries == 0 || !LiesInside(size, tiffStart, FirstEntry, nextDirectoryAt + 4 - FirstEntry))
        return false;

    for (uint32_t at = FirstEntry; at < nextDirectoryAt; at += EntrySize) {
        const uint8_t *entry = tiff + at;
        const uint32_t type = Read16(entry + EntryType, order);
        if (type < 1 || type > 12)
            return false;
        const uint32_t count = Read32(entry + EntryCount, order);
        const uint32_t shift = TypeSizeShift[type - 1];
        // 4 GiB or more: larger than any buffer.
        if (count > 0xFFFFFFFFu >> shift)
            return false;
        const uint32_t length = count << shift;
        if (length > 4 && !LiesInside(size, tiffStart, Read32(entry + EntryValue, order), length))
            return false;
    }
    const uint32_t nextDirectory = Read32(tiff + nextDirectoryAt, order);
    return nextDirectory == 0 || LiesInside(size, tiffStart, nextDirectory, 1);
}

uint32_t FindVelmoraChange(const uint8_t *buffer, uint32_t size)
{
    if (size <= TailNeverChanged || size > LargestChangedSize || buffer[0] != 0xFF || buffer[1] != 0xD8)
        return VelmoraChangeNotFound;

    // Places run from 1 to size - 101; only those before the first
    // big-endian header left in the buffer can be Velmora's.
    const int32_t end = static_cast<int32_t>(size - TailNeverChanged);
    const int32_t firstBigEndian = FindTiffHeaderWordwise(buffer, 1, end);
    const uint32_t limit = static_cast<uint32_t>(firstBigEndian == TiffHeaderNotFound ? end : firstBigEndian);
    for (uint32_t k = limit - 1; k >= 1; k--)
        if (IsVelmoraChange(buffer, size, k))
            return k;
    return VelmoraChangeNotFound;
}

PatchResult RestoreTiffHeader(uint8_t *buffer, uint32_t size)
{
    const uint32_t k = FindVelmoraChange(buffer, size);
    if (k == VelmoraChangeNotFound)
        return NotChanged;
    for (uint32_t i = 0; i < sizeof RestoredTiffHeader; i++)
        buffer[k + i] = RestoredTiffHeader[i];
    return Changed;
}
