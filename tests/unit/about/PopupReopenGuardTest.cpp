#include "about/core/PopupReopenGuard.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace voxmira;

namespace {
const int buttonA = 0, buttonB = 0, menuA = 0;
}

TEST(PopupReopenGuard, ClickThatClosedTheMenuDoesNotReopenIt)
{
    PopupReopenGuard guard;
    EXPECT_TRUE(guard.shouldShow(&buttonA, &menuA, 1000));
    guard.closed(&buttonA, &menuA, 1000);
    EXPECT_FALSE(guard.shouldShow(&buttonA, &menuA, 1099));
    // Dropped once: the next click opens the menu again at once.
    EXPECT_TRUE(guard.shouldShow(&buttonA, &menuA, 1100));
}

TEST(PopupReopenGuard, OnlyTheSamePairWithinTheDelay)
{
    PopupReopenGuard guard;
    guard.closed(&buttonA, &menuA, 5000);
    EXPECT_TRUE(guard.shouldShow(&buttonB, &menuA, 5010));  // another button
    EXPECT_TRUE(guard.shouldShow(&buttonA, &menuA, 5100));  // 100 ms later
}

TEST(PopupReopenGuard, TickCountWrap)
{
    PopupReopenGuard guard;
    guard.closed(&buttonA, &menuA, UINT32_MAX - 20);
    EXPECT_FALSE(guard.shouldShow(&buttonA, &menuA, 30));  // 51 ms later, across the wrap
}
