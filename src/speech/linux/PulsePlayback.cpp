/*
 * Plays queued 16-bit mono samples through one PulseAudio stream driven by the library's own loop
 * thread. write() appends to m_queue and feed() moves to the server as much as it will take,
 * called from write() and finish() and again from onWritable as room appears. The queue, stream
 * pointers, rate and generation count are shared with the loop thread, so after construction the
 * public methods take the loop's lock first. flush() raises the count, which makes a write() of an
 * older utterance return false.
 */
#include "speech/linux/PulsePlayback.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace voxmira {

namespace {

// What the stream asks of the server: about 30 ms of sound in its buffer and the sink together.
// Enough to ride out a busy moment of a loaded machine; the first sample of an utterance plays
// as soon as the sink takes it, whatever this target.
constexpr int TargetMs = 30;
// The stream starts once this much is written (or at the utterance's end): the synthesis makes
// it in well under a millisecond.
constexpr int StartMs = 10;
// How far synthesis may run ahead of the sound.
constexpr int AheadMs = 1000;

// Fractions of a sample are cut before the size is applied, so the result is always a whole number
// of samples: 30 ms at 22050 Hz is 661.5, cut to 661 samples, 1322 bytes.
std::uint32_t bytesFor(int ms, int rate)
{
    return static_cast<std::uint32_t>(rate / 1000.0 * ms) * sizeof(std::int16_t);
}

// Holds the loop's lock for a scope, also when an exception leaves it. Not for the callbacks: they
// run on the loop thread, which already holds the lock.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Locked() { pa_threaded_mainloop_unlock(m_loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace

PulsePlayback::PulsePlayback(int sampleRate)
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        if (m_loop)
            pa_threaded_mainloop_free(m_loop);
        throw std::runtime_error("The sound server's connection could not be set up");
    }
    try {
        Locked lock(m_loop);
        open(sampleRate);
    } catch (...) {
        // Unwinding has released the lock by now, as stopping requires: it joins the loop thread,
        // which may need that lock to finish. The destructor does not run after a throwing
        // constructor, so everything is released here.
        pa_threaded_mainloop_stop(m_loop);
        close();
        pa_threaded_mainloop_free(m_loop);
        throw;
    }
}

PulsePlayback::~PulsePlayback()
{
    // Once the loop is stopped no callback can run, so close() needs no lock here.
    pa_threaded_mainloop_stop(m_loop);
    close();
    pa_threaded_mainloop_free(m_loop);
}

void PulsePlayback::close()
{
    if (m_stream) {
        // Callbacks go first, since disconnecting changes the state and would call back into this
        // object. The null pointers left behind make a second close() harmless.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

// With the loop's lock held. Waits until the server has set the stream up.
void PulsePlayback::open(int sampleRate)
{
    close();
    m_rate = sampleRate;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Voxmira");
    if (!m_context)
        throw std::runtime_error("The sound server's connection could not be set up");
    pa_context_set_state_callback(m_context, &PulsePlayback::onContextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        throw std::runtime_error(std::string("No sound server answers: ") + pa_strerror(pa_context_errno(m_context)));
    // Waiting releases the lock so that the loop thread can make progress. A wake-up says only
    // that something changed, so the state is read again each time.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            throw std::runtime_error(std::string("No sound server answers: ") +
                                     pa_strerror(pa_context_errno(m_context)));
        pa_threaded_mainloop_wait(m_loop);
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(sampleRate), 1};
    m_stream = pa_stream_new(m_context, "Speech", &sampleFormat, nullptr);
    if (!m_stream)
        throw std::runtime_error("The sound server refused a speech stream");
    pa_stream_set_state_callback(m_stream, &PulsePlayback::onStreamState, this);
    pa_stream_set_write_callback(m_stream, &PulsePlayback::onWritable, this);
    // The value -1 leaves a field to the server. At 22050 Hz the target is 1322 bytes and the
    // start threshold 440.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytesFor(TargetMs, sampleRate);
    attr.prebuf = bytesFor(StartMs, sampleRate);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        throw std::runtime_error(std::string("The sound server refused a speech stream: ") +
                                 pa_strerror(pa_context_errno(m_context)));
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state))
            throw std::runtime_error(std::string("The sound server refused a speech stream: ") +
                                     pa_strerror(pa_context_errno(m_context)));
        pa_threaded_mainloop_wait(m_loop);
    }
}

std::uint64_t PulsePlayback::generation()
{
    Locked lock(m_loop);
    return m_generation;
}

std::string PulsePlayback::prepare(int sampleRate)
{
    Locked lock(m_loop);
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY && sampleRate == m_rate)
        return {};
    // Samples left from the old stream may have another rate. The generation stays, so the current
    // utterance can go on writing.
    m_queue.clear();
    try {
        open(sampleRate);
    } catch (const std::exception& e) {
        // With m_stream null, the next prepare() tries again although m_rate already holds the new
        // rate.
        close();
        return e.what();
    }
    return {};
}

bool PulsePlayback::write(std::uint64_t generation, const std::int16_t* samples, std::size_t count)
{
    Locked lock(m_loop);
    if (generation != m_generation)
        return false;
    m_queue.insert(m_queue.end(), samples, samples + count);
    feed();
    // One second in samples, 22050 at 22050 Hz. A stream that fails also ends the wait; the result
    // still tells only whether a flush came.
    const std::size_t ahead = bytesFor(AheadMs, m_rate) / sizeof(std::int16_t);
    // The stream's callbacks signal as the server takes samples; flush() signals too.
    while (generation == m_generation && m_queue.size() > ahead && m_stream &&
           pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_threaded_mainloop_wait(m_loop);
    return generation == m_generation;
}

void PulsePlayback::finish(std::uint64_t generation)
{
    Locked lock(m_loop);
    if (generation != m_generation || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    feed();
    // Dropping the reference does not cancel the operation, it only means that nobody waits for
    // it.
    if (pa_operation* op = pa_stream_trigger(m_stream, nullptr, nullptr))
        pa_operation_unref(op);
}

void PulsePlayback::flush()
{
    Locked lock(m_loop);
    // Raised under the same lock as the clearing, so no late write() can slip old samples in
    // between.
    ++m_generation;
    m_queue.clear();
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        if (pa_operation* op = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(op);
    }
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulsePlayback::feed()
{
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY || m_queue.empty())
        return;
    const std::size_t writable = pa_stream_writable_size(m_stream);
    if (writable == static_cast<std::size_t>(-1))
        return;
    const std::size_t n = std::min(writable / sizeof(std::int16_t), m_queue.size());
    if (n == 0)
        return;
    // The deque is not contiguous, so the samples are copied into one block; without a free
    // callback the library copies them again, and the block may go. With 3000 queued and room for
    // 1322 bytes, 661 are sent and 2339 stay. They leave the queue only if the write succeeded.
    std::vector<std::int16_t> block(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
    if (pa_stream_write(m_stream, block.data(), n * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE) == 0)
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(n));
}

void PulsePlayback::onContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulsePlayback*>(self)->m_loop, 0);
}

void PulsePlayback::onStreamState(pa_stream*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulsePlayback*>(self)->m_loop, 0);
}

void PulsePlayback::onWritable(pa_stream*, std::size_t, void* self)
{
    auto* p = static_cast<PulsePlayback*>(self);
    p->feed();
    // Signalled after feeding, so that a waiting write() sees the shortened queue.
    pa_threaded_mainloop_signal(p->m_loop, 0);
}

} // namespace voxmira
