#include <gtest/gtest.h>

#include "patch/tiff_header_search.h"

namespace {

// cpuid leaf 1's edx, from processors and from single bits: only SSE2 lets
// the SSE2 search run; SSE alone (bit 25, next to it) does not.
TEST(ProcessorFeaturesHaveSse2, OnlyTheSse2Bit)
{
    const struct {
        const char *processor;
        uint32_t features;
        bool sse2;
    } processors[] = {
        {"i486 DX4", 0x00000003, false},
        {"Pentium MMX", 0x008001BF, false},
        {"Pentium III (SSE only)", 0x0383FBFF, false},
        {"Pentium 4", 0xBFEBFBFF, true},
        {"SSE2 bit alone", 1u << 26, true},
        {"SSE bit alone", 1u << 25, false},
        {"every bit but SSE2", ~(1u << 26), false},
    };
    for (const auto &p : processors)
        EXPECT_EQ(p.sse2, ProcessorFeaturesHaveSse2(p.features)) << p.processor;
}

} // namespace
