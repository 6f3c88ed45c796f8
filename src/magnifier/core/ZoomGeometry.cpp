/*
 * Plans a magnifier frame in whole numbers: the screen area to copy, the crosshair's place in the
 * enlarged picture and its arm lengths. The area is centred on the pointer, then pushed back
 * towards the screen with its size kept. Near an edge the crosshair therefore leaves the middle of
 * the view and still marks the pointer.
 */
#include "magnifier/core/ZoomGeometry.h"

#include <algorithm>
#include <limits>

namespace voxmira {

std::int64_t roundHalfToEven(std::int64_t numerator, std::int64_t denominator)
{
    // Floor division first, so that negative numerators round the same way as positive ones.
    std::int64_t q = numerator / denominator;
    std::int64_t r = numerator % denominator;
    if (r < 0) {
        q -= 1;
        r += denominator;
    }
    const std::int64_t twice = 2 * r;
    // Ties go to the even quotient: 10 / 4 has q 2, r 2 and stays 2, while 14 / 4 has q 3, r 2 and
    // becomes 4.
    if (twice > denominator || (twice == denominator && (q % 2 != 0)))
        ++q;
    return q;
}

int zoomHalfExtent(int viewLength, int step)
{
    step = std::clamp(step, MinZoomStep, MaxZoomStep);
    return static_cast<int>(roundHalfToEven(std::max(viewLength, 0), 4 * step));
}

ZoomFrame planZoomFrame(ZoomPoint pointer, ZoomSize view, int step, ZoomSize virtualScreen)
{
    step = std::clamp(step, MinZoomStep, MaxZoomStep);
    const int viewWidth = std::max(view.width, 0);
    const int viewHeight = std::max(view.height, 0);
    const int hx = zoomHalfExtent(viewWidth, step);
    const int hy = zoomHalfExtent(viewHeight, step);
    const std::int64_t screenWidth = std::max(virtualScreen.width, 0);
    const std::int64_t screenHeight = std::max(virtualScreen.height, 0);

    // 64-bit while moving: a pointer at the far end of int must not overflow.
    std::int64_t left = std::int64_t(pointer.x) - hx, right = std::int64_t(pointer.x) + hx;
    std::int64_t top = std::int64_t(pointer.y) - hy, bottom = std::int64_t(pointer.y) + hy;
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    // This runs after the left edge is corrected, so an area wider than the screen ends at its
    // right edge: -10 to 110 on a width of 100 becomes 0 to 120, then -20 to 100.
    if (right > screenWidth) {
        left -= right - screenWidth;
        right = screenWidth;
    }
    if (bottom > screenHeight) {
        top -= bottom - screenHeight;
        bottom = screenHeight;
    }

    const auto toInt = [](std::int64_t v) {
        return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    ZoomFrame frame;
    frame.capture = {toInt(left), toInt(top), toInt(right), toInt(bottom)};
    const std::int64_t factor = nominalZoomFactor(step);
    // Uses the shifted left and top: with factor 4, pointer.x 10 and left 0, the cross lands at
    // 40.
    frame.cross = {toInt(factor * (pointer.x - left)), toInt(factor * (pointer.y - top))};
    frame.armX = viewWidth / 4;
    frame.armY = viewHeight / 4;
    return frame;
}

} // namespace voxmira
