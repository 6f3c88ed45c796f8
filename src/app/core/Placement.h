#pragma once
// The main window's placement: what start-up restores from the settings and what a change of
// size writes back. Coordinates are those of the whole window, frame included, in physical pixels.
#include "app/core/SettingsFile.h"

#include <optional>

namespace voxmira {

enum class WindowShowState { Normal, Maximized, Minimized };

struct PlacementPlan {
    std::optional<int> left, top;       // both or neither; neither means "centred"
    std::optional<int> width, height;   // unset: the design size stays
    WindowShowState state = WindowShowState::Normal;
    bool startMinimized = false;        // check mark of Options > Start Minimized
};

PlacementPlan planPlacementRestore(const SettingsFile& settings, int primaryScreenWidth, int primaryScreenHeight);

struct OuterRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Writes what a change of size in the given state stores: the four placement keys and
// "WindowState" = "Normal" in the normal state, only "WindowState" = "Maximized" when
// maximized, nothing when minimized.
void savePlacementOnResize(SettingsFile& settings, WindowShowState state, const OuterRect& outer);

} // namespace voxmira
