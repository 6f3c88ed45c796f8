/*
 * Keeps each message in a shared set while its box is open, so report() drops a repeat but still
 * shows a different text.
 */
#include "app/ErrorReporter.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSet>
#include <exception>

namespace voxmira {

namespace {
QSet<QString>& showing()
{
    static QSet<QString> s;
    return s;
}
ErrorReporter::Presenter& presenter()
{
    static ErrorReporter::Presenter p;
    return p;
}
} // namespace

QString ErrorReporter::boxText(const QString& message)
{
    // back() needs a non-empty string, hence the order; "Disk full" becomes "Disk full.", while
    // "Really?" stays as it is.
    if (!message.isEmpty() && message.back().isLetterOrNumber())
        return message + u'.';
    return message;
}

bool ErrorReporter::isShowing(const QString& message)
{
    return showing().contains(message);
}

void ErrorReporter::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

void ErrorReporter::report(const QString& message)
{
    if (showing().contains(message))
        return;
    showing().insert(message);
    // The destructor takes the message out on return and on exception alike, so the same error can
    // show again later.
    struct Done {
        QString message;
        ~Done() { showing().remove(message); }
    } done{message};
    const QString title = QCoreApplication::applicationName();
    if (presenter()) {
        presenter()(title, boxText(message));
        return;
    }
    QMessageBox box(QMessageBox::Critical, title, boxText(message), QMessageBox::Ok);
    box.exec();
}

} // namespace voxmira
