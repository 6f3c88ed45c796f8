#pragma once
#include "common/Backend.h"
#include "speech/PointerMotion.h"

#include <memory>

class QSocketNotifier;
struct _XDisplay;

namespace voxmira {

// Pointer motion from the X server's input extension (XInput 2 raw motion on the root window):
// every motion of any pointer device, whatever window it is over and whoever grabbed it, also
// motion that programs make (XTest). On a connection of its own, watched by the event loop of
// the thread that makes it. Without the extension (or a display) it reports nothing and says
// so through available().
class PointerMotionX11 : public PointerMotion {
public:
    PointerMotionX11();
    ~PointerMotionX11() override;
    PointerMotionX11(const PointerMotionX11&) = delete;
    PointerMotionX11& operator=(const PointerMotionX11&) = delete;

    bool available() const { return m_display != nullptr; }
    void setMovedHandler(std::function<void()> moved) override;

private:
    void readEvents();

    _XDisplay* m_display = nullptr;
    int m_opcode = 0;  // the extension's major opcode
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_moved;
};

} // namespace voxmira
