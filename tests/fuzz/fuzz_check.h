// How the fuzz targets report a broken property: abort, which libFuzzer
// records as a finding with the input that caused it.
#ifndef VELMORA_FUZZ_CHECK_H
#define VELMORA_FUZZ_CHECK_H

#include <cstdlib>

inline void Check(bool ok)
{
    if (!ok)
        abort();
}

#endif
