/*
 * Keeps a black pixel buffer and a cache of glyph masks, and composes coloured characters into it
 * by direct pixel writes. Allocation comes first: it sets the ratio, font and ascent that
 * rendering a mask reads, then fills the cache. Drawing looks masks up there and adds a missing
 * one on demand. Callers pass logical coordinates, which are rounded to device pixels and clipped
 * to the buffer.
 */
#include "about/RainSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace voxmira {

namespace {

constexpr int scale(int value, int coverage)
{
    // Adding 127 rounds to nearest: 200 at coverage 128 gives 25727 / 255 = 100, and coverage 255
    // returns the value unchanged.
    return (value * coverage + 127) / 255;
}

} // namespace

void RainSurface::allocate(QSize size, qreal ratio, const QFont& font, const std::u16string& chars)
{
    m_size = size.expandedTo(QSize(0, 0));
    m_ratio = ratio > 0 ? ratio : 1;
    m_image = QImage(QSize(qRound(m_size.width() * m_ratio), qRound(m_size.height() * m_ratio)), QImage::Format_RGB32);
    m_image.setDevicePixelRatio(m_ratio);
    // A new QImage holds uninitialised pixels.
    clear();

    // The window's face at 12 pixels, smaller if its lines are taller than a cell: a character
    // must not reach into the cell below, which the next frame would not erase.
    m_font = font;
    int pixels = RainModel::charHeight;
    m_font.setPixelSize(pixels);
    while (pixels > 6 && QFontMetricsF(m_font).height() > RainModel::charHeight) {
        m_font.setPixelSize(--pixels);
    }
    m_ascent = qRound(QFontMetricsF(m_font).ascent());
    // Old masks were rendered for the previous font and ratio. An empty surface ends the loop
    // below at its first character.
    m_glyphs.clear();
    for (char16_t c : chars)
        if (!glyph(c))
            break;
}

void RainSurface::clear()
{
    m_image.fill(Qt::black);
}

RainSurface::Glyph RainSurface::renderGlyph(char16_t c) const
{
    const QString text(QChar{c});
    const qreal advance = QFontMetricsF(m_font).horizontalAdvance(text);
    const int width = std::max(1, int(std::ceil(advance * m_ratio)));
    const int height = qRound(RainModel::charHeight * m_ratio);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    // White on opaque black makes each pixel's grey level its coverage.
    picture.fill(Qt::black);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(m_ratio, m_ratio);
        p.setFont(m_font);
        p.setPen(Qt::white);
        // drawText takes the baseline, so the ascent puts the line's top at row 0.
        p.drawText(QPointF(0, m_ascent), text);
    }
    return {c, picture.convertToFormat(QImage::Format_Grayscale8)};
}

const RainSurface::Glyph* RainSurface::glyph(char16_t c)
{
    for (const Glyph& g : m_glyphs)
        if (g.c == c)
            return &g;
    if (m_image.isNull())
        return nullptr;
    m_glyphs.push_back(renderGlyph(c));
    // The pointer holds only until the next insertion, which may move the vector's elements.
    return &m_glyphs.back();
}

void RainSurface::eraseCell(int x, int y)
{
    const QRect cell(qRound(x * m_ratio), qRound(y * m_ratio), qRound(RainModel::charWidth * m_ratio),
                     qRound(RainModel::charHeight * m_ratio));
    const QRect area = cell.intersected(m_image.rect());
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(row));
        std::fill(line + area.left(), line + area.left() + area.width(), qRgb(0, 0, 0));
    }
}

void RainSurface::drawChar(char16_t c, int x, int y, RainColor color)
{
    const Glyph* g = glyph(c);
    if (!g)
        return;
    const QPoint origin(qRound(x * m_ratio), qRound(y * m_ratio));
    const QRect area = QRect(origin, g->mask.size()).intersected(m_image.rect());
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(row));
        // Subtracting the unclipped origin keeps mask and surface aligned: with origin x at -3,
        // column 0 reads mask column 3.
        const uchar* coverage = g->mask.constScanLine(row - origin.y());
        for (int col = area.left(); col <= area.right(); ++col) {
            const int a = coverage[col - origin.x()];
            line[col] = qRgb(scale(color.red, a), scale(color.green, a), scale(color.blue, a));
        }
    }
}

} // namespace voxmira
