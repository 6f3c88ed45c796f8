// Reads the text under given screen points the way the program's reading loop does, through
// the real accessibility and X11 backend. Switches accessibility on first, like the program.
// Input: one "x y" a line. Output: one JSON object a line with the text ("found": false when
// no window is there) and the longest single call in milliseconds.
#include "speech/linux/PointerTextSourceAtspi.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool enabled = voxmira::enableAccessibility();
    voxmira::prepareAccessibilityClient();
    QGuiApplication app(argc, argv);
    voxmira::PointerTextSourceAtspi source;
    std::printf("{\"ready\": true, \"enabled\": %s}\n", enabled ? "true" : "false");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "%d %d", &x, &y) != 2)
            continue;
        std::optional<std::u16string> text;
        double longest = 0;
        // Asked as the tick asks: every 50 ms; the last answer is the settled one.
        for (int i = 0; i < 16; ++i) {
            const auto start = std::chrono::steady_clock::now();
            text = source.textAt({x, y});
            longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - start).count());
            QThread::msleep(50);
        }
        QJsonObject out{{"found", text.has_value()}, {"text", QString::fromStdU16String(text.value_or(std::u16string()))}, {"max_ms", longest}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
    return 0;
}
