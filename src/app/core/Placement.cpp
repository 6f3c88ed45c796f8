#include "app/core/Placement.h"

namespace voxmira {

PlacementPlan planPlacementRestore(const SettingsFile& settings, int primaryScreenWidth, int primaryScreenHeight)
{
    PlacementPlan plan;
    if (settings.valueExists("Left") && settings.valueExists("Top")) {
        plan.left = settings.readInteger("Left", 0);
        plan.top = settings.readInteger("Top", 0);
    }
    const int width = settings.readInteger("Width", 0);
    if (width != 0 && width <= primaryScreenWidth)
        plan.width = width;
    const int height = settings.readInteger("Height", 0);
    if (height != 0 && height <= primaryScreenHeight)
        plan.height = height;
    if (settings.readString("WindowState", "") == "Maximized")
        plan.state = WindowShowState::Maximized;
    // Minimized wins over maximized.
    if (settings.readString("StartMinimized", "") == "ON") {
        plan.state = WindowShowState::Minimized;
        plan.startMinimized = true;
    }
    return plan;
}

void savePlacementOnResize(SettingsFile& settings, WindowShowState state, const OuterRect& outer)
{
    switch (state) {
    case WindowShowState::Normal:
        settings.writeInteger("Left", outer.left);
        settings.writeInteger("Top", outer.top);
        settings.writeInteger("Height", outer.height);
        settings.writeInteger("Width", outer.width);
        settings.writeString("WindowState", "Normal");
        break;
    case WindowShowState::Maximized:
        settings.writeString("WindowState", "Maximized");
        break;
    case WindowShowState::Minimized:
        break;
    }
}

} // namespace voxmira
