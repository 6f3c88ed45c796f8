#include "speech/windows/PointerTextSourceWin32.h"

#include <windows.h>

#include <vector>

namespace voxmira {

std::optional<ScreenPoint> PointerTextSourceWin32::pointerPosition()
{
    POINT p;
    if (!GetCursorPos(&p))
        return std::nullopt;  // a secure desktop, for one
    return ScreenPoint{p.x, p.y};
}

std::optional<std::u16string> PointerTextSourceWin32::textAt(ScreenPoint screenPoint)
{
    const HWND window = WindowFromPoint(POINT{screenPoint.x, screenPoint.y});
    if (!window)
        return std::nullopt;
    // A plain SendMessage waits as long as the window's thread does not answer, and with it the
    // reading loop and every window of the program.
    const auto ask = [&](UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
        return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL, m_timeoutMs,
                                   &result) != 0;
    };
    DWORD_PTR length = 0;
    if (!ask(WM_GETTEXTLENGTH, 0, 0, length))
        return std::nullopt;
    // The answer is signed; nothing announced means no text.
    if (static_cast<LONG_PTR>(length) <= 0)
        return std::u16string();
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!ask(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), copied))
        return std::nullopt;
    // A text shorter than announced is cut to what was copied.
    const std::size_t n = std::min<std::size_t>(copied, buffer.size() - 1);
    return std::u16string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace voxmira
