#include "speech/core/AccessibleWindowMatch.h"

namespace voxmira {

namespace {
// Larger differences mean another window of the same program, not a margin.
constexpr int MaxMargin = 64;

int marginOf(int outer, int inner)
{
    const int d = outer - inner;
    return d >= 0 && d <= 2 * MaxMargin ? d / 2 : 0;
}

bool sizeFits(const AccessibleWindowFacts& w, const PixelRect& client, bool relative)
{
    if (!relative)
        return w.screen.width == client.width && w.screen.height == client.height;
    const int dw = client.width - w.window.width;
    const int dh = client.height - w.window.height;
    return dw >= 0 && dh >= 0 && dw <= 2 * MaxMargin && dh <= 2 * MaxMargin;
}
} // namespace

bool reportsWindowCoordinates(const AccessibleWindowFacts& facts, const PixelRect& x11Client)
{
    const bool onScreen = (x11Client.x != 0 || x11Client.y != 0) && facts.screen.x == x11Client.x &&
                          facts.screen.y == x11Client.y;
    return facts.screen == facts.window && facts.screen.width > 0 && facts.screen.height > 0 && !onScreen;
}

PixelPoint windowOrigin(const AccessibleWindowFacts& facts, const PixelRect& x11Client)
{
    return {x11Client.x + marginOf(x11Client.width, facts.window.width),
            x11Client.y + marginOf(x11Client.height, facts.window.height)};
}

int chooseAccessibleWindow(const std::vector<AccessibleWindowFacts>& windows, const PixelRect& x11Client,
                           const std::string& x11Title, int px, int py)
{
    int best = -1;
    int bestScore = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const AccessibleWindowFacts& w = windows[i];
        const bool relative = reportsWindowCoordinates(w, x11Client);
        const bool sameSize = sizeFits(w, x11Client, relative);
        const bool samePlace = !relative && w.screen.x == x11Client.x && w.screen.y == x11Client.y;
        const bool sameTitle = !w.name.empty() && w.name == x11Title;
        const PixelPoint origin = windowOrigin(w, x11Client);
        const bool holds = relative ? w.window.contains(px - origin.x, py - origin.y) : w.screen.contains(px, py);
        // Size alone ties nothing; a window neither in place, nor titled so, nor under the
        // pointer is another one.
        if (!samePlace && !sameTitle && !holds)
            continue;
        // Shown counts most (a hidden dialog may keep its place), then place, then title, then
        // size; holding the point breaks ties.
        int score = w.showing ? 16 : 0;
        if (samePlace && sameSize)
            score += 8;
        else if (samePlace)
            score += 4;
        if (sameTitle)
            score += 4;
        if (sameSize)
            score += 2;
        if (holds)
            score += 1;
        if (score > bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    return best;
}

} // namespace voxmira
