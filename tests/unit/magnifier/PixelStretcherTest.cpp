/*
 * Checks the nearest-pixel stretcher, which fills a target picture by repeating or skipping source
 * pixels and makes them opaque. Source pixels hold their own coordinates, so a wrong pick shows
 * where it came from, and a filler value marks memory that must stay untouched. One stretcher is
 * also used for several sizes in a row, since it keeps a column table between calls.
 */
#include "magnifier/core/PixelStretcher.h"

#include <gtest/gtest.h>

#include <vector>

using namespace voxmira;

namespace {

// A source whose pixels say where they come from: 0x00XXXXYY... kept small so they fit in 24 bits.
std::uint32_t place(int x, int y)
{
    // x and y must each stay below 4096, or they would run into each other or into the top byte.
    // That byte is 0 here, so the 0xff the stretcher adds can be seen.
    return std::uint32_t(x) << 12 | std::uint32_t(y);
}

struct Picture {
    std::vector<std::uint32_t> pixels;
    int width, height, stride;
    // A stride of 0 means rows without padding.
    Picture(int w, int h, int s = 0) : width(w), height(h), stride(s ? s : w)
    {
        pixels.assign(std::size_t(stride) * std::size_t(h), 0x12345678u);
    }
    // Points into the vector, so it holds only while the Picture lives and its pixels are not
    // reallocated.
    PixelRows rows() { return {pixels.data(), width, height, stride}; }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * stride + x]; }
};

// Only the columns inside the width get coordinates; the padding keeps the filler, so a read
// beyond a row would show.
Picture coordinateSource(int w, int h, int stride = 0)
{
    Picture p(w, h, stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels[std::size_t(y) * p.stride + x] = place(x, y);
    return p;
}

TEST(PixelStretcher, SourceIndexIsTheFloorOfTheProportion)
{
    // 3 source columns over 8: 0 0 0 1 1 1 2 2.
    const int expected[] = {0, 0, 0, 1, 1, 1, 2, 2};
    // For example, column 2 gives 2 * 3 / 8 = 0.75, so 0, and column 6 gives 18 / 8 = 2.25, so 2.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(PixelStretcher::sourceIndex(x, 3, 8), expected[x]) << x;
    // The 511-pixel view over a 256-pixel capture: the last view column shows column 255.
    EXPECT_EQ(PixelStretcher::sourceIndex(510, 256, 511), 255);
    // 256 / 511 is just above one half, so column 1 still shows 0, while 512 / 511 is just above
    // 1.
    EXPECT_EQ(PixelStretcher::sourceIndex(1, 256, 511), 0);
    EXPECT_EQ(PixelStretcher::sourceIndex(2, 256, 511), 1);
}

struct StretchCase {
    const char* name;
    int sw, sh, dw, dh;
};

class PixelStretcherTable : public ::testing::TestWithParam<StretchCase> {};

TEST_P(PixelStretcherTable, EveryTargetPixelRepeatsItsSourcePixelOpaque)
{
    const StretchCase& c = GetParam();
    Picture source = coordinateSource(c.sw, c.sh, c.sw + 3);  // a stride wider than the row
    Picture target(c.dw, c.dh, c.dw + 5);
    PixelStretcher stretcher;
    stretcher.stretch(ConstPixelRows(source.rows()), target.rows());
    for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x)
            ASSERT_EQ(target.at(x, y), 0xff000000u | place(int(std::int64_t(x) * c.sw / c.dw), int(std::int64_t(y) * c.sh / c.dh)))
                << x << ',' << y;
    // Beyond each row's end (the stride's padding) nothing is touched.
    EXPECT_EQ(target.at(c.dw, 0), 0x12345678u);
}

// Covers even and uneven enlargement, equal sizes and reduction, where source pixels are skipped:
// 9 columns onto 4 pick 0, 2, 4 and 6.
INSTANTIATE_TEST_SUITE_P(Table, PixelStretcherTable, ::testing::Values(
    StretchCase{"w511_2x", 256, 90, 511, 180}, StretchCase{"w511_6x", 86, 30, 511, 180},
    StretchCase{"w511_8x", 64, 22, 511, 180}, StretchCase{"exact_4x", 10, 10, 40, 40},
    StretchCase{"uneven", 3, 5, 8, 13}, StretchCase{"one_pixel", 1, 1, 7, 3},
    StretchCase{"shrinking", 9, 9, 4, 4}, StretchCase{"same_size", 6, 4, 6, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PixelStretcher, AChangeOfSizeRemakesTheColumnTable)
{
    PixelStretcher stretcher;
    Picture source = coordinateSource(4, 4);
    Picture wide(16, 4);
    stretcher.stretch(ConstPixelRows(source.rows()), wide.rows());
    Picture narrow(8, 4);
    stretcher.stretch(ConstPixelRows(source.rows()), narrow.rows());
    // 7 * 4 / 8 = 3. The table left from the 16-pixel target would give 7 * 4 / 16 = 1.
    EXPECT_EQ(narrow.at(7, 0), 0xff000000u | place(3, 0));
    Picture source2 = coordinateSource(2, 4);
    stretcher.stretch(ConstPixelRows(source2.rows()), narrow.rows());
    // Now only the source width has changed: 7 * 2 / 8 = 1, where the old table would still say 3
    // and reach beyond the new source's 2 columns.
    EXPECT_EQ(narrow.at(7, 0), 0xff000000u | place(1, 0));
    EXPECT_EQ(narrow.at(3, 0), 0xff000000u | place(0, 0));
}

TEST(PixelStretcher, EmptySourceOrTargetLeavesTheTargetAlone)
{
    PixelStretcher stretcher;
    Picture target(4, 4);
    // Width and height are zero in turn, as either alone must be enough to stop the work; the null
    // pointer must not be read.
    stretcher.stretch(ConstPixelRows(nullptr, 0, 3, 0), target.rows());
    stretcher.stretch(ConstPixelRows(nullptr, 3, 0, 3), target.rows());
    for (std::uint32_t p : target.pixels)
        EXPECT_EQ(p, 0x12345678u);
    Picture source = coordinateSource(2, 2);
    stretcher.stretch(ConstPixelRows(source.rows()), PixelRows{nullptr, 0, 0, 0});  // no crash
}

} // namespace
