#pragma once
#include "common/Backend.h"
// One sound stream to the desktop's PulseAudio server (or PipeWire's PulseAudio service), kept
// open for the run: 16-bit mono samples, a short buffer. An utterance sounds as soon as its first
// samples are written, with no stream to open, drain or close per utterance, and flush() silences
// at once without waiting for the server.
//
// The samples are queued here and handed to the server as it asks for them, so that flush() can
// drop everything not yet played. Written by one thread at a time; flush() from any thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace voxmira {

class PulsePlayback {
public:
    // Connects to the server named by the environment (PULSE_SERVER) or the user's default one;
    // throws std::runtime_error when none answers.
    explicit PulsePlayback(int sampleRate);
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // Counts flushes: samples are written for the utterance of one count and refused after the
    // next flush.
    std::uint64_t generation();
    // Makes the stream usable again after the server went away, and follows a new sample rate
    // (a voice may bring its own). Empty when it plays; else what is wrong.
    std::string prepare(int sampleRate);
    // Queues samples of utterance `generation` behind those queued. Waits while about a second
    // is queued and unplayed, so that a long text is not synthesized far ahead of its sound.
    // False when that utterance was flushed (the samples are dropped): stop synthesizing it.
    bool write(std::uint64_t generation, const std::int16_t* samples, std::size_t count);
    // The end of an utterance: plays what is queued even if the stream's start threshold was not
    // reached.
    void finish(std::uint64_t generation);
    // Drops every sample not yet played and ends the current utterance. Does not wait.
    void flush();

private:
    void open(int sampleRate);
    void close();
    void feed();  // with the loop's lock held
    static void onContextState(pa_context* c, void* self);
    static void onStreamState(pa_stream* s, void* self);
    static void onWritable(pa_stream* s, std::size_t bytes, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    int m_rate = 0;
    std::uint64_t m_generation = 1;
    std::deque<std::int16_t> m_queue;
};

} // namespace voxmira
