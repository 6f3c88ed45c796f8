#include "app/AppForm.h"

#include "app/AppValues.h"
#include "language/Language.h"
#include "language/TranslatedMessageDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <stdexcept>

namespace voxmira {

namespace {

// The help page's folder name: the product name with A to Z in lower case and blanks as "-".
QString helpFolderName(const QString& productName)
{
    QString name = productName;
    for (QChar& c : name) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
        else if (c == u' ')
            c = u'-';
    }
    return name;
}

} // namespace

void TAppForm::wireOptions()
{
    // Qt turns a checkable item's mark over before it reports the click. These handlers decide
    // by the mark as the user saw it, and set it themselves: so the mark is put back first.
    auto asClicked = [this](QAction* action, void (TAppForm::*handler)()) {
        connect(action, &QAction::triggered, this, [this, action, handler](bool checked) {
            action->setChecked(!checked);
            (this->*handler)();
        });
    };
    asClicked(StartMinimized1, &TAppForm::StartMinimized1Click);
    asClicked(AutoRunatStartup1, &TAppForm::AutoRunatStartup1Click);
    connect(ResettoDefaults1, &QAction::triggered, this, &TAppForm::ResettoDefaults1Click);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
}

void TAppForm::StartMinimized1Click()
{
    if (!m_settings)
        throw std::runtime_error("The settings file is not open");
    // The mark changes only once the setting is written: a refused write leaves it as it was.
    // The window itself stays as it is; the setting counts from the next start.
    const bool on = !StartMinimized1->isChecked();
    m_settings->writeString(SettingsKey::StartMinimized, on ? "ON" : "OFF");
    StartMinimized1->setChecked(on);
}

void TAppForm::AutoRunatStartup1Click()
{
    if (AutoRunatStartup1->isChecked()) {
        AutoRunatStartup1->setChecked(false);
        m_env.autoRun->remove();
        return;
    }
    AutoRunatStartup1->setChecked(true);
    try {
        m_env.autoRun->create(appValues().AppTitle.toStdString(),
                              std::filesystem::path(m_env.executablePath.toStdU16String()));
    } catch (...) {
        // No entry was made, so the mark must not claim one.
        AutoRunatStartup1->setChecked(false);
        throw;
    }
}

void TAppForm::ResettoDefaults1Click()
{
    const int answer = TranslatedMessageDlg(Translate(QStringLiteral("Restart Application?")), MsgDlgType::Confirmation,
                                            MsgDlgBtn::Yes | MsgDlgBtn::No,
                                            {Translate(QStringLiteral("Yes")), Translate(QStringLiteral("No"))},
                                            Translate(QStringLiteral("Confirmation")), this);
    if (answer != ModalResult::Yes)
        return;
    // Nothing this copy does from now on may write a setting back: the new copy starts clean.
    m_placementSaveEnabled = false;
    QFile::remove(appValues().DataFolder + QStringLiteral("settings.ini"));
    QCoreApplication::processEvents();
    // The executable itself with no arguments; no shell is involved, whatever its path holds.
    const bool started = m_env.startDetached ? m_env.startDetached(m_env.executablePath)
                                             : QProcess::startDetached(m_env.executablePath, {});
    if (!started) {
        // Ending now would leave the user with no program at all: this copy goes on instead.
        m_placementSaveEnabled = true;
        throw std::runtime_error(QStringLiteral("Cannot start %1").arg(m_env.executablePath).toStdString());
    }
    QCoreApplication::quit();
}

void TAppForm::Help2Click()
{
    const QUrl url(QStringLiteral("http://") + MakerSite() + QStringLiteral("/help/") +
                   helpFolderName(appValues().ProductName) + u'/');
    // The browser reports its own problems; a page that cannot be opened shows nothing here.
    try {
        QDesktopServices::openUrl(url);
    } catch (...) {
    }
}

} // namespace voxmira
