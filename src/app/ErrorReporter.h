#pragma once
// One place that shows an error which left an event handler, as the standard error box, after
// which the program goes on. Timers keep ticking inside a modal box, so an error that repeats
// while its box is open is not shown again on top of it.
#include <QString>
#include <functional>

namespace voxmira {

class ErrorReporter {
public:
    // The text of the box: the message, with a full stop added when it ends in a letter or digit.
    static QString boxText(const QString& message);
    static void report(const QString& message);
    // Tests replace the modal box; the default shows a QMessageBox.
    using Presenter = std::function<void(const QString& title, const QString& text)>;
    static void setPresenter(Presenter presenter);
    static bool isShowing(const QString& message);
};

} // namespace voxmira
