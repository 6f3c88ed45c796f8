#pragma once
#include "magnifier/core/PixelRows.h"

#include <vector>

namespace voxmira {

// Enlarges a picture by repeating pixels, without smoothing: target pixel (x, y) shows source
// pixel (floor(x * sw / dw), floor(y * sh / dh)). The column table is kept between calls and made
// again only when the widths change, so a stream of same-sized frames allocates nothing.
class PixelStretcher {
public:
    // Fills all of target from all of source; the pixels come out opaque. An empty source leaves
    // the target as it was.
    void stretch(ConstPixelRows source, PixelRows target);

    static int sourceIndex(int targetIndex, int sourceLength, int targetLength)
    {
        return int((long long)targetIndex * sourceLength / targetLength);
    }

private:
    std::vector<int> m_columns;
    int m_sourceWidth = -1;
    int m_targetWidth = -1;
};

} // namespace voxmira
