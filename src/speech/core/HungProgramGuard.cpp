/*
 * Counts slow lookups without a result per process id and turns enough of them in a row into a
 * time until which the program is skipped.
 */
#include "speech/core/HungProgramGuard.h"

namespace voxmira {

bool HungProgramGuard::skipped(long pid, Clock::time_point now) const
{
    const auto it = m_skipUntil.find(pid);
    return it != m_skipUntil.end() && now < it->second;
}

bool HungProgramGuard::record(long pid, bool found, Clock::duration took, Clock::time_point now)
{
    const bool slow = !found && took >= m_slow;
    if (!slow) {
        m_count.erase(pid);
        return false;
    }
    if (++m_count[pid] >= m_strikes) {
        m_skipUntil[pid] = now + m_skipFor;
        // Counting starts over, so after the skip a full run of strikes is needed again.
        m_count.erase(pid);
    }
    return true;
}

} // namespace voxmira
