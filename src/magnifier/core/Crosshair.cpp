/*
 * Clips the two arms of a cross to the picture as half-open rectangles, then fills them row by
 * row. The drawing checks no bounds itself, so the clipping has to keep every edge between 0 and
 * the picture's size. A picture without area yields no rectangles and nothing is written.
 */
#include "magnifier/core/Crosshair.h"

#include <algorithm>
#include <cstdint>

namespace voxmira {

CrosshairLines crosshairLines(ZoomSize picture, ZoomPoint cross, int armX, int armY)
{
    CrosshairLines result;
    if (picture.width <= 0 || picture.height <= 0)
        return result;
    // 64-bit while clipping: cross + arm may pass the end of int.
    const auto clip = [](std::int64_t v, int limit) { return int(std::clamp<std::int64_t>(v, 0, limit)); };
    // A row outside the picture drops the whole line, while columns outside only shorten it: width
    // 100, cross.x 10 and armX 25 give -15 to 35, clipped to 0 to 35.
    if (cross.y >= 0 && cross.y < picture.height && armX > 0) {
        const int from = clip(std::int64_t(cross.x) - armX, picture.width);
        const int to = clip(std::int64_t(cross.x) + armX, picture.width);
        if (to > from)
            result.lines[result.count++] = {from, cross.y, to, cross.y + 1};
    }
    if (cross.x >= 0 && cross.x < picture.width && armY > 0) {
        const int from = clip(std::int64_t(cross.y) - armY, picture.height);
        const int to = clip(std::int64_t(cross.y) + armY, picture.height);
        if (to > from)
            result.lines[result.count++] = {cross.x, from, cross.x + 1, to};
    }
    return result;
}

void drawCrosshair(PixelRows picture, ZoomPoint cross, int armX, int armY, std::uint32_t colour)
{
    const CrosshairLines c = crosshairLines({picture.width, picture.height}, cross, armX, armY);
    for (int i = 0; i < c.count; ++i) {
        const ZoomRect& r = c.lines[i];
        for (int y = r.top; y < r.bottom; ++y)
            std::fill(picture.row(y) + r.left, picture.row(y) + r.right, colour);
    }
}

} // namespace voxmira
