/*
 * Captures the sound of a PulseAudio sink by running parec as a child process, and answers
 * questions about the recording while it is still growing. The constructor connects the child's
 * standard output to a pipe, and a reader thread turns the bytes into samples and notes when each
 * read arrived. That thread and the query methods share the sample and block lists under one
 * mutex, and a condition variable wakes callers waiting for more samples or for the end of the
 * stream. soxStat stands apart: it measures given samples with the sox program through a temporary
 * file.
 */
#include "contract/SinkRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace voxmira {

SinkRecorder::SinkRecorder()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    const std::string rate = "--rate=" + std::to_string(Rate);
    const char* argv[] = {"parec",     "-d",           "nullsink.monitor", "--raw", "--format=s16le",
                          rate.c_str(), "--channels=1", "--latency-msec=10", nullptr};
    const int rc = posix_spawnp(&m_pid, "parec", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or read() would never report end of file
    // after parec exits and the reader thread could not be joined.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("parec cannot be started (pulseaudio-utils)");
    }
    // From here on the reader thread owns the pipe's read end and closes it when its loop ends.
    m_reader = std::thread(&SinkRecorder::readLoop, this, pipeFds[0]);
}

// parec is stopped before the join, because its exit closes the pipe and so releases a reader
// blocked in read().
SinkRecorder::~SinkRecorder()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status;
        waitpid(m_pid, &status, 0);
    }
    if (m_reader.joinable())
        m_reader.join();
}

void SinkRecorder::readLoop(int fd)
{
    char buffer[4096];
    std::string carry;  // an odd byte waits for its partner
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        const auto now = Clock::now();
        carry.append(buffer, static_cast<std::size_t>(n));
        // Only whole samples are taken: with 4097 bytes in carry, 4096 are decoded and the last
        // one stays for the next read.
        const std::size_t whole = carry.size() / 2 * 2;
        const std::lock_guard lock(m_mutex);
        // Low byte first; going through unsigned char keeps a low byte of 0x80 or more from
        // sign-extending over the high byte.
        for (std::size_t i = 0; i < whole; i += 2)
            m_samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(carry[i]) |
                                                          (static_cast<unsigned char>(carry[i + 1]) << 8)));
        carry.erase(0, whole);
        // End positions never decrease, which the binary search in timeOf relies on.
        m_blocks.emplace_back(static_cast<std::int64_t>(m_samples.size()), now);
        m_arrived.notify_all();
    }
    close(fd);
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_arrived.notify_all();
}

bool SinkRecorder::waitUntilFlowing(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Flowing means a tenth of a second, 2205 samples; an ended stream gives false even if that
    // many arrived.
    return m_arrived.wait_for(lock, timeout, [&] { return m_samples.size() >= Rate / 10 || m_ended; }) && !m_ended;
}

std::int64_t SinkRecorder::position() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<std::int64_t>(m_samples.size());
}

std::vector<std::int16_t> SinkRecorder::samples(std::int64_t from, std::int64_t to, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, timeout, [&] { return static_cast<std::int64_t>(m_samples.size()) >= to || m_ended; });
    const auto size = static_cast<std::int64_t>(m_samples.size());
    from = std::clamp<std::int64_t>(from, 0, size);
    // Clamped against the adjusted from, so a reversed range comes out empty.
    to = std::clamp<std::int64_t>(to, from, size);
    return {m_samples.begin() + from, m_samples.begin() + to};
}

std::optional<SinkRecorder::Clock::time_point> SinkRecorder::timeOf(std::int64_t sample) const
{
    const std::lock_guard lock(m_mutex);
    // Ends are exclusive: with blocks ending at 1000 and 2000, sample 1000 belongs to the second,
    // 1000 / 22050 s (about 45 ms) before its arrival.
    const auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), sample,
                                     [](std::int64_t s, const auto& block) { return s < block.first; });
    if (it == m_blocks.end())
        return std::nullopt;
    const auto back = std::chrono::duration<double>(static_cast<double>(it->first - sample) / Rate);
    return it->second - std::chrono::duration_cast<Clock::duration>(back);
}

std::optional<std::int64_t> SinkRecorder::firstLoud(std::int64_t from) const
{
    const std::lock_guard lock(m_mutex);
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(from, 0)); i < m_samples.size(); ++i)
        if (std::abs(static_cast<int>(m_samples[i])) > LoudThreshold)
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

SinkRecorder::Stat SinkRecorder::soxStat(const std::vector<std::int16_t>& samples)
{
    std::string pathText = (std::filesystem::temp_directory_path() / "voxmira-sink-XXXXXX").string();
    char* path = pathText.data();
    const int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("cannot create a temporary file");
    close(fd);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    // sox prints its statistics on standard error, hence the redirection into the pipe that popen
    // reads.
    const std::string command = "sox -t raw -r " + std::to_string(Rate) + " -e signed-integer -b 16 -c 1 " + path +
                                " -n stat 2>&1";
    Stat stat;
    bool found = false;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p)) {
            double v;
            if (std::sscanf(line, "RMS amplitude: %lf", &v) == 1) {
                stat.rms = v;
                found = true;
            } else if (std::sscanf(line, "Maximum amplitude: %lf", &v) == 1) {
                stat.peak = v;
            }
        }
        pclose(p);
    }
    std::remove(path);
    if (!found && !samples.empty())
        throw std::runtime_error("sox gave no statistics (is sox installed?)");
    return stat;
}

} // namespace voxmira
