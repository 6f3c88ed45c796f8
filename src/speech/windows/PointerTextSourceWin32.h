#pragma once
#include "common/Backend.h"
// The text under the pointer on Windows: the window (control) at the point and its text as the
// window gives it (WM_GETTEXT), a caption with its accelerator markers.
#include "speech/PointerTextSource.h"

namespace voxmira {

class PointerTextSourceWin32 : public PointerTextSource {
public:
    // How long one message to the window at the point may take. The tick waits for it, so it is
    // short; a window whose thread is busy longer gives no text for that tick.
    static constexpr unsigned DefaultTimeoutMs = 100;

    explicit PointerTextSourceWin32(unsigned timeoutMs = DefaultTimeoutMs) : m_timeoutMs(timeoutMs) {}

    std::optional<ScreenPoint> pointerPosition() override;  // GetCursorPos
    // WindowFromPoint, then WM_GETTEXTLENGTH and WM_GETTEXT, each bounded by the time-out and
    // given up at once for a window the system already takes for hung. Nothing when no window is
    // there or it did not answer; empty when it has no text.
    std::optional<std::u16string> textAt(ScreenPoint screenPoint) override;

private:
    unsigned m_timeoutMs;
};

} // namespace voxmira
