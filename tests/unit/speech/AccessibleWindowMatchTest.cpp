/*
 * Checks how an X11 window is paired with one of the windows a program reports through
 * accessibility. Some programs report extents on the screen and others only relative to the
 * window, so the first test covers telling these apart and working out a relative window's origin.
 * The second covers the choice itself, which weighs place, size, title, visibility and the point
 * under the pointer, and answers with an index into the list or -1.
 */
#include "speech/core/AccessibleWindowMatch.h"

#include <gtest/gtest.h>

using namespace voxmira;

namespace {

// Extents on the screen come first, then the same size at the origin for window coordinates, as
// from a program that tells the two systems apart.
AccessibleWindowFacts screenWindow(PixelRect r, std::string name, bool showing = true)
{
    return {r, {0, 0, r.width, r.height}, std::move(name), showing};
}

// GTK 4: the same extents whatever is asked.
AccessibleWindowFacts relativeWindow(int w, int h, std::string name)
{
    return {{0, 0, w, h}, {0, 0, w, h}, std::move(name), true};
}

} // namespace

TEST(AccessibleWindowMatch, WindowCoordinates)
{
    const PixelRect client{500, 200, 400, 300};
    EXPECT_TRUE(reportsWindowCoordinates(relativeWindow(400, 300, "Demo"), client));
    EXPECT_FALSE(reportsWindowCoordinates(screenWindow({500, 200, 400, 300}, "Demo"), client));
    // Qt: the same extents in both, at its place on the screen.
    EXPECT_FALSE(reportsWindowCoordinates({{500, 200, 400, 300}, {500, 200, 400, 300}, "Qt", true}, client));
    // At the origin: taken for one, which comes to the same.
    EXPECT_TRUE(reportsWindowCoordinates({{0, 0, 400, 300}, {0, 0, 400, 300}, "Qt", true}, {0, 0, 400, 300}));
    // A window that reports no extents is not taken for one.
    EXPECT_FALSE(reportsWindowCoordinates(relativeWindow(0, 0, "Demo"), client));
    // Its origin: the X11 window's, inside the margins it draws itself.
    EXPECT_EQ(windowOrigin(relativeWindow(790, 590, "Demo"), {300, 200, 800, 600}), (PixelPoint{305, 205}));
    // The margin is half of what the client has over the reported size: 800 - 790 leaves 10, so 5
    // on each side above, while equal sizes here leave none.
    EXPECT_EQ(windowOrigin(relativeWindow(800, 600, "Demo"), {300, 200, 800, 600}), (PixelPoint{300, 200}));
    // Larger than the X11 window, or far smaller: no margin.
    EXPECT_EQ(windowOrigin(relativeWindow(900, 700, "Demo"), {300, 200, 800, 600}), (PixelPoint{300, 200}));
    // Half the difference would be 300 and 250, far too much for a margin, so the client's own
    // corner is kept.
    EXPECT_EQ(windowOrigin(relativeWindow(200, 100, "Demo"), {300, 200, 800, 600}), (PixelPoint{300, 200}));
}

TEST(AccessibleWindowMatch, Choice)
{
    struct Case {
        const char* name;
        std::vector<AccessibleWindowFacts> windows;
        PixelRect client;
        std::string title;
        // The point is in screen coordinates, also for windows that report relative extents; those
        // must be moved to their origin before it is tested against them.
        int px, py;
        int chosen;
    };
    const PixelRect main{100, 100, 600, 500};
    const PixelRect dialog{250, 200, 300, 200};
    // Several rows put the wanted window second, so taking the first one that holds the point
    // fails. In the untitled rows a 390 by 290 window in a 400 by 300 client at (500, 200) has
    // margins of 5 and starts at (505, 205): the point (506, 206) is inside, (502, 202) is not.
    const Case cases[] = {
        {"Qt: the same extents in both systems, at its place on the screen",
         {{main, main, "Main", true}, {dialog, dialog, "Ask", true}}, main, "Main", 150, 150, 0},
        {"the dialog on top, though the main window comes first and holds the point",
         {screenWindow(main, "Main"), screenWindow(dialog, "Ask")}, dialog, "Ask", 300, 250, 1},
        {"the main window outside the dialog",
         {screenWindow(main, "Main"), screenWindow(dialog, "Ask")}, main, "Main", 150, 150, 0},
        {"the main window under the pointer, though the dialog also holds the point",
         {screenWindow(dialog, "Ask"), screenWindow(main, "Main")}, main, "Main", 300, 250, 1},
        {"a hidden window in the same place loses to the shown one",
         {screenWindow(dialog, "Ask", false), screenWindow(dialog, "Ask")}, dialog, "Ask", 300, 250, 1},
        {"window coordinates: by title and size",
         {relativeWindow(640, 480, "Other"), relativeWindow(390, 290, "Demo")}, {500, 200, 400, 300}, "Demo", 550, 250, 1},
        {"window coordinates, untitled: by the point in the window, margins left out",
         {relativeWindow(390, 290, "")}, {500, 200, 400, 300}, "", 506, 206, 0},
        {"window coordinates, untitled: a margin is outside",
         {relativeWindow(390, 290, "")}, {500, 200, 400, 300}, "", 502, 202, -1},
        {"no tie but the point (an embedded window)",
         {screenWindow({0, 0, 50, 50}, "Far"), screenWindow({300, 300, 100, 100}, "")}, {280, 280, 200, 200}, "X", 350,
         350, 1},
        {"nothing fits", {screenWindow({0, 0, 50, 50}, "Far")}, {280, 280, 200, 200}, "X", 350, 350, -1},
        {"no windows", {}, {280, 280, 200, 200}, "X", 350, 350, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseAccessibleWindow(c.windows, c.client, c.title, c.px, c.py), c.chosen) << c.name;
}
