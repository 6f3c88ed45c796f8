#include "about/core/PopupReopenGuard.h"

namespace voxmira {

bool PopupReopenGuard::shouldShow(const void* button, const void* menu, std::uint32_t now)
{
    // Unsigned difference: right across a wrap of the tick count.
    if (m_button && button == m_button && menu == m_menu && std::uint32_t(now - m_closedAt) < reopenDelayMs) {
        m_button = nullptr;
        m_menu = nullptr;
        return false;
    }
    return true;
}

void PopupReopenGuard::closed(const void* button, const void* menu, std::uint32_t now)
{
    m_button = button;
    m_menu = menu;
    m_closedAt = now;
}

} // namespace voxmira
