#pragma once
// A click on the button whose menu is open closes the menu, and the toolkit then delivers that
// click to the button: without this guard the menu would open again at once. A popup of the same
// button and menu asked for within 100 ms of the last one closing is dropped (once).
#include <cstdint>

namespace voxmira {

class PopupReopenGuard {
public:
    static constexpr std::uint32_t reopenDelayMs = 100;

    // Whether to show `menu` under `button` now (`now`: a millisecond tick count that may wrap).
    // A dropped request forgets the last popup, so the next click opens the menu again.
    bool shouldShow(const void* button, const void* menu, std::uint32_t now);
    // The popup of `menu` under `button` has closed at `now`.
    void closed(const void* button, const void* menu, std::uint32_t now);

private:
    const void* m_button = nullptr;
    const void* m_menu = nullptr;
    std::uint32_t m_closedAt = 0;
};

} // namespace voxmira
