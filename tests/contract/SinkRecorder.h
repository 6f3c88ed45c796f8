#pragma once
// Records what the desktop plays: the monitor of the PulseAudio null sink "nullsink" of a
// virtual desktop session, through parec, as 16-bit mono samples with the time each block
// arrived. For tests and benchmarks only.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace voxmira {

class SinkRecorder {
public:
    static constexpr int Rate = 22050;
    // Above this a sample counts as sound (of 32767): well over the dither of an idle stream.
    static constexpr int LoudThreshold = 600;
    using Clock = std::chrono::steady_clock;

    // Starts parec; throws when it cannot be started.
    SinkRecorder();
    ~SinkRecorder();

    // An idle null sink delivers nothing for a while: wait until samples flow.
    bool waitUntilFlowing(std::chrono::milliseconds timeout);
    // Samples received so far.
    std::int64_t position() const;
    // Waits until `to` has been received (or parec ended, or the timeout passed); returns the
    // samples of [from, to) received.
    std::vector<std::int16_t> samples(std::int64_t from, std::int64_t to,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    // When the sample was played, estimated from the arrival of its block: its place in the
    // block counts back at the sample rate.
    std::optional<Clock::time_point> timeOf(std::int64_t sample) const;
    // The first loud sample at or after `from` received so far.
    std::optional<std::int64_t> firstLoud(std::int64_t from) const;

    // RMS and peak amplitude (0..1) of samples, as sox's "stat" reports them.
    struct Stat {
        double rms = 0;
        double peak = 0;
    };
    static Stat soxStat(const std::vector<std::int16_t>& samples);

private:
    void readLoop(int fd);

    int m_pid = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::int16_t> m_samples;
    std::vector<std::pair<std::int64_t, Clock::time_point>> m_blocks;  // end sample, arrival
    bool m_ended = false;
};

} // namespace voxmira
