// The feedback window against loopback servers: opened from the main window's menu, the panels,
// the checks before sending, the boxes, the busy state while sending, and Escape.
#include "app/AppValues.h"
#include "language/Language.h"
#include "language/TranslatedMessageDlg.h"
#include "support/AppFormTestBase.h"
#include "support/LoopbackServers.h"
#include "web/TChecker.h"
#include "web/TFeedbackForm.h"

#include <httplib.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace voxmira;

namespace {

// One message box as the user saw it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool busyCursor = false;  // the busy cursor still showed
};

// A feedback service that answers each request with the next reply of a list and keeps the
// bodies it got. Without a certificate it speaks plain HTTP: the secure attempt fails on it (no
// TLS), so the plain one answers.
class FeedbackService {
public:
    explicit FeedbackService(std::vector<std::string> replies, const test::TestCertificate* certificate = nullptr)
        : m_server(certificate ? std::make_unique<test::LoopbackServer>(*certificate)
                               : std::make_unique<test::LoopbackServer>()),
          m_replies(std::move(replies))
    {
        // The route must be in place before start(). The lock is needed because the server handles
        // requests while the test thread may be reading the bodies.
        m_server->post("/php/feedback.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            // The index is taken before the body is stored, so the first request gets m_replies[0]
            // and the second m_replies[1]. Once the list runs out, further requests get an empty
            // reply, which is still recorded as a request.
            const std::size_t i = m_bodies.size();
            m_bodies.push_back(req.body);
            res.set_content(i < m_replies.size() ? m_replies[i] : std::string(), "text/plain");
        });
        m_server->start();
    }
    std::string site() const { return m_server->site(); }
    // Returns a copy made under the lock, so a test can inspect it while further requests arrive.
    // The list is cumulative: a second send makes it two entries long.
    std::vector<std::string> bodies()
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    std::unique_ptr<test::LoopbackServer> m_server;
    std::mutex m_mutex;
    std::vector<std::string> m_replies;
    std::vector<std::string> m_bodies;
};

// Searches the whole widget tree below the form by object name and type. The result is null when
// either does not match, and the callers use it unchecked, so the names and types here must follow
// the form. With T = QWidget a part is found whatever its widget class.
template <class T>
T* part(QWidget& form, const char* name)
{
    return form.findChild<T*>(QString::fromLatin1(name));
}

// The form's choice is read from what the user sees: a chosen panel is painted with the
// application's highlight colour as its background.
bool chosen(QWidget& form, const char* panel)
{
    return part<QFrame>(form, panel)->palette().color(QPalette::Window) ==
           QApplication::palette().color(QPalette::Highlight);
}

} // namespace

class FeedbackTest : public AppFormTestBase {
    Q_OBJECT
private:
    QList<SeenBox> m_boxes;

    // Every setup gets its own poster. The timeout is kept short because tests against a silent
    // server have to wait it out.
    FeedbackSetup setupFor(const std::string& site, int timeoutMs = 2000) const
    {
        FeedbackSetup setup;
        setup.appTitle = "MIRTANE - Voxmira";
        setup.versionText = "1.3";
        setup.site = site;
        setup.timeoutMs = timeoutMs;
        setup.http = std::make_shared<FormPosterCurl>();
        return setup;
    }

    // A window of its own, as the menu makes it, but shown without a nested loop.
    QPointer<TFeedbackForm> openForm(const std::string& site, int timeoutMs = 2000)
    {
        // The form has no parent. The returned QPointer turns null once the form is deleted, which
        // is how the tests notice that a closed window is really gone; cleanup() deletes forms
        // still around.
        auto* form = new TFeedbackForm(setupFor(site, timeoutMs), QStringLiteral("Voxmira"));
        form->show();
        return form;
    }

    // Sets the texts directly instead of typing them, so it needs neither focus nor an active
    // window.
    static void fill(TFeedbackForm& form, const QString& message, const QString& email)
    {
        part<QPlainTextEdit>(form, "Memo1")->setPlainText(message);
        part<QLineEdit>(form, "Edit1")->setText(email);
    }

    // Goes through a real mouse click, so a disabled button or a form that takes no input is not
    // bypassed.
    static void clickSend(TFeedbackForm& form)
    {
        QTest::mouseClick(part<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
    }

private slots:
    // curl takes its proxy from these variables. With one set on the developer's machine, requests
    // to the loopback servers could go to that proxy instead, so they are removed once before the
    // first test.
    void initTestCase()
    {
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(v);
    }

    void init()
    {
        resetFolder();
        m_boxes.clear();
        // Stands in for the user: each box is recorded and answered with its OK button, so no test
        // stops at a modal box. The cursor is sampled at this moment because the tests require it
        // to be back to normal before a box appears.
        setMessageDlgAnswerer([this](QMessageBox& box) {
            m_boxes << SeenBox{box.windowTitle(), box.text(), box.icon(), QApplication::overrideCursor() != nullptr};
            return box.button(QMessageBox::Ok);
        });
    }

    void cleanup()
    {
        // The answerer captures this object and is global, so it must not stay behind after the
        // test.
        setMessageDlgAnswerer({});
        // Drops the translation that one test loads, so that the following tests see the English
        // texts again.
        LoadLanguage(QStringLiteral("none"), exeDir());
        // A test that fails half way leaves its window open. The loop runs over a list returned by
        // value, so deleting a widget does not disturb it.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFeedbackForm*>(w))
                delete w;
        QVERIFY(m_errors.isEmpty());
    }

    // From the menu: a reply "OK" gives the success box and closes the window; the next window
    // starts empty, and a reply "ok" gives the failure box with everything typed kept.
    void menuSendsSucceedsThenFailsKeepingTheText()
    {
        // The first reply shows that a line break after OK is tolerated, the second that the
        // comparison is case-sensitive. The service is declared before the main window and so
        // outlives it, which the reference captured below relies on.
        FeedbackService service({"OK\r\n", "ok"});
        AppFormEnvironment env = baseEnvironment();
        // Points the update check at a loopback port nobody listens on, so the main window
        // contacts no real server while the test runs.
        env.adjustUpdateCheck = [](UpdateCheckSetup& setup) {
            setup.inputs.site = "127.0.0.1:" + std::to_string(test::unusedLoopbackPort());
            setup.inputs.timeoutMs = 500;
        };
        env.adjustFeedback = [&service](FeedbackSetup& setup) {
            setup.site = service.site();
            setup.timeoutMs = 2000;
        };
        TAppForm main(env);
        main.show();
        QAction* item = main.findChild<QAction*>(QStringLiteral("SendFeedback1"));

        // Runs steps inside the modal window the menu opens; the window is closed afterwards
        // whatever happened, so that a failed step cannot leave the test waiting.
        struct Seen {
            // The defaults are chosen to fail the checks: if the window never opens, modal stays
            // false and memoAtOpen is not the empty string the second run expects.
            bool modal = false;
            QString title;
            QString memoAtOpen = QStringLiteral("(not opened)");
            bool closedBySend = false;
            QString memo, email;
            bool likeChosen = false;
        };
        auto runInWindow = [&](const std::function<void(TFeedbackForm&, Seen&)>& steps) {
            Seen seen;
            // The timer has to be set before trigger(), which returns only after the modal window
            // has closed. It fires inside that window's own event loop, while seen and steps are
            // still alive.
            QTimer::singleShot(0, [&] {
                QPointer<TFeedbackForm> form = qobject_cast<TFeedbackForm*>(QApplication::activeModalWidget());
                if (!form)
                    return;
                seen.modal = form->isModal();
                seen.title = form->windowTitle();
                seen.memoAtOpen = part<QPlainTextEdit>(*form, "Memo1")->toPlainText();
                steps(*form, seen);
                // A successful send may already have deleted the form, so the pointer is tested
                // before it is used. Hidden and deleted both count as closed.
                seen.closedBySend = !form || !form->isVisible();
                if (form && !seen.closedBySend) {
                    seen.memo = part<QPlainTextEdit>(*form, "Memo1")->toPlainText();
                    seen.email = part<QLineEdit>(*form, "Edit1")->text();
                    seen.likeChosen = chosen(*form, "Panel4");
                }
                if (form)
                    form->close();
            });
            item->trigger();
            return seen;
        };
        // The blanks and line breaks around both texts are deliberate: the first run checks that
        // they are trimmed in the request, the second that they stay in the window after a
        // failure.
        auto send = [&](TFeedbackForm& form, Seen&) {
            QTest::mouseClick(part<QLabel>(form, "Image1"), Qt::LeftButton);
            fill(form, QStringLiteral("  Nice tool\nsecond line\n\n"), QStringLiteral(" me@example.org "));
            // Sending goes on after the click returns, so the steps wait for the result box. The
            // outcome of the wait is ignored here because the caller checks the number of boxes.
            clickSend(form);
            (void)QTest::qWaitFor([&] { return !m_boxes.isEmpty(); }, 15000);
        };

        const Seen first = runInWindow(send);
        QVERIFY(first.modal);
        QCOMPARE(first.title, QStringLiteral("Voxmira feedback"));
        QVERIFY(first.closedBySend);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].title, QStringLiteral("Success"));
        QCOMPARE(m_boxes[0].text, QStringLiteral("Your feedback is received.\n\nThank you!"));
        QCOMPARE(m_boxes[0].icon, QMessageBox::Information);
        QVERIFY(!m_boxes[0].busyCursor);
        std::vector<std::string> bodies = service.bodies();
        QCOMPARE(bodies.size(), std::size_t(1));
        const std::string& body = bodies[0];
        QCOMPARE(test::formField(body, "cmd"), std::string("feedback"));
        QCOMPARE(test::formField(body, "appname"), appValues().AppTitle.toStdString());
        QCOMPARE(test::formField(body, "version"), appValues().VersionText.toStdString());
        // The choice comes first, then a lone CR, then the message. "  Nice tool\nsecond line\n\n"
        // loses its two leading blanks and two trailing line breaks, and the LF left inside
        // becomes CRLF.
        QCOMPARE(test::formField(body, "feedback"), std::string("I like it!\rNice tool\r\nsecond line"));
        QCOMPARE(test::formField(body, "email"), std::string("me@example.org"));
        // Checks the order of the fields, not just their values. Searching with the equals sign
        // matters: the value in "cmd=feedback" is not followed by one, so "feedback=" finds only
        // the field name.
        QVERIFY(body.find("cmd=") < body.find("appname=") && body.find("appname=") < body.find("version=") &&
                body.find("version=") < body.find("feedback=") && body.find("feedback=") < body.find("email="));

        // The boxes are cleared so that the wait in send() does not end at once on the box of the
        // first run.
        m_boxes.clear();
        const Seen second = runInWindow(send);
        QCOMPARE(second.memoAtOpen, QString());
        QVERIFY(!second.closedBySend);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].title, QStringLiteral("Failure"));
        QCOMPARE(m_boxes[0].text, QStringLiteral("Something went wrong. Your feedback could not be delivered.\n\n"
                                                 "Please try again later."));
        QCOMPARE(m_boxes[0].icon, QMessageBox::Critical);
        QVERIFY(!m_boxes[0].busyCursor);
        // Compared with the untrimmed text: trimming applies to what is sent and must not write
        // back into the fields.
        QCOMPARE(second.memo, QStringLiteral("  Nice tool\nsecond line\n\n"));
        QCOMPARE(second.email, QStringLiteral(" me@example.org "));
        QVERIFY(second.likeChosen);
        // One request per run reached the handler. The secure attempt that comes before it fails
        // in the handshake and leaves no body.
        QCOMPARE(service.bodies().size(), std::size_t(2));
    }

    void panelsSwitchTheChoiceButNeverWithdrawIt()
    {
        // Nothing is sent in this test, so the address only fills the setup.
        QPointer<TFeedbackForm> form = openForm("127.0.0.1:1");
        QVERIFY(!chosen(*form, "Panel4") && !chosen(*form, "Panel5"));
        struct Step { const char* clicked; bool like; bool dislike; };
        // The steps build on each other. Image1 is clicked when "like" is already chosen, and
        // Panel5 when "dislike" is; both must keep the choice rather than toggle it off. Image2
        // and the last Panel4 switch sides, and each time the other panel must lose its highlight.
        const Step steps[] = {{"Panel4Caption", true, false}, {"Image1", true, false}, {"Image2", false, true},
                              {"Panel5", false, true},        {"Panel4", true, false}};
        for (const Step& s : steps) {
            QWidget* target = part<QWidget>(*form, s.clicked);
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, target->height() / 2));
            QVERIFY2(chosen(*form, "Panel4") == s.like && chosen(*form, "Panel5") == s.dislike, s.clicked);
        }
        // The last step chose Panel4, so it is the one pressed in, with the highlighted text
        // colour to match its background.
        QCOMPARE(part<QFrame>(*form, "Panel4")->frameShadow(), QFrame::Sunken);
        QCOMPARE(part<QFrame>(*form, "Panel5")->frameShadow(), QFrame::Raised);
        QCOMPARE(part<QFrame>(*form, "Panel4")->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::HighlightedText));
        // A right click chooses nothing.
        QTest::mouseClick(part<QWidget>(*form, "Image2"), Qt::RightButton);
        // Image2 belongs to the other choice, so a right click that counted would have moved the
        // highlight to Panel5.
        QVERIFY(chosen(*form, "Panel4"));
    }

    void nothingIsSentWithoutAMessageOrWithABadAddress_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("box");
        // A message of white space only counts as missing: no box appears, the focus just moves to
        // the message field.
        QTest::newRow("blank message") << " \n\t \n" << "me@example.org" << "Memo1" << "";
        // The message is checked before the address. Both are bad here, yet the focus goes to the
        // message and no box complains about the address.
        QTest::newRow("empty message, bad address") << "" << "bad" << "Memo1" << "";
        QTest::newRow("address without domain dot") << "Hello" << "a@b" << "Edit1" << "Invalid e-mail address!";
        QTest::newRow("address with a blank") << "Hello" << " a b@c.d " << "Edit1" << "Invalid e-mail address!";
    }
    void nothingIsSentWithoutAMessageOrWithABadAddress()
    {
        QFETCH(QString, message);
        QFETCH(QString, email);
        QFETCH(QString, focus);
        QFETCH(QString, box);
        FeedbackService service({"OK"});
        QPointer<TFeedbackForm> form = openForm(service.site());
        // A choice is made first, to show that it does not stand in for a message.
        form->Image1Click();
        fill(*form, message, email);
        clickSend(*form);
        // The checks run within the click itself, so the state can be tested without waiting.
        QVERIFY(!form->isSending());
        // Asks the form for its own focus child, which does not depend on the window being active
        // on the desktop.
        QCOMPARE(form->focusWidget()->objectName(), focus);
        if (box.isEmpty()) {
            QVERIFY(m_boxes.isEmpty());
        } else {
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes[0].text, box);
            QCOMPARE(m_boxes[0].title, QStringLiteral("Failure"));
            QCOMPARE(m_boxes[0].icon, QMessageBox::Critical);
        }
        // Leaves time for a request sent by mistake to arrive, since an immediate look at the list
        // would prove little.
        QTest::qWait(50);
        QVERIFY(service.bodies().empty());
        QVERIFY(form->isVisible());
        QCOMPARE(part<QPlainTextEdit>(*form, "Memo1")->toPlainText(), message);
    }

    // While the request waits on a server that never answers, the main thread keeps running,
    // the busy cursor shows, and the window takes no input and cannot be closed.
    void sendingKeepsTheProgramRunningButTakesNoInput()
    {
        test::SilentServer silent;
        QPointer<TFeedbackForm> form = openForm(silent.site(), 300);
        // Keyboard focus is given only to an active window, and the key presses below depend on
        // it.
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto* memo = part<QPlainTextEdit>(*form, "Memo1");
        fill(*form, QStringLiteral("Hello"), QString());
        memo->setFocus();
        clickSend(*form);
        QVERIFY(form->isSending());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

        // The counter rises only while the main event loop runs. If the request blocked the main
        // thread, the timer could not fire.
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&ticks] { ++ticks; });
        beat.start(10);
        // Input is tried only after the server has seen a connection, so it is certain to fall
        // into the time of the request.
        QTRY_VERIFY_WITH_TIMEOUT(silent.connections() >= 1, 5000);
        QTest::keyClicks(memo, QStringLiteral("xyz"));
        QTest::keyClick(memo, Qt::Key_Escape);
        QTest::mouseClick(part<QWidget>(*form, "Image2"), Qt::LeftButton);
        // close() returns false when the window refuses to close.
        QVERIFY(!form->close());
        QTest::qWait(100);
        // About ten beats fit into the 100 ms just waited; asking for three leaves room for a slow
        // machine. The wait must stay well below the 300 ms timeout, or the request would end
        // before the next checks.
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QVERIFY(form && form->isVisible() && form->isSending());
        QCOMPARE(memo->toPlainText(), QStringLiteral("Hello"));
        QVERIFY(!chosen(*form, "Panel5"));
        QVERIFY(m_boxes.isEmpty());

        // Both attempts time out: the failure box, after the cursor came back.
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 15000);
        QCOMPARE(m_boxes[0].title, QStringLiteral("Failure"));
        QVERIFY(!m_boxes[0].busyCursor);
        QVERIFY(!QApplication::overrideCursor());
        // One connection for the secure attempt and one for the plain attempt that follows it.
        QCOMPARE(silent.connections(), 2);
        QVERIFY(!form->isSending());
        // Input is taken again.
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, QStringLiteral("!"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("Hello!"));
    }

    void escapeClosesAtOnceAndEnterNeverSends_data()
    {
        QTest::addColumn<QString>("focus");
        // The column holds the object name of the widget that has the focus when the key is
        // pressed.
        QTest::newRow("message") << "Memo1";
        QTest::newRow("e-mail") << "Edit1";
        QTest::newRow("button") << "BitBtn1";
    }
    void escapeClosesAtOnceAndEnterNeverSends()
    {
        QFETCH(QString, focus);
        FeedbackService service({"OK"});
        QPointer<TFeedbackForm> form = openForm(service.site());
        QVERIFY(QTest::qWaitForWindowActive(form));
        fill(*form, QStringLiteral("typed text"), QStringLiteral("me@example.org"));
        QWidget* target = part<QWidget>(*form, qPrintable(focus));
        target->setFocus();
        // Return is tried only in the e-mail field. In the message field it belongs to the text,
        // while a dialog commonly turns Return in a line edit into a press of its default button,
        // which must not happen here.
        if (focus == QStringLiteral("Edit1")) {
            QTest::keyClick(target, Qt::Key_Return);
            QTest::qWait(50);
            QVERIFY(m_boxes.isEmpty() && !form->isSending() && service.bodies().empty());
        }
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        // The window is hidden at once but deleted later by the event loop, hence the wait.
        QTRY_VERIFY(form.isNull());
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(service.bodies().empty());
    }

    void layoutAndLimits()
    {
        QPointer<TFeedbackForm> form = openForm("127.0.0.1:1");
        QCOMPARE(form->objectName(), QStringLiteral("FeedbackForm"));
        QCOMPARE(form->size(), QSize(525, 326));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(part<QFrame>(*form, "Panel5")->width(), 256);
        QCOMPARE(part<QFrame>(*form, "Panel4")->height(), 46);
        // QRect::right() is left + width - 1, so 524 is the last pixel column of the 525 wide
        // window. With a width of 256 the panel starts at 269.
        QCOMPARE(part<QFrame>(*form, "Panel5")->geometry().right(), 524);
        QCOMPARE(part<QPushButton>(*form, "BitBtn1")->size(), QSize(180, 34));
        // Without autoDefault a dialog does not press the button when Return is hit in another
        // field.
        QVERIFY(!part<QPushButton>(*form, "BitBtn1")->autoDefault());
        QCOMPARE(part<QLineEdit>(*form, "Edit1")->maxLength(), 100);
        QCOMPARE(part<QLabel>(*form, "Label1")->text(), QStringLiteral("We would really appreciate your feedback."));
        QCOMPARE(part<QLabel>(*form, "Label2")->text(), QStringLiteral("What did you like or dislike?"));
        QCOMPARE(part<QLabel>(*form, "Label3")->text(), QStringLiteral("Include my e-mail:"));
        QCOMPARE(part<QPushButton>(*form, "BitBtn1")->text(), QStringLiteral("Send"));

        // A paste beyond 10000 characters is cut where it ends; typing at the limit adds nothing.
        auto* memo = part<QPlainTextEdit>(*form, "Memo1");
        // With 9995 characters present there is room for 5 more, so of the 10 inserted below the
        // first 5 are kept and the rest dropped.
        memo->setPlainText(QString(9995, u'a'));
        memo->moveCursor(QTextCursor::End);
        memo->insertPlainText(QString(10, u'b'));
        QCOMPARE(memo->toPlainText(), QString(9995, u'a') + QString(5, u'b'));
        memo->moveCursor(QTextCursor::Start);
        // Typed at the start on purpose: a limit that merely cut the end would let the c in and
        // push out the last character, leaving the size at 10000 but the text changed.
        QTest::keyClicks(memo, QStringLiteral("c"));
        QCOMPARE(memo->toPlainText().size(), 10000);
        QVERIFY(!memo->toPlainText().contains(u'c'));
    }

    // With a translation loaded the window shows it, and the choice line carries both captions.
    // The service speaks HTTPS here: the secure attempt alone delivers it.
    void translatedTextsAndChoiceLine()
    {
        QDir(exeDir()).mkpath(QStringLiteral("Languages"));
        QFile file(exeDir() + QStringLiteral("/Languages/Test.lang.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{feedback}R\xC3\xBC" "ckmeldung\r\n{I like it!}Gef\xC3\xA4llt mir!\r\n{Send}Senden\r\n"
                   "{Success}Erfolg\r\n{Thank you!}Danke!\r\n");
        file.close();
        // The language is loaded before the form is built, after the file has been closed and so
        // written out.
        LoadLanguage(QStringLiteral("Test"), exeDir());
        const test::TestCertificate certificate = test::makeTestCertificate();
        FeedbackService service({"OK"}, &certificate);
        FeedbackSetup setup = setupFor(service.site());
        // The certificate is made for this test, so the client must be told to trust it or the
        // secure attempt would fail.
        setup.transport.trustedCertificatesPem = certificate.certificatePem;
        // Built by hand because openForm() offers no way to pass a changed setup.
        QPointer<TFeedbackForm> form = new TFeedbackForm(setup, QStringLiteral("Voxmira"));
        form->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("Voxmira R\u00fcckmeldung"));
        QCOMPARE(part<QLabel>(*form, "Panel4Caption")->text(), QStringLiteral("Gef\u00e4llt mir!"));
        // A text without a translation stays English.
        QCOMPARE(part<QLabel>(*form, "Panel5Caption")->text(), QStringLiteral("I dislike it!"));
        QCOMPARE(part<QPushButton>(*form, "BitBtn1")->text(), QStringLiteral("Senden"));

        form->Image1Click();
        fill(*form, QStringLiteral("Gut"), QString());
        clickSend(*form);
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 15000);
        QCOMPARE(m_boxes[0].title, QStringLiteral("Erfolg"));
        // The box text is put together from parts translated separately: only "Thank you!" has an
        // entry, so the first sentence remains English.
        QCOMPARE(m_boxes[0].text, QStringLiteral("Your feedback is received.\n\nDanke!"));
        QCOMPARE(service.bodies().size(), std::size_t(1));
        const std::string body = service.bodies().at(0);
        // The English caption always leads and the translated one follows in brackets, so the
        // receiver can read the choice in any language. In the English run above the brackets are
        // absent.
        QCOMPARE(test::formField(body, "feedback"), std::string("I like it! (Gef\xC3\xA4llt mir!)\rGut"));
        // An e-mail field left empty is sent as this fixed text, not as an empty value.
        QCOMPARE(test::formField(body, "email"), std::string("(missing)"));
        QTRY_VERIFY(form.isNull());
    }
};

int main(int argc, char** argv)
{
    // The application object must exist before any widget. A main of its own is needed because the
    // tests run on VoxmiraApplication, which QTEST_MAIN would not create.
    VoxmiraApplication app(argc, argv);
    FeedbackTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "FeedbackTest.moc"
