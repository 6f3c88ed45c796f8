#pragma once
#include "magnifier/ScreenGrabber.h"

#include <algorithm>
#include <vector>

namespace voxmira {

// A screen whose every pixel says where it is (pattern()), a pointer the test places, and a
// record of every grab.
class FakeScreenGrabber : public ScreenGrabber {
public:
    std::optional<ZoomPoint> pointer = ZoomPoint{640, 512};
    ZoomSize screen{1280, 1024};
    bool failGrabs = false;
    std::vector<ZoomRect> grabs;
    int pointerReads = 0;

    // Never black, so that the crosshair's black stands out; off the screen is black.
    static std::uint32_t pattern(int x, int y)
    {
        return 0x800000u | (std::uint32_t(x) & 0x7ff) << 10 | (std::uint32_t(y) & 0x3ff);
    }

    std::optional<ZoomPoint> pointerPosition() override
    {
        ++pointerReads;
        return pointer;
    }
    ZoomSize screenSize() override { return screen; }
    ZoomSize virtualScreenSize() override { return screen; }
    std::optional<ConstPixelRows> grab(const ZoomRect& area) override
    {
        grabs.push_back(area);
        if (failGrabs)
            return std::nullopt;
        const int w = std::max(area.width(), 0), h = std::max(area.height(), 0);
        m_pixels.resize(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int sx = area.left + x, sy = area.top + y;
                const bool on = sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height;
                // The top byte means nothing: the fake sets garbage there on purpose.
                m_pixels[std::size_t(y) * w + x] = on ? (0x5a000000u | pattern(sx, sy)) : 0;
            }
        }
        return ConstPixelRows{m_pixels.data(), w, h, w};
    }

private:
    std::vector<std::uint32_t> m_pixels;
};

} // namespace voxmira
