/*
 * Copies areas of the desktop with BitBlt into one 32-bit DIB section and hands out that memory
 * directly, without a second copy. The bitmap stays selected in a memory DC that lives as long as
 * the object, and is replaced only when a grab asks for another size. Rows from an earlier grab
 * therefore hold only until the next one, which overwrites or frees them.
 */
#include "magnifier/windows/ScreenGrabberGdi.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace voxmira {

ScreenGrabberGdi::ScreenGrabberGdi()
{
    m_memory = CreateCompatibleDC(nullptr);
    if (!m_memory)
        throw std::runtime_error("Cannot make a drawing context for screen copies");
}

ScreenGrabberGdi::~ScreenGrabberGdi()
{
    // GDI does not delete a bitmap that is selected into a DC, so the DC's first bitmap goes back
    // in before ours is deleted.
    if (m_original)
        SelectObject(m_memory, m_original);
    if (m_surface)
        DeleteObject(m_surface);
    DeleteDC(m_memory);
}

std::optional<ZoomPoint> ScreenGrabberGdi::pointerPosition()
{
    POINT p;
    if (!GetCursorPos(&p))
        return std::nullopt;
    return ZoomPoint{p.x, p.y};
}

ZoomSize ScreenGrabberGdi::screenSize()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

ZoomSize ScreenGrabberGdi::virtualScreenSize()
{
    return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// On failure the previous surface, its size and m_pixels stay as they were.
bool ScreenGrabberGdi::ensureSurface(int width, int height)
{
    if (m_surface && width == m_width && height == m_height)
        return true;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows, as the magnifier reads them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;     // 0x00RRGGBB words
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(m_memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!surface)
        return false;
    // Selecting the new bitmap releases the old one, which can then be deleted. Only the first
    // call gets the DC's own bitmap back; later ones get our previous surface, so m_original is
    // set once.
    const HGDIOBJ previous = SelectObject(m_memory, surface);
    if (!m_original)
        m_original = previous;
    if (m_surface)
        DeleteObject(m_surface);
    m_surface = surface;
    m_pixels = static_cast<std::uint32_t*>(bits);
    m_width = width;
    m_height = height;
    return true;
}

std::optional<ConstPixelRows> ScreenGrabberGdi::grab(const ZoomRect& area)
{
    // An empty or inverted area succeeds with no rows; nullopt is kept for failures.
    const int w = std::max(0, area.width()), h = std::max(0, area.height());
    if (w == 0 || h == 0)
        return ConstPixelRows{nullptr, 0, 0, 0};
    if (!ensureSurface(w, h))
        return std::nullopt;
    // Only the part on the virtual screen is copied: what a copy from beyond it gives is not
    // defined, and the interface promises black there.
    const ZoomRect screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    const ZoomRect on = area.intersected(screen);
    const bool partly = on.width() < w || on.height() < h;
    // A reused surface still holds the last grab. An area wholly off the screen comes back all
    // black.
    if (partly)
        std::memset(m_pixels, 0, std::size_t(w) * std::size_t(h) * sizeof(std::uint32_t));
    // With area.left -10, width 100 and a screen starting at 0, 90 columns land at x = 10.
    if (on.width() > 0 && on.height() > 0) {
        const HDC desktop = GetDC(nullptr);
        if (!desktop)
            return std::nullopt;
        // CAPTUREBLT takes layered windows too, as the user sees them.
        const BOOL copied = BitBlt(m_memory, on.left - area.left, on.top - area.top, on.width(), on.height(), desktop,
                                   on.left, on.top, SRCCOPY | CAPTUREBLT);
        ReleaseDC(nullptr, desktop);
        if (!copied)
            return std::nullopt;
        GdiFlush();  // the DIB's memory is read directly
    }
    // Rows of 32-bit pixels need no padding, so the stride is the width.
    return ConstPixelRows{m_pixels, w, h, w};
}

} // namespace voxmira
