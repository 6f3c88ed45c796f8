#include "magnifier/core/NearestBands.h"

#include "magnifier/core/PixelStretcher.h"

#include <algorithm>
#include <limits>

namespace voxmira {

namespace {

constexpr std::int64_t One = 65536;

// The part of the transformed centre that comes from its half pixel: scale * 1/2, rounded.
std::int64_t halfStep(std::int32_t scale)
{
    return (std::int64_t(scale) * 32768 + 32768) >> 16;
}

bool fits(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

std::int64_t nearestPick(std::int32_t scale, std::int32_t offset, int t)
{
    const std::int64_t centre = std::int64_t(scale) * t + halfStep(scale) + offset;
    // An arithmetic shift floors, as pixman's fixed-to-int does.
    return (centre - 1) >> 16;
}

std::vector<NearestBand> nearestBands(int sourceStart, int sourceLength, int targetLength)
{
    std::vector<NearestBand> bands;
    if (sourceLength <= 0 || targetLength <= 0)
        return bands;
    // The nearest 16.16 scale; its error is what makes the bands.
    const std::int64_t scale = (std::int64_t(sourceLength) * One * 2 + targetLength) / (2 * std::int64_t(targetLength));
    if (!fits(scale))
        return {};
    const std::int64_t half = halfStep(std::int32_t(scale));
    // Each target pixel allows a range of offsets: those that put its transformed centre inside
    // its source pixel. A band runs as long as the ranges of its pixels overlap.
    std::int64_t low = 0, high = -1;
    int start = 0;
    const auto close = [&](int end) {
        // The middle of what is left keeps the picks off the edges.
        const std::int64_t offset = low + (high - low) / 2;
        bands.push_back({start, end - start, std::int32_t(scale), std::int32_t(offset)});
    };
    for (int t = 0; t < targetLength; ++t) {
        const std::int64_t source = sourceStart + std::int64_t(PixelStretcher::sourceIndex(t, sourceLength, targetLength));
        const std::int64_t base = scale * t + half - 1;
        const std::int64_t from = source * One - base, to = source * One + One - 1 - base;
        if (t > start && (from > high || to < low)) {
            close(t);
            start = t;
            low = from;
            high = to;
        } else if (t == start) {
            low = from;
            high = to;
        } else {
            low = std::max(low, from);
            high = std::min(high, to);
        }
        if (!fits(low) || !fits(high))
            return {};
    }
    close(targetLength);
    return bands;
}

} // namespace voxmira
