// The reading loop of the real main window against real GTK windows, in a virtual desktop:
//   Tick/<scenario>      cost of one tick of TimerDetectText on the window's thread (500 ticks)
//                        label: the pointer on a dialog's label
//                        text_1MB: the pointer on a text field holding 1 MB (the line under it is read)
//   Stall/stopped_app    longest time the window's thread was held (gaps of a 5 ms probe timer
//                        beyond its interval) while a stopped (SIGSTOP) dialog is under the
//                        pointer and the pointer moves between its controls
//   RestToSound          from the pointer coming to rest on a new control to the first audible
//                        sample on the null sink, with the parts: rest to the first reading that
//                        saw the new text (a tick, or the loop run when the pointer came to rest),
//                        that reading to Speak, Speak to the first sample
// Run by bench/reading-bench, which starts the desktop session and passes the helper that
// locates controls on the accessibility bus:
//   bench_reading ATSPI_LOCATE
#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "contract/SinkRecorder.h"
#include "fakes/FakeAutoRunEntry.h"
#include "speech/SpeechVoiceComposite.h"
#include "speech/linux/PointerMotionX11.h"
#include "speech/linux/PointerTextSourceAtspi.h"
#include "speech/linux/SpeechVoiceEspeak.h"
#include "speech/linux/SpeechVoiceSpeechd.h"
#include "web/TChecker.h"

#include <benchmark/benchmark.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using voxmira::SinkRecorder;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Times every tick: the dispatch of the reading timer's event, handler included.
class TimingApplication : public voxmira::VoxmiraApplication {
public:
    using VoxmiraApplication::VoxmiraApplication;
    QObject* watched = nullptr;
    std::vector<std::pair<Clock::time_point, double>> ticks;  // start, duration in ms

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (receiver != watched || event->type() != QEvent::Timer)
            return VoxmiraApplication::notify(receiver, event);
        const auto start = Clock::now();
        const bool r = VoxmiraApplication::notify(receiver, event);
        ticks.emplace_back(start, ms(Clock::now() - start));
        return r;
    }
};

// The real backend, with every answer kept with the time it was given.
class RecordingPointerText : public voxmira::PointerTextSource {
public:
    voxmira::PointerTextSourceAtspi real;
    std::vector<std::pair<Clock::time_point, std::optional<QString>>> answers;

    std::optional<voxmira::ScreenPoint> pointerPosition() override { return real.pointerPosition(); }
    std::optional<std::u16string> textAt(voxmira::ScreenPoint p) override
    {
        std::optional<std::u16string> a = real.textAt(p);
        answers.emplace_back(Clock::now(), a ? std::optional(QString::fromStdU16String(*a)) : std::nullopt);
        return a;
    }
};

// The real engines, with the time of every Speak.
class RecordingVoice : public voxmira::SpeechVoice {
public:
    explicit RecordingVoice(voxmira::SpeechVoice& real) : m_real(real) {}
    std::vector<Clock::time_point> spoken;
    void setEventInterests(int i) override { m_real.setEventInterests(i); }
    voxmira::SpeechObjectTokens GetVoices() override { return m_real.GetVoices(); }
    void setVoice(const voxmira::SpeechObjectToken& t) override { m_real.setVoice(t); }
    void Speak(const std::string& text, int flags) override
    {
        spoken.push_back(Clock::now());
        m_real.Speak(text, flags);
    }
    void Disconnect() override { m_real.Disconnect(); }
    void setVoicesAddedHandler(std::function<void()> h) override { m_real.setVoicesAddedHandler(std::move(h)); }

private:
    voxmira::SpeechVoice& m_real;
};

TimingApplication* g_app = nullptr;
RecordingPointerText* g_pointer = nullptr;
RecordingVoice* g_voice = nullptr;
std::unique_ptr<SinkRecorder> g_recorder;
QString g_locate;

void spin(std::chrono::milliseconds d)
{
    const auto end = Clock::now() + d;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <typename F>
bool spinUntil(F done, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The centre of a control (by accessible name) of a program, or of its window.
std::optional<QPoint> locate(qint64 pid, const QString& name)
{
    for (int i = 0; i < 150; ++i) {
        QProcess p;
        p.start(g_locate, {QString::number(pid), name});
        p.waitForFinished(5000);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        if (p.exitCode() == 0 && f.size() >= 5 && f[4].trimmed() == u"1")
            return QPoint(f[0].toInt() + f[2].toInt() / 2, f[1].toInt() + f[3].toInt() / 2);
        spin(100ms);
    }
    return std::nullopt;
}

struct Program {
    std::unique_ptr<QProcess> proc;
    Program() = default;
    explicit Program(std::unique_ptr<QProcess> p) : proc(std::move(p)) {}
    Program(Program&&) = default;
    Program& operator=(Program&& o) noexcept
    {
        stop();
        proc = std::move(o.proc);
        return *this;
    }
    ~Program() { stop(); }
    void stop()
    {
        if (!proc)
            return;
        ::kill(static_cast<pid_t>(proc->processId()), SIGCONT);
        proc->kill();
        proc->waitForFinished(5000);
        proc.reset();
    }
};

// Programs the scenarios keep between repetitions; stopped before the application ends.
Program g_tickProgram, g_soundDialog;

Program startProgram(const QString& exe, const QStringList& args)
{
    Program p{std::make_unique<QProcess>()};
    p.proc->start(exe, args);
    p.proc->waitForStarted(5000);
    return p;
}

// Moves the pointer as a mouse does (through the server's test device), not by warping it: a
// warp reaches programs differently from a user's motion.
void moveTo(QPoint p)
{
    static Display* display = XOpenDisplay(nullptr);
    if (!display) {
        QCursor::setPos(p);
        return;
    }
    XTestFakeMotionEvent(display, -1, p.x(), p.y(), CurrentTime);
    XFlush(display);
}

double percentile(const std::vector<double>& v, double q)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<std::size_t>(q * double(s.size())))];
}

// Ticks of a scenario: one repetition is one tick.
void Tick(benchmark::State& state, const std::string& scenario)
{
    static std::string current;
    Program& program = g_tickProgram;
    static QTemporaryDir dir;
    if (current != scenario) {
        program = Program{};
        QPoint at;
        if (scenario == "label") {
            program = startProgram("zenity", {"--info", "--no-markup", "--text", "Tom & Jerry"});
            const auto p = locate(program.proc->processId(), "Tom & Jerry");
            if (!p) {
                state.SkipWithError("the dialog's label was not found");
                return;
            }
            at = *p;
        } else {
            QFile f(dir.filePath("big.txt"));
            f.open(QIODevice::WriteOnly);
            const QByteArray line = "The quick brown fox jumps over the lazy dog & a<b.\n";
            for (int i = 0; i * line.size() < 1024 * 1024; ++i)
                f.write(line);
            f.close();
            program = startProgram("zenity", {"--text-info", "--title", "Big text", "--width", "600", "--height",
                                              "400", "--filename", f.fileName()});
            const auto p = locate(program.proc->processId(), "Big text");
            if (!p) {
                state.SkipWithError("the text window was not found");
                return;
            }
            at = *p;
        }
        moveTo(at);
        spin(1500ms);  // the first readings of a program new to the bus
        current = scenario;
        state.counters["text_chars"] = g_pointer->answers.empty() || !g_pointer->answers.back().second
                                           ? 0
                                           : double(g_pointer->answers.back().second->size());
    }
    for (auto _ : state) {
        const std::size_t n = g_app->ticks.size();
        spinUntil([&] { return g_app->ticks.size() > n; }, 5s);
        state.SetIterationTime(g_app->ticks.back().second / 1000.0);
    }
}

void StallStoppedApp(benchmark::State& state)
{
    Program dialog = startProgram("zenity", {"--info", "--no-markup", "--text", "Stopped dialog"});
    const auto label = locate(dialog.proc->processId(), "Stopped dialog");
    const auto button = locate(dialog.proc->processId(), "OK");
    if (!label || !button) {
        state.SkipWithError("the dialog's controls were not found");
        return;
    }
    moveTo(*label);
    spin(1s);
    ::kill(static_cast<pid_t>(dialog.proc->processId()), SIGSTOP);
    for (auto _ : state) {
        // A probe timer on the window's thread: its longest gap beyond its interval is the
        // longest stall.
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(5);
        Clock::time_point last = Clock::now();
        double worst = 0;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            worst = std::max(worst, ms(now - last) - 5);
            last = now;
        });
        probe.start();
        const std::size_t firstTick = g_app->ticks.size();
        for (int i = 0; i < 10; ++i) {
            moveTo(i % 2 ? *label : *button);
            spin(400ms);
        }
        double longestTick = 0;
        for (std::size_t i = firstTick; i < g_app->ticks.size(); ++i)
            longestTick = std::max(longestTick, g_app->ticks[i].second);
        state.counters["longest_tick_ms"] = longestTick;
        state.SetIterationTime(std::max(0.0, worst) / 1000.0);
    }
}

// The parts of each rest-to-sound measurement, reported after the run.
std::vector<double> g_seen, g_toSpeak, g_toSound;
std::vector<QString> g_words;  // the text of each measured move
int g_staleTicks = 0;
int g_moves = 0;
int g_silentMoves = 0;

void printAnswers(std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        std::fprintf(stderr, " [%s]", g_pointer->answers[i].second ? qPrintable(*g_pointer->answers[i].second) : "-");
}

void RestToSound(benchmark::State& state)
{
    Program& dialog = g_soundDialog;
    static std::optional<QPoint> label, button;
    static std::mt19937 random(7);
    if (!dialog.proc) {
        // Away first: a dialog opening under the pointer would be read, and its label, spoken
        // already, would not be spoken again on the first move.
        moveTo(QPoint(1275, 1019));
        spin(200ms);
        dialog = startProgram("zenity", {"--info", "--no-markup", "--text", "Tom & Jerry"});
        label = locate(dialog.proc->processId(), "Tom & Jerry");
        button = locate(dialog.proc->processId(), "OK");
        spin(500ms);
    }
    if (!label || !button) {
        state.SkipWithError("the dialog's controls were not found");
        return;
    }
    for (auto _ : state) {
        // Silence first, so that the first loud sample belongs to this utterance.
        spinUntil([] {
            const std::int64_t now = g_recorder->position();
            const auto s = g_recorder->samples(std::max<std::int64_t>(0, now - SinkRecorder::Rate / 3), now, 0ms);
            return std::none_of(s.begin(), s.end(),
                                [](std::int16_t v) { return std::abs(int(v)) > SinkRecorder::LoudThreshold; });
        }, 10s);
        spin(std::chrono::milliseconds(random() % 50));  // any phase of the tick
        const bool toLabel = g_moves++ % 2 == 0;
        const QString expected = toLabel ? QStringLiteral("Tom && Jerry") : QStringLiteral("OK");
        const std::size_t answers = g_pointer->answers.size();
        const std::size_t speaks = g_voice->spoken.size();
        const std::int64_t p0 = g_recorder->position();
        const auto t0 = Clock::now();
        moveTo(toLabel ? *label : *button);
        std::optional<std::int64_t> first;
        spinUntil([&] { return (first = g_recorder->firstLoud(p0)).has_value(); }, 10s);
        if (!first) {
            // Counted and told, not skipped: the benchmark library of Debian 12 crashes when it
            // sums repetitions of which one was skipped.
            ++g_silentMoves;
            std::fprintf(stderr, "RestToSound: no sound within 10 s of the move to \"%s\"; %zu Speak calls, answers:",
                         qPrintable(expected), g_voice->spoken.size() - speaks);
            printAnswers(answers, std::min(g_pointer->answers.size(), answers + 8));
            std::fprintf(stderr, "; before the move:");
            printAnswers(answers >= 4 ? answers - 4 : 0, answers);
            std::fprintf(stderr, "\n");
            state.SetIterationTime(10.0);
            continue;
        }
        const auto heard = *g_recorder->timeOf(*first);
        state.SetIterationTime(std::max(0.0, ms(heard - t0)) / 1000.0);
        std::optional<double> seen;
        for (std::size_t i = answers; i < g_pointer->answers.size() && !seen; ++i) {
            if (g_pointer->answers[i].second == expected)
                seen = ms(g_pointer->answers[i].first - t0);
            else
                ++g_staleTicks;
        }
        if (seen && g_voice->spoken.size() > speaks) {
            g_seen.push_back(*seen);
            g_toSpeak.push_back(ms(g_voice->spoken[speaks] - t0) - *seen);
            g_toSound.push_back(ms(heard - g_voice->spoken[speaks]));
            g_words.push_back(expected);
        }
    }
}

// The very first utterance of the run, on a program the reading loop has never asked: what a
// user meets first (the sound stream and the accessibility connection are opened then).
void firstRestToSound()
{
    moveTo(QPoint(1275, 1019));
    Program dialog = startProgram("zenity", {"--info", "--no-markup", "--text", "First words"});
    const auto label = locate(dialog.proc->processId(), "First words");
    if (!label)
        return;
    const std::int64_t p0 = g_recorder->position();
    const std::size_t answers = g_pointer->answers.size();
    const auto t0 = Clock::now();
    moveTo(*label);
    std::optional<std::int64_t> first;
    spinUntil([&] { return (first = g_recorder->firstLoud(p0)).has_value(); }, 10s);
    if (!first || g_voice->spoken.empty())
        return;
    double seen = -1;
    for (std::size_t i = answers; i < g_pointer->answers.size() && seen < 0; ++i)
        if (g_pointer->answers[i].second == QStringLiteral("First words"))
            seen = ms(g_pointer->answers[i].first - t0);
    const auto heard = *g_recorder->timeOf(*first);
    std::printf("First utterance of the run: rest to sound %.1f ms (rest to new text %.1f, Speak to sound %.1f)\n",
                ms(heard - t0), seen, ms(heard - g_voice->spoken.front()));
    spin(2s);
}

void reportRestToSound()
{
    if (g_silentMoves > 0)
        std::printf("RestToSound: %d of %d moves gave no sound within 10 s (counted as 10 s)\n", g_silentMoves, g_moves);
    if (g_seen.empty())
        return;
    std::printf("RestToSound parts over %zu moves (median / max, ms):\n"
                "  rest to the first tick with the new text  %7.1f / %7.1f\n"
                "  that tick to Speak                        %7.1f / %7.1f\n"
                "  Speak to the first sample at the sink     %7.1f / %7.1f\n"
                "  ticks with the previous text per move     %7.2f\n"
                "  rest to new text, move by move:",
                g_seen.size(), percentile(g_seen, 0.5), percentile(g_seen, 1.0), percentile(g_toSpeak, 0.5),
                percentile(g_toSpeak, 1.0), percentile(g_toSound, 0.5), percentile(g_toSound, 1.0),
                double(g_staleTicks) / std::max(1, g_moves));
    for (double v : g_seen)
        std::printf(" %.0f", v);
    // The spoken words differ in how long their sound takes to grow loud: told per word.
    std::printf("\n  Speak to the first sample, move by move:");
    for (std::size_t i = 0; i < g_toSound.size(); ++i)
        std::printf(" %s=%.0f", qPrintable(g_words[i]), g_toSound[i]);
    std::printf("\n");
}

double p99(const std::vector<double>& v)
{
    return percentile(v, 0.99);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 2 || !std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
        std::fprintf(stderr, "usage: bench_reading ATSPI_LOCATE, inside scripts/desktop-session\n");
        return 2;
    }
    g_locate = QString::fromLocal8Bit(argv[1]);
    qputenv("QT_QPA_PLATFORM", "xcb");
    voxmira::enableAccessibility();
    voxmira::prepareAccessibilityClient();
    QCoreApplication::setApplicationName(QStringLiteral("Voxmira"));
    TimingApplication app(argc, argv);
    g_app = &app;

    g_recorder = std::make_unique<SinkRecorder>();
    if (!g_recorder->waitUntilFlowing(20s)) {
        std::fprintf(stderr, "bench_reading: the null sink's monitor delivers no samples\n");
        return 2;
    }
    // The program's own surroundings, as main() builds them, in a folder of the bench.
    QTemporaryDir home;
    {
        QFile ini(home.filePath("settings.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[Settings]\r\nLeft=0\r\nTop=0\r\nWidth=400\r\nHeight=300\r\nWindowState=Normal\r\n");
    }
    voxmira::FakeAutoRunEntry autoRun;
    voxmira::AppFormEnvironment env;
    env.executableDir = home.path();
    env.executablePath = home.filePath("voxmira");
    env.userConfigDir = home.path();
    env.autoRun = &autoRun;
    voxmira::SpeechVoiceEspeak espeak("en_US.UTF-8");
    voxmira::SpeechVoiceSpeechd speechd;
    voxmira::SpeechVoiceComposite composite({&espeak, &speechd});
    speechd.start();
    RecordingVoice voice(composite);
    env.speech = &voice;
    RecordingPointerText pointer;
    env.pointerText = &pointer;
    // As main() does: the loop also runs when the pointer comes to rest.
    voxmira::PointerMotionX11 motion;
    if (motion.available())
        env.pointerMotion = &motion;
    else
        std::fprintf(stderr, "bench_reading: no pointer motion from the X server; the loop only ticks\n");
    g_voice = &voice;
    g_pointer = &pointer;
    env.adjustUpdateCheck = [](voxmira::UpdateCheckSetup& s) { s.inputs.site = "127.0.0.1:9"; };

    voxmira::TAppForm form(env);
    form.show();
    app.watched = form.findChild<QTimer*>(QStringLiteral("TimerDetectText"));
    // The voice list fills and the speech service settles before anything is measured.
    spinUntil([&] { return speechd.settled(); }, 120s);
    spin(1s);
    firstRestToSound();

    for (const char* scenario : {"label", "text_1MB"})
        benchmark::RegisterBenchmark((std::string("Tick/") + scenario).c_str(), Tick, std::string(scenario))
            ->UseManualTime()->Iterations(1)->Repetitions(500)->ComputeStatistics("p99", p99)
            ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stall/stopped_app", StallStoppedApp)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RestToSound", RestToSound)
        ->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    reportRestToSound();
    g_tickProgram.stop();
    g_soundDialog.stop();
    benchmark::Shutdown();
    g_recorder.reset();
    return 0;
}
