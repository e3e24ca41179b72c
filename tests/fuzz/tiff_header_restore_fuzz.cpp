// The restore rule on any bytes, against plain models in 64-bit arithmetic,
// where no sum can wrap: a directory reads as the model says, in one byte
// order at most; every change found holds Velmora's bytes where its rule
// could have written them; a proven first directory reads big-endian
// inside its block; restoring writes at most the 8 bytes of one place, the
// big-endian header with that directory; and where Velmora's rule changed a header whose block proves
// its first directory plainly (it and the directories it reaches are the
// only ones the block holds, none inside another's table or value, none
// pointing to it nor any table that fits, no other TIFF header among them, nothing before it but
// zeros, their own bytes or a Pentax's count of odd entries, the directory at 8 no genuine little-endian
// one (nor, for a first directory elsewhere, one that looks it or a
// big-endian table at 8 too odd to read), and the
// header right behind its segment's identifier, the block's directories
// within that segment, where the segments lead to it), restoring gives the
// input back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "patch/patch.h"
#include "patch/restore.h"
#include "fuzz_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

const uint8_t kVelmora[8] = {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00};
const uint8_t kBigEndian[4] = {0x4D, 0x4D, 0x00, 0x2A};

bool At(const Bytes &b, uint64_t k, const uint8_t *bytes, size_t count)
{
    if (k + count > b.size())
        return false;
    for (size_t i = 0; i < count; i++)
        if (b[k + i] != bytes[i])
            return false;
    return true;
}

uint64_t Read(const Bytes &b, uint64_t at, int count, bool bigEndian)
{
    uint64_t v = 0;
    for (int i = 0; i < count; i++)
        v |= uint64_t{b[at + i]} << 8 * (bigEndian ? count - 1 - i : i);
    return v;
}

constexpr uint64_t kBlockSize = 0x10000;

// The end of the block at k: 64 KiB on, or the end of the input.
uint64_t BlockEnd(const Bytes &b, uint64_t k)
{
    return std::min<uint64_t>(b.size(), k + kBlockSize);
}

// Where the marker segment that holds the block being judged ends, for the
// round trip; past the end of any input elsewhere. The block's directories
// stand before it; their values may lie anywhere in the block.
uint64_t segmentEnd = UINT64_MAX;

uint64_t DirectoriesEnd(const Bytes &b, uint64_t k)
{
    return std::min(BlockEnd(b, k), segmentEnd);
}

bool InBlock(const Bytes &b, uint64_t k, uint64_t at, uint64_t length)
{
    return k + at + length <= BlockEnd(b, k);
}

uint64_t ValueLength(uint64_t type, uint64_t count)
{
    static const uint64_t kTypeSize[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return count * kTypeSize[type];
}

// How the directory at k + directory reads in one order: -1 where it does
// not fit the block (or a value overlaps its own table), else the number of entries of an unknown type, with
// `known` those of a TIFF type and `valued` those of them whose count is
// not 0.
int64_t Odd(const Bytes &b, uint64_t k, uint64_t directory, bool bigEndian, uint64_t &known, uint64_t &valued)
{
    known = valued = 0;
    if (!InBlock(b, k, directory, 2))
        return -1;
    const uint64_t entries = Read(b, k + directory, 2, bigEndian);
    if (entries == 0 || !InBlock(b, k, directory + 2, 12 * entries + 4))
        return -1;
    int64_t odd = 0;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = k + directory + 2 + 12 * i;
        const uint64_t type = Read(b, entry + 2, 2, bigEndian);
        if (type < 1 || type > 13) {
            odd++;
            continue;
        }
        const uint64_t count = Read(b, entry + 4, 4, bigEndian), length = ValueLength(type, count);
        const uint64_t value = Read(b, entry + 8, 4, bigEndian), tableEnd = directory + 2 + 12 * entries + 4;
        if (length > 4 && (!InBlock(b, k, value, length) || (value < tableEnd && directory < value + length)))
            return -1;
        known++;
        valued += count != 0;
    }
    const uint64_t next = Read(b, k + directory + 2 + 12 * entries, 4, bigEndian);
    return next == 0 || InBlock(b, k, next, 1) ? odd : -1;
}

// Whether the directory reads in the order: it fits, fewer entries of an
// unknown type than of a TIFF type, one of them holding a value, and the
// other order reads worse.
bool PlainReads(const Bytes &b, uint64_t k, uint64_t directory, bool bigEndian)
{
    uint64_t known, valued, otherKnown, otherValued;
    const int64_t odd = Odd(b, k, directory, bigEndian, known, valued);
    const int64_t otherOdd = Odd(b, k, directory, !bigEndian, otherKnown, otherValued);
    if (odd < 0 || static_cast<uint64_t>(odd) >= known || valued == 0)
        return false;
    return !(otherOdd >= 0 && static_cast<uint64_t>(otherOdd) < otherKnown && otherOdd <= odd);
}

// The directories a big-endian directory points to: the next one, and
// those of the Exif, GPS and interoperability tags.
std::vector<uint64_t> PointersOf(const Bytes &b, uint64_t k, uint64_t directory)
{
    const uint64_t at = k + directory, entries = Read(b, at, 2, true);
    std::vector<uint64_t> pointers = {Read(b, at + 2 + 12 * entries, 4, true)};
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = at + 2 + 12 * i, tag = Read(b, entry, 2, true), type = Read(b, entry + 2, 2, true);
        if ((tag == 0x8769 || tag == 0x8825 || tag == 0xA005) && (type == 4 || type == 13) &&
            Read(b, entry + 4, 4, true) == 1)
            pointers.push_back(Read(b, entry + 8, 4, true));
    }
    return pointers;
}

// Whether `length` bytes at `offset` lie in a value of more than 4 bytes
// of the big-endian directory, or in the thumbnail it points to.
bool InValueOf(const Bytes &b, uint64_t k, uint64_t directory, uint64_t offset, uint64_t length)
{
    const uint64_t at = k + directory, entries = Read(b, at, 2, true);
    uint64_t thumbnail = 0, thumbnailLength = 0;
    bool thumbnailAt = false;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = at + 2 + 12 * i, tag = Read(b, entry, 2, true), type = Read(b, entry + 2, 2, true);
        const uint64_t value = Read(b, entry + 8, 4, true);
        if (type < 1 || type > 13)
            continue;
        const uint64_t valueLength = ValueLength(type, Read(b, entry + 4, 4, true));
        if (tag == 0x0201) {
            thumbnail = value;
            thumbnailAt = true;
        } else if (tag == 0x0202)
            thumbnailLength = value;
        else if (valueLength > 4 && offset >= value && offset + length <= value + valueLength)
            return true;
    }
    // A thumbnail is one only where its offset is given and it lies in the
    // block.
    return thumbnailAt && InBlock(b, k, thumbnail, thumbnailLength) && offset >= thumbnail &&
           offset + length <= thumbnail + thumbnailLength;
}

bool StartsTiffMark(const Bytes &b, uint64_t at)
{
    static const uint8_t kLittleMark[4] = {0x49, 0x49, 0x2A, 0x00};
    return At(b, at, kBigEndian, 4) || At(b, at, kLittleMark, 4);
}

// Every place from 8 on where a directory of the block at k reads
// big-endian.
std::vector<uint64_t> BlockDirectories(const Bytes &b, uint64_t k)
{
    std::vector<uint64_t> directories;
    for (uint64_t at = 8; k + at + 8 <= BlockEnd(b, k) && k + at < DirectoriesEnd(b, k); at++)
        if (PlainReads(b, k, at, true))
            directories.push_back(at);
    return directories;
}

// Whether the big-endian directory points to `offset`: as its next one,
// or with any entry of one LONG or IFD value.
bool PointsTo(const Bytes &b, uint64_t k, uint64_t directory, uint64_t offset)
{
    const uint64_t at = k + directory, entries = Read(b, at, 2, true);
    if (Read(b, at + 2 + 12 * entries, 4, true) == offset)
        return true;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = at + 2 + 12 * i, type = Read(b, entry + 2, 2, true);
        if ((type == 4 || type == 13) && Read(b, entry + 4, 4, true) == 1 && Read(b, entry + 8, 4, true) == offset)
            return true;
    }
    return false;
}

// Whether the byte at `offset` is inside the table or a value of one of
// the big-endian directories.
bool HeldByAny(const Bytes &b, uint64_t k, const std::vector<uint64_t> &directories, uint64_t offset)
{
    for (uint64_t d : directories)
        if ((offset > d && offset < d + 6 + 12 * Read(b, k + d, 2, true)) || InValueOf(b, k, d, offset, 1))
            return true;
    return false;
}

// Whether a big-endian table at `at` of the block at k fits it (count,
// entries and next offset), with `entries` and `next` as they read.
bool TableFits(const Bytes &b, uint64_t k, uint64_t at, uint64_t &entries, uint64_t &next)
{
    if (!InBlock(b, k, at, 2))
        return false;
    entries = Read(b, k + at, 2, true);
    if (entries == 0 || !InBlock(b, k, at + 2, 12 * entries + 4))
        return false;
    next = Read(b, k + at + 2 + 12 * entries, 4, true);
    return true;
}

// Whether a big-endian table at `at` of the block at k fits it, its next
// offset 0 or inside, with an entry of a TIFF type holding a value,
// wherever its values lie.
bool TableWithAValue(const Bytes &b, uint64_t k, uint64_t at)
{
    uint64_t entries, next;
    if (!TableFits(b, k, at, entries, next) || (next != 0 && !InBlock(b, k, next, 1)))
        return false;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = k + at + 2 + 12 * i, type = Read(b, entry + 2, 2, true);
        if (type >= 1 && type <= 13 && Read(b, entry + 4, 4, true) != 0)
            return true;
    }
    return false;
}

// Whether the directory at 8 of the block at k, read little-endian, has a
// table that fits the block with entries mostly of TIFF types, whatever
// its values: the rule then proves no first directory but one at 8.
bool LooksLittleEndianAt8(const Bytes &b, uint64_t k)
{
    if (!InBlock(b, k, 8, 2))
        return false;
    const uint64_t entries = Read(b, k + 8, 2, false);
    if (entries == 0 || !InBlock(b, k, 10, 12 * entries + 4))
        return false;
    const uint64_t next = Read(b, k + 10 + 12 * entries, 4, false);
    if (next != 0 && !InBlock(b, k, next, 1))
        return false;
    uint64_t known = 0, odd = 0;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t type = Read(b, k + 10 + 12 * i + 2, 2, false);
        (type >= 1 && type <= 13 ? known : odd)++;
    }
    uint64_t fullKnown, valued;
    return Odd(b, k, 8, false, fullKnown, valued) >= 0 || (known != 0 && odd <= known);
}

// Whether a big-endian table at 8 of the block at k fits it with an entry
// of a TIFF type and yet does not read: a directory too odd to read where
// the header points, which leaves no other first directory proven.
bool TooOddAt8(const Bytes &b, uint64_t k, uint64_t first)
{
    if (first == 8 || !InBlock(b, k, 8, 2) || PlainReads(b, k, 8, true))
        return false;
    const uint64_t entries = Read(b, k + 8, 2, true);
    if (entries == 0 || !InBlock(b, k, 10, 12 * entries + 4))
        return false;
    const uint64_t next = Read(b, k + 10 + 12 * entries, 4, true);
    if (next != 0 && !InBlock(b, k, next, 1))
        return false;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t type = Read(b, k + 10 + 12 * i + 2, 2, true);
        if (type >= 1 && type <= 13)
            return true;
    }
    return false;
}

// Whether a big-endian table at `at` of the block at k fits it (count,
// entries, next offset) with an entry of a TIFF type (of any type where
// `first` is not 8), and its next offset is `first`.
bool TableLeadsTo(const Bytes &b, uint64_t k, uint64_t at, uint64_t first)
{
    uint64_t entries, next;
    if (!TableFits(b, k, at, entries, next) || next != first)
        return false;
    if (first != 8)
        return true;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t type = Read(b, k + at + 2 + 12 * i + 2, 2, true);
        if (type >= 1 && type <= 13)
            return true;
    }
    return false;
}

// Whether the header at k is a genuine little-endian one as the rule
// judges it: a directory at 8 that fits read little-endian, with an entry
// of a TIFF type, no more of an unknown type, and a big-endian reading
// that does not fit with more entries of a TIFF type; or an empty one
// whose next directory reads little-endian.
bool GenuineLittleEndian(const Bytes &b, uint64_t k)
{
    if (!InBlock(b, k, 8, 18))
        return false;
    if (Read(b, k + 8, 2, false) == 0) {
        const uint64_t next = Read(b, k + 10, 4, false);
        return next != 0 && PlainReads(b, k, next, false);
    }
    uint64_t known, valued, bigKnown, bigValued;
    const int64_t odd = Odd(b, k, 8, false, known, valued), bigOdd = Odd(b, k, 8, true, bigKnown, bigValued);
    return odd >= 0 && known != 0 && static_cast<uint64_t>(odd) <= known && !(bigOdd >= 0 && bigKnown > known);
}

// Where the marker segments walked from offset 2 (at most 64 of them, up
// to the first start of scan) put the 8 bytes at k: true, with the offset
// of the payload of the segment holding them and its end, where one does.
bool SegmentOf(const Bytes &b, uint64_t k, uint64_t &payload, uint64_t &end)
{
    uint64_t at = 2;
    for (int segments = 0; segments < 64 && at < b.size();) {
        if (b[at] != 0xFF)
            return false;
        uint64_t marker = at + 1;
        while (marker < b.size() && b[marker] == 0xFF)
            marker++;
        if (marker + 2 >= b.size() || b[marker] == 0xDA || b[marker] == 0x00 || b[marker] == 0xD9)
            return false;
        if (b[marker] == 0x01 || (b[marker] >= 0xD0 && b[marker] <= 0xD7)) {
            at = marker + 1;
            continue;
        }
        const uint64_t length = uint64_t{b[marker + 1]} << 8 | b[marker + 2];
        if (length < 2 || marker + 1 + length > b.size() || k < marker - 1)
            return false;
        segments++;
        if (k >= marker + 3 && k + 8 <= marker + 1 + length) {
            payload = marker + 3;
            end = marker + 1 + length;
            return true;
        }
        at = marker + 1 + length;
    }
    return false;
}

size_t FirstBigEndianHeader(const Bytes &b)
{
    for (size_t k = 1; k + 101 <= b.size(); k++)
        if (At(b, k, kBigEndian, 4))
            return k;
    return SIZE_MAX;
}

bool AnyVelmoraBytes(const Bytes &b)
{
    for (size_t k = 0; k < b.size(); k++)
        if (At(b, k, kVelmora, 8))
            return true;
    return false;
}

// Whether the block at k, the input's first big-endian header, proves its
// first directory plainly (see the top).
bool RoundTrips(const Bytes &input, uint64_t k)
{
    const uint64_t original = Read(input, k + 4, 4, true);
    if (!PlainReads(input, k, original, true) || GenuineLittleEndian(input, k) ||
        (original != 8 && LooksLittleEndianAt8(input, k)) || TooOddAt8(input, k, original))
        return false;
    const std::vector<uint64_t> directories = BlockDirectories(input, k);
    if (directories.size() > 64)
        return false;
    for (uint64_t at = 8; k + at + 8 <= BlockEnd(input, k) && k + at < DirectoriesEnd(input, k); at++)
        if (StartsTiffMark(input, k + at))
            return false;
    std::vector<uint64_t> reached = {original};
    for (size_t i = 0; i < reached.size(); i++)
        for (uint64_t pointer : PointersOf(input, k, reached[i]))
            if (std::find(directories.begin(), directories.end(), pointer) != directories.end() &&
                std::find(reached.begin(), reached.end(), pointer) == reached.end())
                reached.push_back(pointer);
    for (uint64_t d : directories)
        if (std::find(reached.begin(), reached.end(), d) == reached.end() || PointsTo(input, k, d, original) ||
            HeldByAny(input, k, directories, d))
            return false;
    if (original >= 8 + 18)
        for (uint64_t at = 8; at < original; at++)
            if (input[k + at] != 0 && !HeldByAny(input, k, directories, at))
                return false;
    // One further on than 8 has no value over the block's header.
    if (original != 8)
        for (uint64_t i = 0, entries = Read(input, k + original, 2, true); i < entries; i++) {
            const uint64_t entry = k + original + 2 + 12 * i, type = Read(input, entry + 2, 2, true);
            if (type >= 1 && type <= 13 && ValueLength(type, Read(input, entry + 4, 4, true)) > 4 &&
                Read(input, entry + 8, 4, true) < 8)
                return false;
        }
    // No table outside the directories fits with values, one holding a
    // value, without reading: a first directory too odd to read may stand
    // there. Where the first directory is further on than 8, no table with
    // a value at all, wherever its values lie.
    for (uint64_t at = 8; k + at + 18 <= BlockEnd(input, k) && k + at < DirectoriesEnd(input, k); at++) {
        uint64_t known, valued;
        const bool fits = Odd(input, k, at, true, known, valued) >= 0 && valued != 0 && !PlainReads(input, k, at, true);
        const bool anyTable = original != 8 && TableWithAValue(input, k, at) &&
                              std::find(directories.begin(), directories.end(), at) == directories.end();
        if ((fits || anyTable) && !HeldByAny(input, k, directories, at))
            return false;
    }
    // No table anywhere outside the directories leads to it.
    for (uint64_t at = 8; k + at + 12 <= BlockEnd(input, k) && k + at < DirectoriesEnd(input, k); at++)
        if (at != original && TableLeadsTo(input, k, at, original) && !HeldByAny(input, k, directories, at))
            return false;
    // A few bytes: zeros, or the count of entries of unknown types only.
    bool zeros = true;
    for (uint64_t at = 8; at < original; at++)
        zeros = zeros && input[k + at] == 0;
    if (original > 8 && original < 8 + 18 && !zeros) {
        const uint64_t entries = Read(input, k + 8, 2, true);
        if (entries == 0 || !InBlock(input, k, 10, 12 * entries + 4))
            return false;
        for (uint64_t i = 0; i < entries; i++) {
            const uint64_t type = Read(input, k + 10 + 12 * i + 2, 2, true);
            if (type >= 1 && type <= 13)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly `size` bytes of their own, so that AddressSanitizer catches any
    // access past them.
    const Bytes input(data, data + size);
    const uint32_t size32 = static_cast<uint32_t>(size);

    // Any start, also past the end: the model's 64-bit sums tell the truth.
    // No directory reads in both orders.
    for (uint64_t k = 0; k <= size + 8; k++) {
        for (uint32_t directory : {8u, 10u, 0xFFFFFFF9u}) {
            const bool big = DirectoryReads(input.data(), size32, static_cast<uint32_t>(k), directory,
                                            TiffByteOrder::BigEndian);
            const bool little = DirectoryReads(input.data(), size32, static_cast<uint32_t>(k), directory,
                                               TiffByteOrder::LittleEndian);
            Check(big == PlainReads(input, k, directory, true));
            Check(little == PlainReads(input, k, directory, false));
            Check(!(big && little));
        }
    }
    for (uint32_t k : {0xFFFFFFF7u, 0xFFFFFFFFu})
        Check(!DirectoryReads(input.data(), size32, k, 8, TiffByteOrder::BigEndian));

    // Every change found, from the back as the restore program goes: each
    // one Velmora's bytes where its rule could have put them, each earlier
    // than the last; a proven directory reads big-endian inside the block.
    const size_t firstBigEndian = FirstBigEndianHeader(input);
    const bool jpeg = size > 100 && input[0] == 0xFF && input[1] == 0xD8;
    uint64_t before = jpeg ? std::min<uint64_t>(firstBigEndian, size - 100) : 0;
    VelmoraChange latest = {VelmoraChangeNotFound, FirstDirectoryUnproven};
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, input.data(), size32);
    for (bool first = true;; first = false) {
        const VelmoraChange change = NextVelmoraChange(search);
        const VelmoraChange found = FindVelmoraChange(input.data(), size32, first ? VelmoraChangeNotFound
                                                                                   : static_cast<uint32_t>(before));
        // Past the work allowed for the input (many places, each over a
        // block full of directories) every change is left unproven, and a
        // place is not told from a genuine one any more.
        const bool judged = search.work != 0;
        Check(!judged || (found.place == change.place && found.firstDirectory == change.firstDirectory));
        if (first)
            latest = change;
        if (change.place == VelmoraChangeNotFound)
            break;
        Check(jpeg && change.place >= 1 && change.place < before && At(input, change.place, kVelmora, 8));
        if (change.firstDirectory != FirstDirectoryUnproven)
            Check(PlainReads(input, change.place, change.firstDirectory, true) &&
                  change.firstDirectory + 18 <= kBlockSize);
        before = change.place;
    }

    // Restoring writes the latest change's header over its 8 bytes where it
    // is proven, and nothing else.
    Bytes restored = input;
    const PatchResult result = RestoreTiffHeader(restored.data(), size32);
    const bool proven = latest.place != VelmoraChangeNotFound && latest.firstDirectory != FirstDirectoryUnproven;
    Check(result == (proven ? Changed : NotChanged));
    for (size_t i = 0; i < size; i++)
        if (restored[i] != input[i])
            Check(proven && i >= latest.place && i < latest.place + 8);
    if (proven) {
        uint8_t header[8];
        RestoredTiffHeader(latest.firstDirectory, header);
        Check(At(restored, latest.place, header, 8) && header[0] == 0x4D && header[3] == 0x2A);
    }

    // The contract: never a false restore. Where the input holds none of
    // Velmora's bytes and its rule changes a header whose block proves the
    // first directory plainly (see RoundTrips), restoring what the rule
    // changed gives the input back; Velmora's rule leaves a header in the
    // image data alone.
    if (!jpeg || firstBigEndian == SIZE_MAX || AnyVelmoraBytes(input))
        return 0;
    const uint64_t k = firstBigEndian;
    // A block of its own starts its segment, the first header right behind
    // the identifier, and ends with it.
    uint64_t payload, end;
    if (SegmentOf(input, k, payload, end)) {
        if (k - payload > 16)
            return 0;
        for (uint64_t at = payload; at < k; at++)
            if (StartsTiffMark(input, at))
                return 0;
        segmentEnd = end;
    }
    const bool restores = RoundTrips(input, k);
    segmentEnd = UINT64_MAX;
    if (restores) {
        Bytes roundTrip = input;
        if (RewriteTiffHeader(roundTrip.data(), size32) == Changed) {
            Check(RestoreTiffHeader(roundTrip.data(), size32) == Changed);
            Check(roundTrip == input);
        }
    }
    return 0;
}
