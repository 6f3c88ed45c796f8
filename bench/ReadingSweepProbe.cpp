// The reading loop's decision (ReadingPipeline) over the real accessibility and X11 backend, for
// bench/reading-sweep: for each "x y" line it ticks every 50 ms as the main window does until
// something would be spoken or 1.5 s have passed, and prints one JSON line: what would be spoken (null for nothing), the cleaned
// text seen last, and the milliseconds from the line's arrival to the tick that would speak.
#include "speech/core/ReadingPipeline.h"
#include "speech/core/SpeechText.h"
#include "speech/linux/PointerTextSourceAtspi.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

QString fromU16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

int main(int argc, char** argv)
{
    voxmira::enableAccessibility();
    voxmira::prepareAccessibilityClient();
    QGuiApplication app(argc, argv);
    voxmira::PointerTextSourceAtspi source;
    std::printf("{\"ready\": true}\n");
    std::fflush(stdout);
    voxmira::ReadingPipeline pipeline;
    std::string line;
    using Clock = std::chrono::steady_clock;
    while (std::getline(std::cin, line)) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%d %d", &x, &y) != 2)
            continue;
        const auto start = Clock::now();
        QJsonValue spoken;
        QString current;
        double ms = 0;
        for (auto tick = start; tick - start < std::chrono::milliseconds(1500); tick += std::chrono::milliseconds(50)) {
            std::this_thread::sleep_until(tick);
            const std::optional<std::u16string> text = source.textAt({x, y});
            const std::u16string captured = text.value_or(std::u16string());
            voxmira::ReadingTickInput in;
            if (text)
                in.text = captured;
            const bool speaks = pipeline.tick(in).has_value();
            if (text)
                current = fromU16(voxmira::CleanSpeechText(captured));
            if (speaks) {
                spoken = fromU16(pipeline.LastSpokenText());
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                break;
            }
        }
        QJsonObject out{{"spoken", spoken}, {"current", current}, {"ms", ms}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    return 0;
}
