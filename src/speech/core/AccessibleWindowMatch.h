#pragma once
// Which of a program's accessible windows is the X11 window under the pointer, and whether the
// program reports positions relative to its window instead of the screen. The accessibility tree
// does not name X11 windows: what ties the two is the window's place, size and title.
#include <string>
#include <vector>

namespace voxmira {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool operator==(const PixelRect&) const = default;
};

// One of a program's top-level accessible windows: its extents asked in screen and in window
// coordinates, its name (UTF-8) and whether it is shown.
struct AccessibleWindowFacts {
    PixelRect screen;
    PixelRect window;
    std::string name;
    bool showing = false;
};

// A toolkit that answers in window coordinates whatever it is asked (GTK 4) gives the same
// extents for both, at the window's own origin. Qt gives the same extents for both too, but at
// the window's place on the screen, which it answers in whatever it is asked; any other toolkit
// gives different ones. At the screen's origin the kinds cannot be told apart, and taking the
// window for one that answers in window coordinates comes to the same.
bool reportsWindowCoordinates(const AccessibleWindowFacts& facts, const PixelRect& x11Client);

// Where the window's own origin lies on the screen, for one that reports window coordinates.
// Such a toolkit draws its own frame: its X11 window may be larger than the window it reports by
// a margin on every side (resize borders, shadows), taken to be the same on opposite sides.
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};
PixelPoint windowOrigin(const AccessibleWindowFacts& facts, const PixelRect& x11Client);

// The index of the accessible window that is the X11 client window `x11Client` titled
// `x11Title` (UTF-8), the pointer at (px, py) on the screen; -1 when none fits. Shown beats
// hidden, then the same place (which a window that reports window coordinates cannot show),
// the same title and the same size; holding the point breaks ties, and is all that ties a window
// the X server does not know apart (embedded, override-redirect) to the point.
int chooseAccessibleWindow(const std::vector<AccessibleWindowFacts>& windows, const PixelRect& x11Client,
                           const std::string& x11Title, int px, int py);

} // namespace voxmira
