#include "magnifier/core/Crosshair.h"

#include <algorithm>
#include <cstdint>

namespace voxmira {

void drawCrosshair(PixelRows picture, ZoomPoint cross, int armX, int armY, std::uint32_t colour)
{
    if (picture.width <= 0 || picture.height <= 0)
        return;
    if (cross.y >= 0 && cross.y < picture.height && armX > 0) {
        const std::int64_t from = std::max<std::int64_t>(std::int64_t(cross.x) - armX, 0);
        const std::int64_t to = std::min<std::int64_t>(std::int64_t(cross.x) + armX, picture.width);
        std::uint32_t* row = picture.row(cross.y);
        for (std::int64_t x = from; x < to; ++x)
            row[x] = colour;
    }
    if (cross.x >= 0 && cross.x < picture.width && armY > 0) {
        const std::int64_t from = std::max<std::int64_t>(std::int64_t(cross.y) - armY, 0);
        const std::int64_t to = std::min<std::int64_t>(std::int64_t(cross.y) + armY, picture.height);
        for (std::int64_t y = from; y < to; ++y)
            picture.row(int(y))[cross.x] = colour;
    }
}

} // namespace voxmira
