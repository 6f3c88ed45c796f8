// The web services' side of the main window: the timer that starts the update checker thread
// and picks up its result, the notice, the menu item that switches the feature, and the
// feedback window.
#include "app/AppForm.h"

#include "app/AppValues.h"
#include "web/TChecker.h"
#include "web/TFeedbackForm.h"
#include "web/TNewVer.h"
#include "web/core/ServiceAddress.h"

#include <QAction>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace voxmira {

void TAppForm::wireWeb()
{
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    connect(UpdateNotifications1, &QAction::triggered, this, &TAppForm::UpdateNotifications1Click);
    connect(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
}

void TAppForm::TimerCheckerTimer()
{
    if (!CheckStarted) {
        CheckStarted = true;
        const AppValues& v = appValues();
        UpdateCheckSetup setup = defaultUpdateCheckSetup(v.AppTitle.toStdString(), v.VersionText.toStdString(),
                                                         MakerSite().toStdString(), m_env.web);
        if (m_env.adjustUpdateCheck)
            m_env.adjustUpdateCheck(setup);
        m_updateCheck = TChecker::start(std::move(setup));
        return;
    }
    if (!m_updateCheck || !m_updateCheck->CheckDone.load(std::memory_order_acquire))
        return;
    TimerChecker->stop();
    UpdateNotifications1->setEnabled(true);
    const UpdateCheckResult& r = m_updateCheck->result;
    if (r.ShowUpdate == 0)
        UpdateNotifications1->setChecked(false);
    if (r.NewVersionFound && !NewVer) {
        NewVer = new TNewVer(QString::fromStdString(r.NewVersion), QString::fromStdString(r.DownloadURL),
                             appValues().ProductName, MakerSite(), m_env.openUrl, m_env.web.keepOffTaskbar);
        // A window of its own, not a child: it is deleted with the main window.
        connect(this, &QObject::destroyed, NewVer, [notice = NewVer] { delete notice; });
    }
}

void TAppForm::UpdateNotifications1Click()
{
    // The item's mark has already turned over; the stored switch follows it. It takes effect
    // at the next start.
    if (!m_updateCheck)
        throw std::runtime_error("The update settings are not available");
    m_updateCheck->store->writeInteger("ShowUpdate", UpdateNotifications1->isChecked() ? 1 : 0);
}

void TAppForm::SendFeedback1Click()
{
    const AppValues& v = appValues();
    FeedbackSetup setup;
    setup.appTitle = v.AppTitle.toStdString();
    setup.versionText = v.VersionText.toStdString();
    setup.site = MakerSite().toStdString();
    setup.timeoutMs = FeedbackTimeoutMs;
    setup.http = m_env.web.http;
    if (m_env.adjustFeedback)
        m_env.adjustFeedback(setup);
    // A new, empty window each time; it deletes itself when it closes.
    auto* form = new TFeedbackForm(std::move(setup), v.ProductName, this);
    form->exec();
}

} // namespace voxmira
