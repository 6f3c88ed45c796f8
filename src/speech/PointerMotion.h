#pragma once
#include <functional>

namespace voxmira {

// News from the display server that the pointer moved, so that the reading loop can look at the
// pointer as soon as it comes to rest instead of at its next tick. Reports only: where the
// pointer is and what lies under it are still read by the loop.
class PointerMotion {
public:
    virtual ~PointerMotion() = default;
    // `moved` runs on the thread that owns this object, from its event loop, after the server
    // reported one or more motions of the pointer. Nothing while the pointer is still. An empty
    // handler stops the reports.
    virtual void setMovedHandler(std::function<void()> moved) = 0;
};

// Where the display server tells nothing of the pointer's motion: the reading loop only ticks.
class PointerMotionNone : public PointerMotion {
public:
    void setMovedHandler(std::function<void()>) override {}
};

} // namespace voxmira
