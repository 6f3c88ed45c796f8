#include "magnifier/core/NearestBands.h"
#include "magnifier/core/PixelStretcher.h"
#include "magnifier/core/ZoomGeometry.h"

#include <gtest/gtest.h>

using namespace voxmira;

namespace {

struct Case {
    int sourceStart, sourceLength, targetLength;
};

// Every target pixel, with its band's transform, picks the pixel the stretcher picks, and the
// bands cover the target in order without gaps.
void expectExact(const Case& c)
{
    SCOPED_TRACE(testing::Message() << "source " << c.sourceStart << "+" << c.sourceLength << " onto " << c.targetLength);
    const std::vector<NearestBand> bands = nearestBands(c.sourceStart, c.sourceLength, c.targetLength);
    ASSERT_FALSE(bands.empty());
    int next = 0;
    for (const NearestBand& b : bands) {
        ASSERT_EQ(b.start, next);
        ASSERT_GT(b.length, 0);
        for (int t = b.start; t < b.start + b.length; ++t)
            ASSERT_EQ(nearestPick(b.scale, b.offset, t), c.sourceStart + PixelStretcher::sourceIndex(t, c.sourceLength, c.targetLength))
                << "at " << t;
        next = b.start + b.length;
    }
    EXPECT_EQ(next, c.targetLength);
}

} // namespace

TEST(NearestBands, EveryPixelPicksWhatTheStretcherPicks)
{
    std::vector<Case> cases = {
        {0, 1, 1}, {0, 1, 7}, {5, 3, 8}, {0, 7, 7},           // tiny, and 1:1
        {32000, 64, 511}, {1279 - 255, 256, 511},            // far right on a wide screen
        {0, 1920, 3840}, {100, 641, 3840}, {0, 1080, 2160},  // large views
    };
    // The magnifier's own captures: a 511 x 180 view and a full-screen one, at every step.
    for (int step = MinZoomStep; step <= MaxZoomStep; ++step) {
        for (const int view : {511, 180, 1920, 1080, 3840, 2160, 1}) {
            const int capture = 2 * zoomHalfExtent(view, step);
            if (capture > 0)
                cases.push_back({640 - capture / 2, capture, view});
        }
    }
    for (const Case& c : cases)
        expectExact(c);
}

TEST(NearestBands, TheMagnifiersUsualViewNeedsFewBands)
{
    // One request per band reaches the server each frame.
    for (int step = MinZoomStep; step <= MaxZoomStep; ++step) {
        EXPECT_LE(nearestBands(300, 2 * zoomHalfExtent(511, step), 511).size(), 2u) << "step " << step;
        EXPECT_LE(nearestBands(300, 2 * zoomHalfExtent(180, step), 180).size(), 1u) << "step " << step;
    }
}

TEST(NearestBands, NothingForEmptyLengths)
{
    EXPECT_TRUE(nearestBands(0, 0, 10).empty());
    EXPECT_TRUE(nearestBands(0, 10, 0).empty());
    EXPECT_TRUE(nearestBands(0, -1, 10).empty());
}
