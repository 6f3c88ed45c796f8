/*
 * Checks that a packed version word is shown as its two unsigned 16-bit halves, and that the built
 * program carries the expected version block.
 */
#include "app/core/VersionData.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

TEST(VersionData, TextIsMajorDotMinorOfTheMostSignificantWord)
{
    struct Row { std::uint32_t ms; const char* text; };
    const Row rows[] = {
        {(1u << 16) | 3u, "1.3"},
        {(10u << 16) | 12u, "10.12"},          // 10.12.5.7: the low word's 5.7 is not shown
        {0u, "0.0"},
        {0xFFFFFFFFu, "65535.65535"},          // both halves unsigned
    };
    for (const Row& r : rows)
        EXPECT_EQ(formatVersionText(r.ms), r.text) << r.ms;
}

TEST(VersionData, BuildCarriesTheProgramsVersionBlock)
{
    const TEXEVersionData d = ReadVersionData();
    EXPECT_EQ(d.CompanyName, "MIRTANE");
    EXPECT_EQ(d.ProductName, "Voxmira");
    EXPECT_EQ(d.FileVersion, "1.3.0.0");
    // The word must hold 1 in its high half and 3 in its low half, agreeing with FileVersion.
    EXPECT_EQ(formatVersionText(fileVersionMS()), "1.3");
}

} // namespace
} // namespace voxmira
