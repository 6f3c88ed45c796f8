#pragma once
// The picture the rain is drawn on. Qt draws on a window only inside its paint event, so each
// frame's cells go onto this one surface, kept for the window's life, and the paint event shows
// it. Characters are drawn with an opaque black background: over black that is the glyph's
// coverage times the colour, written straight into the pixels from masks rendered once.
#include "about/core/RainModel.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <string>
#include <vector>

namespace voxmira {

class RainSurface {
public:
    // A black surface of `size` logical pixels at `ratio` device pixels each, and the glyphs of
    // `chars` in `font`, made to fit a cell's height. The only allocation of the rain's pictures.
    void allocate(QSize size, qreal ratio, const QFont& font, const std::u16string& chars);

    const QImage& image() const { return m_image; }
    qreal ratio() const { return m_ratio; }
    QSize size() const { return m_size; }

    void clear();
    // Fills the cell with its top left at (x, y), logical pixels, with black.
    void eraseCell(int x, int y);
    // Draws c with its cell's top left at (x, y) in `color`, on black.
    void drawChar(char16_t c, int x, int y, RainColor color);

private:
    struct Glyph {
        char16_t c = 0;
        QImage mask;  // coverage 0..255, device pixels
    };
    const Glyph* glyph(char16_t c);
    Glyph renderGlyph(char16_t c) const;

    QImage m_image;
    QSize m_size;
    qreal m_ratio = 1;
    QFont m_font;
    int m_ascent = 0;
    std::vector<Glyph> m_glyphs;
};

} // namespace voxmira
