#pragma once
#include "common/Backend.h"
// Screen copies through GDI: the desktop's drawing context copied into a DIB section that is
// kept from frame to frame and made anew only when the area's size changes.
#include "magnifier/ScreenGrabber.h"

#include <windows.h>

namespace voxmira {

class ScreenGrabberGdi : public ScreenGrabber {
public:
    ScreenGrabberGdi();
    ~ScreenGrabberGdi() override;
    ScreenGrabberGdi(const ScreenGrabberGdi&) = delete;
    ScreenGrabberGdi& operator=(const ScreenGrabberGdi&) = delete;

    std::optional<ZoomPoint> pointerPosition() override;  // GetCursorPos
    ZoomSize screenSize() override;                       // the primary monitor
    ZoomSize virtualScreenSize() override;                // all monitors
    // Screen coordinates are the system's: the primary monitor's top left is (0, 0).
    std::optional<ConstPixelRows> grab(const ZoomRect& area) override;

private:
    bool ensureSurface(int width, int height);

    HDC m_memory = nullptr;     // holds m_surface while the grabber lives
    HBITMAP m_surface = nullptr;
    HGDIOBJ m_original = nullptr;
    std::uint32_t* m_pixels = nullptr;  // the DIB section's top-down rows
    int m_width = 0, m_height = 0;
};

} // namespace voxmira
