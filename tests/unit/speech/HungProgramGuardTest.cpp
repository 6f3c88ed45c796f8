/*
 * Checks the guard that stops asking a program whose lookups are slow and find nothing. Each
 * lookup is given to record(), which tells whether that one is to be distrusted, and skipped()
 * then tells whether the program is to be left alone for now. The times are passed in, so the
 * tests neither sleep nor depend on the real clock.
 */
#include "speech/core/HungProgramGuard.h"

#include <gtest/gtest.h>

using namespace voxmira;
using namespace std::chrono_literals;

namespace {

struct Lookup {
    long pid;
    bool found;
    std::chrono::milliseconds took;
    std::chrono::milliseconds at;     // since the start
    bool distrusted;                  // what record() answers
    bool skippedAfter;                // skipped(pid) right after it
};

} // namespace

// Slow lookup 200 ms, two strikes, skipped for 2 s.
TEST(HungProgramGuard, Sequences)
{
    struct Sequence {
        const char* name;
        std::vector<Lookup> lookups;
    };
    // Expecting no skip after the third lookup shows that a fast miss or a slow find sets the
    // count back to zero: had the first strike stayed, the third would be the second strike.
    const Sequence sequences[] = {
        {"two slow misses in a row skip the program",
         {{7, false, 210ms, 0ms, true, false}, {7, false, 205ms, 300ms, true, true}}},
        {"a fast miss clears the strikes",
         {{7, false, 210ms, 0ms, true, false}, {7, false, 5ms, 100ms, false, false},
          {7, false, 210ms, 400ms, true, false}}},
        {"a slow find is no strike",
         {{7, false, 210ms, 0ms, true, false}, {7, true, 250ms, 300ms, false, false},
          {7, false, 210ms, 600ms, true, false}}},
        {"strikes count per program",
         {{7, false, 210ms, 0ms, true, false}, {8, false, 210ms, 300ms, true, false},
          {7, false, 210ms, 600ms, true, true}}},
    };
    for (const Sequence& s : sequences) {
        // A new guard for each sequence, as strikes kept from the one before would shift the
        // counts.
        HungProgramGuard guard(200ms, 2, 2s);
        const auto t0 = HungProgramGuard::Clock::time_point{} + 1h;
        for (const Lookup& l : s.lookups) {
            EXPECT_EQ(guard.record(l.pid, l.found, l.took, t0 + l.at), l.distrusted) << s.name;
            EXPECT_EQ(guard.skipped(l.pid, t0 + l.at), l.skippedAfter) << s.name;
        }
    }
}

TEST(HungProgramGuard, SkipEndsAfterItsTime)
{
    HungProgramGuard guard(200ms, 2, 2s);
    const auto t0 = HungProgramGuard::Clock::time_point{} + 1h;
    guard.record(7, false, 300ms, t0);
    // The 2 s run from this second strike, not from the first: the skip still holds at 2400 ms and
    // is over at exactly 2500 ms.
    guard.record(7, false, 300ms, t0 + 500ms);
    EXPECT_TRUE(guard.skipped(7, t0 + 2400ms));
    EXPECT_FALSE(guard.skipped(7, t0 + 2500ms));
    EXPECT_FALSE(guard.skipped(8, t0 + 600ms));
}
