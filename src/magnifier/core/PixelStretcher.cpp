/*
 * Enlarges row by row through a table of source columns, and copies the row above where two target
 * rows share a source row.
 */
#include "magnifier/core/PixelStretcher.h"

#include <cstring>

namespace voxmira {

void PixelStretcher::stretch(ConstPixelRows source, PixelRows target)
{
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return;
    // The table depends on the two widths alone, so a new height or another buffer keeps it.
    if (m_sourceWidth != source.width || m_targetWidth != target.width) {
        m_columns.resize(std::size_t(target.width));
        for (int x = 0; x < target.width; ++x)
            m_columns[std::size_t(x)] = sourceIndex(x, source.width, target.width);
        m_sourceWidth = source.width;
        m_targetWidth = target.width;
    }
    const int* columns = m_columns.data();
    // No source row is -1, so the first target row is built before one is copied.
    int previousSourceRow = -1;
    for (int y = 0; y < target.height; ++y) {
        const int sy = sourceIndex(y, source.height, target.height);
        std::uint32_t* out = target.row(y);
        // With 2 source and 5 target rows, sy runs 0, 0, 0, 1, 1: rows 1, 2 and 4 are copies.
        if (sy == previousSourceRow) {
            // Enlarging repeats whole rows too: copy the row just made.
            std::memcpy(out, target.row(y - 1), std::size_t(target.width) * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* in = source.row(sy);
        for (int x = 0; x < target.width; ++x)
            out[x] = in[columns[x]] | OpaqueAlpha;
        previousSourceRow = sy;
    }
}

} // namespace voxmira
