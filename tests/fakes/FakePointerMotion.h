#pragma once
// Pointer motion reported when the test says the pointer moved.
#include "speech/PointerMotion.h"

namespace voxmira {

class FakePointerMotion : public PointerMotion {
public:
    void setMovedHandler(std::function<void()> moved) override { m_moved = std::move(moved); }
    // As the server's report of a motion arrives.
    void move()
    {
        if (m_moved)
            m_moved();
    }

private:
    std::function<void()> m_moved;
};

} // namespace voxmira
