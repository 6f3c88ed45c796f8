#pragma once
// Enlarging on the display server. X Render's nearest-pixel filter finds a target pixel's source
// through a 16.16 fixed-point transform, which holds most of the magnifier's scales only roughly:
// over a long row the error adds up and the server would pick a neighbouring source pixel. The
// target is therefore cut into bands, each with a transform of its own under which the server
// picks exactly the pixel the stretcher picks (PixelStretcher::sourceIndex).
#include <cstdint>
#include <vector>

namespace voxmira {

struct NearestBand {
    int start = 0, length = 0; // target pixels start .. start + length - 1
    std::int32_t scale = 0;    // the transform's 16.16 factor and offset along this axis
    std::int32_t offset = 0;
};

// The source pixel the server picks for target pixel t under a transform, as pixman computes it
// (X.Org's and Xvfb's renderer): the centre of t, t + 1/2, transformed with the product rounded
// to 16.16, then floored after stepping back by the smallest fixed-point unit, so that a centre
// that lands on a pixel edge goes to the pixel before it. t counts from the composite's origin,
// which the caller puts at target pixel 0.
std::int64_t nearestPick(std::int32_t scale, std::int32_t offset, int t);

// Bands covering target pixels 0 .. targetLength - 1 in order, under which nearestPick gives
// sourceStart + PixelStretcher::sourceIndex(t, sourceLength, targetLength). Empty when a length
// is not positive or the transform's numbers would not fit.
std::vector<NearestBand> nearestBands(int sourceStart, int sourceLength, int targetLength);

} // namespace voxmira
