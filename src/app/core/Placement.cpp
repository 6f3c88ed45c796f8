/*
 * Translates between the stored settings and the window's placement, through the same keys in both
 * directions. Restoring only builds a plan from the settings, and saving writes one key at a time.
 */
#include "app/core/Placement.h"

namespace voxmira {

PlacementPlan planPlacementRestore(const SettingsFile& settings, int primaryScreenWidth, int primaryScreenHeight)
{
    PlacementPlan plan;
    // One coordinate without the other is ignored, which leaves both unset.
    if (settings.valueExists("Left") && settings.valueExists("Top")) {
        plan.left = settings.readInteger(SettingsKey::Left, 0);
        plan.top = settings.readInteger(SettingsKey::Top, 0);
    }
    const int width = settings.readInteger(SettingsKey::Width, 0);
    // Zero stands for a missing or malformed number. On a screen 1920 wide, a stored 1920 is used
    // and 2000 is dropped, leaving the width unset.
    if (width != 0 && width <= primaryScreenWidth)
        plan.width = width;
    const int height = settings.readInteger(SettingsKey::Height, 0);
    if (height != 0 && height <= primaryScreenHeight)
        plan.height = height;
    if (settings.readString(SettingsKey::WindowState, "") == "Maximized")
        plan.state = WindowShowState::Maximized;
    // Minimized wins over maximized.
    if (settings.readString(SettingsKey::StartMinimized, "") == "ON") {
        plan.state = WindowShowState::Minimized;
        plan.startMinimized = true;
    }
    return plan;
}

void savePlacementOnResize(SettingsFile& settings, WindowShowState state, const OuterRect& outer)
{
    switch (state) {
    case WindowShowState::Normal:
        settings.writeInteger(SettingsKey::Left, outer.left);
        settings.writeInteger(SettingsKey::Top, outer.top);
        settings.writeInteger(SettingsKey::Height, outer.height);
        settings.writeInteger(SettingsKey::Width, outer.width);
        settings.writeString(SettingsKey::WindowState, "Normal");
        break;
    case WindowShowState::Maximized:
        // The four placement keys stay as the last normal size wrote them, so they still describe
        // the window's unmaximized rectangle.
        settings.writeString(SettingsKey::WindowState, "Maximized");
        break;
    case WindowShowState::Minimized:
        break;
    }
}

} // namespace voxmira
