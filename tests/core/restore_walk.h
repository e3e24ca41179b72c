// Restoring a buffer as VelmoraRestore does over a mapped file: one search
// from the back, each change the block proves written as it is met, so the
// changes further back are judged on the bytes as they now stand.
#ifndef VELMORA_TESTS_RESTORE_WALK_H
#define VELMORA_TESTS_RESTORE_WALK_H

#include <cstdint>
#include <vector>

#include "patch/restore.h"
#include "restore/summary.h"

// Every change met, the latest first; the proven ones are written into
// `buffer`, the others left as they stand.
inline std::vector<VelmoraChange> RestoreAsTheProgramDoes(uint8_t *buffer, uint32_t size)
{
    std::vector<VelmoraChange> met;
    VelmoraChangeSearch search;
    StartVelmoraChangeSearch(search, buffer, size);
    for (VelmoraChange change; (change = NextVelmoraChange(search)).place != VelmoraChangeNotFound;) {
        met.push_back(change);
        if (change.firstDirectory != FirstDirectoryUnproven)
            RestoredTiffHeader(change.firstDirectory, buffer + change.place);
    }
    return met;
}

// What the program reports for a file whose changes were met so.
inline RestoreOutcome OutcomeOf(const std::vector<VelmoraChange> &met)
{
    bool restored = false, unproven = false;
    for (const VelmoraChange &change : met)
        (change.firstDirectory == FirstDirectoryUnproven ? unproven : restored) = true;
    if (restored)
        return unproven ? PartlyRestored : Restored;
    return unproven ? Unproven : NothingToRestore;
}

#endif
