/*
 * Wraps the toolkit's event delivery in a try block and turns what handlers throw into
 * ErrorReporter messages.
 */
#include "app/VoxmiraApplication.h"

#include "app/ErrorReporter.h"

#include <exception>

namespace voxmira {

VoxmiraApplication::VoxmiraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VoxmiraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ErrorReporter::report(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorReporter::report(QStringLiteral("Unknown error"));
    }
    // Reached only after a caught exception: the event counts as unhandled.
    return false;
}

} // namespace voxmira
