// Answers, through its exit code, which search the byte rule picks in this
// process: 1 for SSE2, 0 for the portable one.
#include "patch/tiff_header_search.h"

int main()
{
    return SimdTiffHeaderSearch() ? 1 : 0;
}
