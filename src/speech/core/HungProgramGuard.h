#pragma once
// When the reading stops asking a program that does not answer. A lookup that found nothing and
// took about the call time-out is a strike; after a few strikes in a row the program is skipped
// for a while, and while skipped it gives no reading at all (not its title, which would alternate
// with its controls' texts and be spoken each time). A lookup that found something clears the
// strikes. Times come from the caller, so the rule runs without a clock.
#include <chrono>
#include <map>

namespace voxmira {

class HungProgramGuard {
public:
    using Clock = std::chrono::steady_clock;

    HungProgramGuard(Clock::duration slowLookup, int strikes, Clock::duration skipFor)
        : m_slow(slowLookup), m_strikes(strikes), m_skipFor(skipFor)
    {
    }

    // Whether the program with this process id is being skipped at that time.
    bool skipped(long pid, Clock::time_point now) const;

    // A lookup in that program ended at `now` after `took`; `found` when it gave an object.
    // Returns whether it was slow and found nothing: then its answer is not to be trusted (a
    // time-out looks like "nothing there") and the caller takes no fallback either.
    bool record(long pid, bool found, Clock::duration took, Clock::time_point now);

private:
    Clock::duration m_slow;
    int m_strikes;
    Clock::duration m_skipFor;
    std::map<long, Clock::time_point> m_skipUntil;
    std::map<long, int> m_count;
};

} // namespace voxmira
