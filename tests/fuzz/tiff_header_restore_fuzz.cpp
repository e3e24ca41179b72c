// The restore rule on any bytes: the directory check and the search agree
// with plain models in 64-bit arithmetic, where no sum can wrap; restoring
// writes the big-endian header at most at one place, over Velmora's bytes,
// and nothing else; and where Velmora's rule changed a camera's header,
// restoring gives the input back.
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

// The well-formed first directory of the TIFF block at k, as plainly as it
// can be written.
bool PlainDirectory(const Bytes &b, uint64_t k, bool bigEndian)
{
    static const uint64_t kTypeSize[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const uint64_t directory = k + 8;
    if (!Inside(b, directory, 2))
        return false;
    const uint64_t entries = Read(b, directory, 2, bigEndian);
    if (entries == 0 || !Inside(b, directory + 2, 12 * entries + 4))
        return false;
    for (uint64_t i = 0; i < entries; i++) {
        const uint64_t entry = directory + 2 + 12 * i;
        const uint64_t type = Read(b, entry + 2, 2, bigEndian);
        if (type < 1 || type > 12)
            return false;
        const uint64_t length = Read(b, entry + 4, 4, bigEndian) * kTypeSize[type];
        if (length > 4 && !Inside(b, k + Read(b, entry + 8, 4, bigEndian), length))
            return false;
    }
    const uint64_t next = Read(b, directory + 2 + 12 * entries, 4, bigEndian);
    return next == 0 || Inside(b, k + next, 1);
}

// Velmora's bytes over a directory that reads big-endian only.
bool PlainCandidate(const Bytes &b, uint64_t k)
{
    return At(b, k, kVelmora, 8) && PlainDirectory(b, k, true) && !PlainDirectory(b, k, false);
}

struct Scan {
    size_t restorable = SIZE_MAX;      // the last candidate before the first big-endian header
    size_t firstBigEndian = SIZE_MAX;
    bool anyCandidate = false;         // before that header or after it
};

Scan PlainScan(const Bytes &b)
{
    Scan scan;
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8)
        return scan;
    for (size_t k = 1; k + 101 <= b.size(); k++) {
        if (scan.firstBigEndian == SIZE_MAX && At(b, k, kBigEndian, 4))
            scan.firstBigEndian = k;
        if (PlainCandidate(b, k)) {
            scan.anyCandidate = true;
            if (scan.firstBigEndian == SIZE_MAX)
                scan.restorable = k;
        }
    }
    return scan;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly `size` bytes of their own, so that AddressSanitizer catches any
    // access past them.
    const Bytes input(data, data + size);
    const uint32_t size32 = static_cast<uint32_t>(size);

    // Any start, also past the end: the model's 64-bit sums tell the truth.
    // No directory reads well-formed both ways, which is why Velmora's
    // header over a camera's directory is always taken back.
    for (uint64_t k = 0; k <= size + 8; k++) {
        const bool big = IsWellFormedFirstDirectory(input.data(), size32, static_cast<uint32_t>(k), TiffByteOrder::BigEndian);
        const bool little = IsWellFormedFirstDirectory(input.data(), size32, static_cast<uint32_t>(k), TiffByteOrder::LittleEndian);
        Check(big == PlainDirectory(input, k, true));
        Check(little == PlainDirectory(input, k, false));
        Check(!(big && little));
    }
    for (uint32_t k : {0xFFFFFFF7u, 0xFFFFFFFFu})
        Check(!IsWellFormedFirstDirectory(input.data(), size32, k, TiffByteOrder::BigEndian));

    const Scan scan = PlainScan(input);
    const uint32_t place = FindVelmoraChange(input.data(), size32);
    Check(scan.restorable == SIZE_MAX ? place == VelmoraChangeNotFound : place == scan.restorable);

    Bytes restored = input;
    const PatchResult result = RestoreTiffHeader(restored.data(), size32);
    Check(result == (place == VelmoraChangeNotFound ? NotChanged : Changed));
    for (size_t i = 0; i < size; i++)
        if (restored[i] != input[i])
            Check(result == Changed && i >= place && i < place + 8);
    if (result == Changed)
        Check(At(input, place, kVelmora, 8) && At(restored, place, RestoredTiffHeader, 8));

    // The contract. Velmora's bytes over a good directory behind the first
    // big-endian header are no place to restore in the input, but once the
    // rule has changed that header they are, and being later they win: so
    // the input must hold no such bytes anywhere, not only none restorable.
    if (scan.anyCandidate || scan.firstBigEndian == SIZE_MAX)
        return 0;
    const size_t k = scan.firstBigEndian;
    const uint8_t firstDirectoryAt8[4] = {0x00, 0x00, 0x00, 0x08};
    if (!At(input, k + 4, firstDirectoryAt8, 4) ||
        !IsWellFormedFirstDirectory(input.data(), size32, static_cast<uint32_t>(k), TiffByteOrder::BigEndian))
        return 0;
    Bytes roundTrip = input;
    Check(RewriteTiffHeader(roundTrip.data(), size32) == Changed);
    Check(RestoreTiffHeader(roundTrip.data(), size32) == Changed);
    Check(roundTrip == input);
    return 0;
}
