// The About window's side of the main window: Help > About opens a new About window each time.
#include "app/AppForm.h"

#include "about/TAboutBox.h"
#include "app/AppValues.h"

#include <QAction>

namespace voxmira {

void TAppForm::wireAbout()
{
    connect(About1, &QAction::triggered, this, &TAppForm::About1Click);
}

void TAppForm::About1Click()
{
    const AppValues& v = appValues();
    AboutBoxSetup setup;
    setup.productName = v.ProductName;
    setup.versionText = v.VersionText;
    setup.makerSite = MakerSite();
    setup.executableDir = m_env.executableDir;
    setup.openUrl = m_env.openUrl;
    // Modal; the window deletes itself once closed.
    auto* box = new TAboutBox(std::move(setup), this);
    box->exec();
}

} // namespace voxmira
