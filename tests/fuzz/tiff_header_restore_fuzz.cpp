// The restore rule on any bytes: the directory check agrees with a plain
// model in 64-bit arithmetic, where no sum can wrap; a change found holds
// Velmora's bytes where its rule could have written them, and its proven
// first directory is a well-formed one behind the header and its padding
// or further on; restoring writes at most the 8 bytes of one place, the
// big-endian header with that directory; and where Velmora's rule changed
// a header whose directory follows it with nothing else in the block that
// reads as a directory, restoring gives the input back.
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

bool Inside(const Bytes &b, uint64_t at, uint64_t length)
{
    return at + length <= b.size();
}

// The well-formed directory at k + directory in the TIFF block at k, as
// plainly as it can be written.
bool PlainDirectory(const Bytes &b, uint64_t k, uint64_t directory, bool bigEndian)
{
    static const uint64_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const uint64_t at = k + directory;
    if (!Inside(b, at, 2))
        return false;
    const uint64_t entries = Read(b, at, 2, bigEndian);
    if (entries == 0 || !Inside(b, at + 2, 12 * entries + 4))
        return false;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = at + 2 + 12 * i;
        const uint64_t type = Read(b, entry + 2, 2, bigEndian);
        if (type < 1 || type > 12)
            return false;
        const uint64_t length = Read(b, entry + 4, 4, bigEndian) * kTypeSize[type];
        if (length > 4 && !Inside(b, k + Read(b, entry + 8, 4, bigEndian), length))
            return false;
    }
    const uint64_t next = Read(b, at + 2 + 12 * entries, 4, bigEndian);
    return next == 0 || Inside(b, k + next, 1);
}

uint64_t DirectoryEnd(const Bytes &b, uint64_t k, uint64_t directory)
{
    return directory + 2 + 12 * Read(b, k + directory, 2, true) + 4;
}

// Where the directory behind the header at k starts: past its zero padding.
uint64_t BehindPadding(const Bytes &b, uint64_t k)
{
    uint64_t directory = 8;
    while (Inside(b, k + directory, 2) && b[k + directory] == 0 && b[k + directory + 1] == 0)
        directory += 2;
    return directory;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly `size` bytes of their own, so that AddressSanitizer catches any
    // access past them.
    const Bytes input(data, data + size);
    const uint32_t size32 = static_cast<uint32_t>(size);

    // Any start, also past the end: the model's 64-bit sums tell the truth.
    // No directory reads well-formed both ways.
    for (uint64_t k = 0; k <= size + 8; k++) {
        for (uint32_t directory : {8u, 10u, 0xFFFFFFF9u}) {
            const bool big = IsWellFormedDirectory(input.data(), size32, static_cast<uint32_t>(k), directory,
                                                   TiffByteOrder::BigEndian);
            const bool little = IsWellFormedDirectory(input.data(), size32, static_cast<uint32_t>(k), directory,
                                                      TiffByteOrder::LittleEndian);
            Check(big == PlainDirectory(input, k, directory, true));
            Check(little == PlainDirectory(input, k, directory, false));
            Check(!(big && little));
        }
    }
    for (uint32_t k : {0xFFFFFFF7u, 0xFFFFFFFFu})
        Check(!IsWellFormedDirectory(input.data(), size32, k, 8, TiffByteOrder::BigEndian));

    // Every change found, from the back as the restore program goes: each
    // one Velmora's bytes where its rule could have put them, each earlier
    // than the last, every later place with its bytes a genuine
    // little-endian block, and a proven directory well-formed and behind
    // the header's padding or past that directory.
    const size_t firstBigEndian = FirstBigEndianHeader(input);
    const bool jpeg = size > 100 && input[0] == 0xFF && input[1] == 0xD8;
    uint64_t before = jpeg ? std::min<uint64_t>(firstBigEndian, size - 100) : 0;
    VelmoraChange latest = {VelmoraChangeNotFound, FirstDirectoryUnproven};
    for (uint32_t search = VelmoraChangeNotFound;;) {
        const VelmoraChange change = FindVelmoraChange(input.data(), size32, search);
        if (latest.place == VelmoraChangeNotFound && search == VelmoraChangeNotFound)
            latest = change;
        const uint64_t found = change.place == VelmoraChangeNotFound ? 0 : change.place;
        for (uint64_t q = found + 1; q < before; q++)
            if (At(input, q, kVelmora, 8))
                Check(PlainDirectory(input, q, 8, false));
        if (change.place == VelmoraChangeNotFound)
            break;
        Check(jpeg && change.place >= 1 && change.place < before && At(input, change.place, kVelmora, 8));
        if (change.firstDirectory != FirstDirectoryUnproven) {
            const uint64_t padded = BehindPadding(input, change.place);
            Check(PlainDirectory(input, change.place, change.firstDirectory, true));
            Check(change.firstDirectory <= LargestBlockOffset);
            Check(change.firstDirectory == padded ||
                  (PlainDirectory(input, change.place, padded, true) &&
                   change.firstDirectory >= DirectoryEnd(input, change.place, padded)));
        }
        before = search = change.place;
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
    // Velmora's bytes, its rule changes a header whose first directory
    // follows it behind zero padding, and nothing else in the block reads
    // as a big-endian directory that could be a rewritten copy, restoring
    // the rule's result gives the input back.
    if (!jpeg || firstBigEndian == SIZE_MAX || AnyVelmoraBytes(input))
        return 0;
    const uint64_t k = firstBigEndian;
    const uint64_t original = Read(input, k + 4, 4, true);
    if (original != BehindPadding(input, k) || original > LargestBlockOffset || !PlainDirectory(input, k, original, true))
        return 0;
    for (uint64_t other = DirectoryEnd(input, k, original); other <= LargestBlockOffset && k + other < size; other++)
        if (PlainDirectory(input, k, other, true))
            return 0;
    Bytes roundTrip = input;
    Check(RewriteTiffHeader(roundTrip.data(), size32) == Changed);
    Check(RestoreTiffHeader(roundTrip.data(), size32) == Changed);
    Check(roundTrip == input);
    return 0;
}
