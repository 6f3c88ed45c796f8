// The About window: opened from the main window's menu, its rain, links, licence, Info menu,
// dragging and closing.
#include "support/SendMouse.h"
#include "about/TAboutBox.h"
#include "support/AppFormTestBase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace voxmira;

namespace {

// Runs `act` on the first modal window that appears while the caller blocks in exec(). The
// returned timer is the watch: it ends with the caller's scope.
std::unique_ptr<QTimer> whenModal(std::function<void(QWidget*)> act)
{
    // The timer lives on the heap so that the raw pointer captured by its slot stays valid when
    // ownership passes to the caller.
    auto poll = std::make_unique<QTimer>();
    QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), act] {
        // Ticks that come before a modal window exists do nothing and leave the timer running. The
        // first that finds one stops the timer before calling `act`, since an event loop run
        // inside `act` could otherwise deliver another tick and call it twice.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            act(modal);
        }
    });
    // These ticks are delivered by the event loop that exec() runs, so the watch must be set
    // before the blocking call and the returned pointer kept until after it.
    poll->start(10);
    return poll;
}

// Pixels of the rain: clearly green, outside the panel.
int greenPixels(const QImage& shot, const QRect& panel)
{
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            // The panel's rectangle and the image are compared as they are, so both must be in the
            // window's coordinates, with one image pixel to one widget unit.
            if (panel.contains(x, y))
                continue;
            const QRgb p = shot.pixel(x, y);
            // Green must be at least 60 and the strongest channel: (0, 60, 0) counts, (0, 59, 0)
            // is too dark, and white or grey fails because red and blue equal green.
            if (qGreen(p) >= 60 && qGreen(p) > qRed(p) && qGreen(p) > qBlue(p))
                ++count;
        }
    return count;
}

} // namespace

class AboutTest : public AppFormTestBase {
    Q_OBJECT
public:
    // A folder name with blanks, as the licence must be found in one.
    AboutTest() : AppFormTestBase(QStringLiteral("my app folder")) {}

private:
    // Addresses the box asked to open, in the order of the requests. They are only recorded, so no
    // browser starts.
    QList<QUrl> m_opened;
    // Fake clock in milliseconds, returned by tickCount. It moves only when a test moves it, which
    // makes the menu timing exact.
    quint32 m_now = 0;

    // Returns an unshown box that the caller has to dispose of: a test that closes the window
    // watches it through a QPointer, as closing destroys it, while the others delete it. Its
    // callbacks use this test object, so the box must not outlive it.
    TAboutBox* makeBox()
    {
        AboutBoxSetup setup;
        setup.productName = QStringLiteral("Voxmira");
        setup.versionText = QStringLiteral("1.3");
        setup.makerSite = QStringLiteral("www.mirtane.invalid:8080");
        setup.executableDir = exeDir();
        setup.openUrl = [this](const QUrl& url) { m_opened << url; };
        setup.tickCount = [this] { return m_now; };
        return new TAboutBox(std::move(setup));
    }
    template <class T>
    static T* child(QWidget* box, const char* name)
    {
        // findChild() gives null when no child has both this name and this type. Callers use the
        // result unchecked, so the names and types given here must match the window's.
        return box->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    void init()
    {
        resetFolder();
        m_opened.clear();
        m_now = 1000;
    }

    // QtTest runs this after each test function, so an error collected in m_errors fails that test
    // even when its own checks passed.
    void cleanup() { QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n'))); }

    void menuOpensModalWindowAndOkDeletesIt()
    {
        AppFormEnvironment env = baseEnvironment();
        TAppForm form(env);
        form.show();

        // A QPointer turns null when its widget is destroyed, which is how the last check sees the
        // deletion.
        QPointer<QWidget> seen;
        bool wasModal = false;
        QString title, product, ok, info, logo;
        QStringList items;
        // The action only copies values out. A failing QVERIFY in here would return from the
        // lambda alone and leave the window open, so the checks wait until trigger() has returned.
        // The click on BitBtn1 comes last because it closes the window being read.
        const auto answer = whenModal([&](QWidget* modal) {
            seen = modal;
            wasModal = modal->isModal() && qobject_cast<TAboutBox*>(modal);
            title = modal->windowTitle();
            product = child<QLabel>(modal, "Label2")->text();
            ok = child<QPushButton>(modal, "BitBtn1")->text();
            info = child<QPushButton>(modal, "BitBtn2")->text();
            for (QAction* a : child<QMenu>(modal, "PopupMenu1")->actions())
                items << a->text();
            if (child<QLabel>(modal, "Image2")->pixmap().isNull())
                logo = QStringLiteral("missing");
            child<QPushButton>(modal, "BitBtn1")->click();
        });
        form.findChild<QAction*>(QStringLiteral("About1"))->trigger();  // returns once closed

        QVERIFY(wasModal);
        QCOMPARE(title, QStringLiteral("About Voxmira"));
        QCOMPARE(product, QStringLiteral("Voxmira 1.3"));
        QCOMPARE(ok, QStringLiteral("OK"));
        QCOMPARE(info, QStringLiteral("Info"));
        QCOMPARE(items, (QStringList{QStringLiteral("Acknowledgements..."), QStringLiteral("How to uninstall..."),
                                     QStringLiteral("License...")}));
        QVERIFY(logo.isEmpty());
        // QTRY_VERIFY keeps the event loop running while it waits, which a deferred deletion
        // needs.
        QTRY_VERIFY(seen.isNull());  // a new window every time: closing destroyed it
    }

    void escapeOnAButtonCloses()
    {
        QPointer<TAboutBox> box = makeBox();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The key goes to a button and not to the window, so this proves that Escape still closes
        // the box when a child receives it.
        QTest::keyClick(child<QPushButton>(box, "BitBtn2"), Qt::Key_Escape);
        QTRY_VERIFY(box.isNull());
    }

    void rainIsGreenAndMoves()
    {
        QPointer<TAboutBox> box = makeBox();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const QRect panel = child<QWidget>(box, "Panel1")->geometry();
        // Waits in real time while m_now stays at 1000, so the rain has to fall without help from
        // the fake clock.
        QTest::qWait(1000);
        const QImage first = box->grab().toImage();
        QVERIFY2(greenPixels(first, panel) > 100, "no rain after a second");
        // The panel hides the rain behind it.
        QCOMPARE(first.pixelColor(panel.left() + 200, panel.top() + 190), QColor(Qt::black));

        QImage next;
        // Each try grabs a new frame into `next`, so when the condition holds `next` is the frame
        // that differed, and the following check counts its pixels.
        QTRY_VERIFY_WITH_TIMEOUT((next = box->grab().toImage()) != first, 2000);
        QVERIFY(greenPixels(next, panel) > 100);
        delete box;
    }

    void linksOpenTheirAddresses()
    {
        std::unique_ptr<TAboutBox> box(makeBox());
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        child<QAction>(box.get(), "Credits1")->trigger();
        child<QAction>(box.get(), "Howtouninstall1")->trigger();
        auto* site = child<QLabel>(box.get(), "Label5");
        QCOMPARE(site->text(), QStringLiteral("www.mirtane.invalid:8080"));
        QCOMPARE(site->toolTip(), QStringLiteral("http://www.mirtane.invalid:8080/"));
        QTest::mouseClick(site, Qt::LeftButton);
        // Comparing the whole list fixes the order, the number and the scheme: Credits1 opens an
        // https address, the other two http, and all three keep the port given in makerSite.
        QCOMPARE(m_opened, (QList<QUrl>{
                               QUrl(QStringLiteral("https://www.mirtane.invalid:8080/blog/credits-and-acknowledgements/")),
                               QUrl(QStringLiteral("http://www.mirtane.invalid:8080/blog/how-to-uninstall-mirtane-software/")),
                               QUrl(QStringLiteral("http://www.mirtane.invalid:8080/")),
                           }));
    }

    void licenseInAFolderWithBlanks()
    {
        const QString path = exeDir() + QStringLiteral("/license.txt");
        QFile f(path);
        // An empty file is enough, as only its presence matters here.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        std::unique_ptr<TAboutBox> box(makeBox());
        child<QAction>(box.get(), "LicensePrivacyPolicy1")->trigger();
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened[0].isLocalFile());
        // The address is compared as a local path, so the blanks of "my app folder" have to
        // survive the way into the URL and back.
        QCOMPARE(m_opened[0].toLocalFile(), path);
    }

    void missingLicenseSaysSo()
    {
        std::unique_ptr<TAboutBox> box(makeBox());
        box->show();
        // A folder of that name is no licence either.
        QVERIFY(QDir().mkpath(exeDir() + QStringLiteral("/license.txt")));
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // If some other modal window appeared, the cast would fail and the texts would stay empty,
        // so the checks below would fail. It is closed in either case, or trigger() would never
        // return.
        const auto answer = whenModal([&](QWidget* modal) {
            if (auto* message = qobject_cast<QMessageBox*>(modal)) {
                text = message->text();
                title = message->windowTitle();
                icon = message->icon();
            }
            modal->close();
        });
        child<QAction>(box.get(), "LicensePrivacyPolicy1")->trigger();
        QCOMPARE(text, QStringLiteral("File not found!"));
        QCOMPARE(title, QStringLiteral("License"));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(box->isVisible());
    }

    void infoClickThatClosesTheMenuDoesNotReopenIt()
    {
        std::unique_ptr<TAboutBox> box(makeBox());
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        auto* menu = child<QMenu>(box.get(), "PopupMenu1");
        auto* button = child<QPushButton>(box.get(), "BitBtn2");
        int shown = 0;
        QPoint shownAt;
        // Every menu that opens stays open 30 ms of the fake clock, then is dismissed.
        QTimer closer;
        // The click returns only once the menu is gone, so this slot runs inside the menu's own
        // event loop. The timer is declared after the locals it captures and is thus destroyed
        // before them.
        connect(&closer, &QTimer::timeout, [&] {
            if (QApplication::activePopupWidget() == menu) {
                ++shown;
                shownAt = menu->pos();
                m_now += 30;
                menu->close();
            }
        });
        closer.start(5);

        button->click();
        QCOMPARE(shown, 1);
        QCOMPARE(shownAt, button->mapToGlobal(QPoint(0, button->height())));
        // The menu opened at 1000 and closed at 1030, so this click comes at 1129, 99 ms after the
        // closing, and is dropped. The next one, still at 1129, opens the menu, which closes at
        // 1159. The last comes at 1259, exactly 100 ms later, and is accepted.
        m_now += 99;  // the click that dismissed the menu, delivered to the button
        button->click();
        QCOMPARE(shown, 1);
        button->click();  // dropped once: the next click opens it at once
        QCOMPARE(shown, 2);
        m_now += 100;
        button->click();
        QCOMPARE(shown, 3);
    }

    void dragsByAnyButtonButTheRight()
    {
        std::unique_ptr<TAboutBox> box(makeBox());
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        const QPoint start = box->pos();
        auto* label = child<QLabel>(box.get(), "Label2");
        const QPoint grip = label->mapToGlobal(QPoint(5, 5));
        sendMouse(label, QEvent::MouseButtonPress, Qt::LeftButton, grip);
        sendMouse(label, QEvent::MouseMove, Qt::LeftButton, grip + QPoint(10, 5));
        // Both moves are measured from the press: the window ends at (30, 20) from its start, not
        // at (40, 25), the sum of the two offsets.
        sendMouse(label, QEvent::MouseMove, Qt::LeftButton, grip + QPoint(30, 20));
        sendMouse(label, QEvent::MouseButtonRelease, Qt::LeftButton, grip + QPoint(30, 20));
        QCOMPARE(box->pos(), start + QPoint(30, 20));

        const QPoint background = box->mapToGlobal(QPoint(5, 5));
        sendMouse(box.get(), QEvent::MouseButtonPress, Qt::RightButton, background);
        sendMouse(box.get(), QEvent::MouseMove, Qt::RightButton, background + QPoint(40, 40));
        sendMouse(box.get(), QEvent::MouseButtonRelease, Qt::RightButton, background + QPoint(40, 40));
        QCOMPARE(box->pos(), start + QPoint(30, 20));

        // A press on the link never drags.
        auto* site = child<QLabel>(box.get(), "Label5");
        const QPoint link = site->mapToGlobal(site->rect().center());
        sendMouse(site, QEvent::MouseButtonPress, Qt::LeftButton, link);
        // No release follows, because press and move alone must already leave the window where it
        // is.
        sendMouse(site, QEvent::MouseMove, Qt::LeftButton, link + QPoint(40, 40));
        QCOMPARE(box->pos(), start + QPoint(30, 20));
    }
};

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is built before the test and outlives it. The
    // number of failed tests that qExec() returns becomes the exit code.
    VoxmiraApplication app(argc, argv);
    AboutTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "AboutTest.moc"
