#pragma once
#include "magnifier/core/PixelRows.h"
#include "magnifier/core/ZoomGeometry.h"

namespace voxmira {

// Draws the crosshair one pixel wide: a horizontal line from (cross.x - armX, cross.y) and a
// vertical one from (cross.x, cross.y - armY), each up to but not including its far end point
// (cross + arm), the way a pen's line-to leaves its end point unpainted. What falls outside the
// picture is clipped.
void drawCrosshair(PixelRows picture, ZoomPoint cross, int armX, int armY, std::uint32_t colour = OpaqueBlack);

// The same two lines as rectangles one pixel thick, clipped to a picture of that size; the ones
// that fall wholly outside it are left out (count says how many there are).
struct CrosshairLines {
    ZoomRect lines[2];
    int count = 0;
};
CrosshairLines crosshairLines(ZoomSize picture, ZoomPoint cross, int armX, int armY);

} // namespace voxmira
