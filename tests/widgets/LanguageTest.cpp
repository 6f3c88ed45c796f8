/*
 * Checks the translated message box and the choice of the interface language. Most box tests
 * install an answerer that inspects the box and names the button pressed, so nothing is shown; one
 * leaves it out and drives the real modal box by keyboard. The language tests set the locale
 * variables first, then load a language from a temporary program folder and look up a known text.
 * The answerer, the environment and the loaded language are shared by the whole process, so each
 * test sets up what it depends on.
 */
#include "language/Language.h"
#include "language/linux/UiLanguageLinux.h"
#include "language/TranslatedMessageDlg.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace voxmira;

namespace {

// The locale variables as the user's session sets them; unset ones are removed.
void setLocaleEnvironment(const QMap<QByteArray, QByteArray>& values)
{
    // Goes through all four variables, not just those given, so that nothing from the developer's
    // own session or an earlier row decides the result.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (values.contains(name))
            qputenv(name, values[name]);
        else
            qunsetenv(name);
    }
}

// Sorted because the order of buttons in a box depends on the platform's layout, not on the order
// of their creation.
QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    // The answerers capture local variables of the tests by reference and must not outlive them.
    void cleanup() { setMessageDlgAnswerer({}); }

    void boxShowsTheCaptionsInButtonOrder()
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString yes, no, defaultText, escapeText;
        // The box exists only during the call, so everything to be checked is copied out here and
        // compared afterwards.
        setMessageDlgAnswerer([&](QMessageBox& box) -> QAbstractButton* {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            yes = box.button(QMessageBox::Yes)->text();
            no = box.button(QMessageBox::No)->text();
            defaultText = box.defaultButton()->text();
            escapeText = box.escapeButton()->text();
            return box.button(QMessageBox::Yes);
        });
        const int result = TranslatedMessageDlg(QStringLiteral("Anwendung neu starten?"), MsgDlgType::Confirmation,
                                                MsgDlgBtn::Yes | MsgDlgBtn::No,
                                                {QStringLiteral("Ja"), QStringLiteral("Nein")},
                                                QStringLiteral("Bestätigung"));
        // The result is a number of its own, not Qt's button value: Yes gives 6 and, as the last
        // check of this test shows, No gives 7.
        QCOMPARE(result, 6);
        QCOMPARE(title, QStringLiteral("Bestätigung"));
        QCOMPARE(text, QStringLiteral("Anwendung neu starten?"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(yes, QStringLiteral("Ja"));
        QCOMPARE(no, QStringLiteral("Nein"));
        QCOMPARE(defaultText, QStringLiteral("Ja"));
        // Without a Cancel button, Escape stands for No.
        QCOMPARE(escapeText, QStringLiteral("Nein"));

        setMessageDlgAnswerer([](QMessageBox& box) { return box.button(QMessageBox::No); });
        QCOMPARE(TranslatedMessageDlg({}, MsgDlgType::Confirmation, MsgDlgBtn::Yes | MsgDlgBtn::No, {}, {}), 7);
    }

    // Captions are handed out in creation order. For the set Cancel, No, Yes with captions A and
    // B, Yes becomes A, No becomes B and Cancel keeps its standard text; pressing Cancel returns
    // 2.
    void captionsGoToTheCreatedButtonsInOrder_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("pressed");  // a standard button
        QTest::addColumn<int>("result");
        // Creation order is Yes, No, OK, Cancel whatever order the set is written in.
        QTest::addRow("fewer captions than buttons")
            << int(MsgDlgBtn::Cancel | MsgDlgBtn::No | MsgDlgBtn::Yes) << QStringList{"A", "B"}
            << QStringList{"A", "B", "Cancel"} << int(QMessageBox::Cancel) << 2;
        QTest::addRow("surplus captions ignored")
            << int(MsgDlgBtn::OK) << QStringList{"Tamam", "x", "y"} << QStringList{"Tamam"} << int(QMessageBox::Ok) << 1;
        QTest::addRow("ok before cancel") << int(MsgDlgBtn::OK | MsgDlgBtn::Cancel) << QStringList{"1", "2"}
                                          << QStringList{"1", "2"} << int(QMessageBox::Cancel) << 2;
    }
    void captionsGoToTheCreatedButtonsInOrder()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, texts);
        QFETCH(int, pressed);
        QFETCH(int, result);
        QStringList seen;
        QString okText;
        setMessageDlgAnswerer([&](QMessageBox& box) {
            seen = buttonTexts(box);
            // The sorted list cannot tell which button carries which caption: swapping "1" and "2"
            // would go unnoticed. The text of OK is therefore kept apart and must be the first
            // caption.
            if (QAbstractButton* ok = box.button(QMessageBox::Ok))
                okText = ok->text();
            return box.button(QMessageBox::StandardButton(pressed));
        });
        QCOMPARE(TranslatedMessageDlg(QStringLiteral("?"), MsgDlgType::Warning, MsgDlgButtons(buttons), captions,
                                      QStringLiteral("t")),
                 result);
        // Qt may mark a standard caption for a mnemonic; compare without it.
        for (QString& s : seen)
            s.remove(u'&');
        QCOMPARE(seen, texts);
        if (!okText.isEmpty())
            QCOMPARE(okText, captions.first());
    }

    void closedWithoutAButtonIsCancel()
    {
        // A null button stands for a box closed without an answer. The result is 2, the value of
        // Cancel, although the set has no such button.
        setMessageDlgAnswerer([](QMessageBox&) { return nullptr; });
        QCOMPARE(TranslatedMessageDlg({}, MsgDlgType::Information, MsgDlgBtn::Yes | MsgDlgBtn::No, {}, {}), 2);
    }

    // The real modal box, answered by the keyboard as a user would.
    void modalBoxAnswersYesOnEnterAndNoOnEscape()
    {
        // No answerer is set here, so the box really opens. Return presses the default button,
        // Yes, and Escape gives No.
        for (const auto& [key, expected] : {std::pair{Qt::Key_Return, 6}, std::pair{Qt::Key_Escape, 7}}) {
            // Queued before the call below, which blocks until the box is closed; the key press is
            // then delivered by the box's own event loop.
            QTimer::singleShot(0, [key = key] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                QTest::keyClick(box, key);
            });
            QCOMPARE(TranslatedMessageDlg(QStringLiteral("Restart Application?"), MsgDlgType::Confirmation,
                                          MsgDlgBtn::Yes | MsgDlgBtn::No, {QStringLiteral("Yes"), QStringLiteral("No")},
                                          QStringLiteral("Confirmation")),
                     expected);
        }
    }

    void loadLanguageFollowsTheUsersLocale_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("yes");
        QTest::addRow("German") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << QStringLiteral("Ja");
        QTest::addRow("bare language") << QByteArray() << QByteArray() << QByteArray("de") << QStringLiteral("Ja");
        // LC_ALL outranks LANG, so Austrian German wins over English, and the region falls back to
        // the general German texts.
        QTest::addRow("Austria") << QByteArray() << QByteArray("de_AT.UTF-8") << QByteArray("en_US.UTF-8")
                                 << QStringLiteral("Ja");
        // The first entry of LANGUAGE wins, over both its second entry and LANG.
        QTest::addRow("LANGUAGE first") << QByteArray("zh_CN:de") << QByteArray() << QByteArray("de_DE.UTF-8")
                                        << QStringLiteral("是");
        QTest::addRow("Portugal") << QByteArray() << QByteArray() << QByteArray("pt_PT.UTF-8") << QStringLiteral("Sim");
        // With the C locale in force LANGUAGE is not consulted, and LC_ALL also hides the German
        // LANG.
        QTest::addRow("C ignores LANGUAGE") << QByteArray("de") << QByteArray("C.UTF-8") << QByteArray("de_DE.UTF-8")
                                            << QStringLiteral("Yes");
        // Traditional Chinese must not fall back to the Simplified texts that zh_CN gets above;
        // English is used instead.
        QTest::addRow("Traditional Chinese") << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8")
                                             << QStringLiteral("Yes");
        QTest::addRow("English") << QByteArray() << QByteArray() << QByteArray("en_GB.UTF-8") << QStringLiteral("Yes");
    }
    void loadLanguageFollowsTheUsersLocale()
    {
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lang);
        QFETCH(QString, yes);
        QTemporaryDir exeDir;
        copyShippedLanguages(exeDir.path());
        QMap<QByteArray, QByteArray> env{{"LANG", lang}};
        // An empty column means that the variable is not set at all, rather than set to nothing.
        if (!language.isEmpty())
            env["LANGUAGE"] = language;
        if (!lcAll.isEmpty())
            env["LC_ALL"] = lcAll;
        // Must come before userDefaultUiLanguage(), which depends on these variables.
        setLocaleEnvironment(env);
        LoadLanguage(QString(), exeDir.path(), userDefaultUiLanguage());
        QCOMPARE(Translate(QStringLiteral("Yes")), yes);
        // A text without an entry comes back unchanged, whatever language is loaded.
        QCOMPARE(Translate(QStringLiteral("Not a key")), QStringLiteral("Not a key"));
    }

    void withoutLanguagesFolderEverythingIsEnglish()
    {
        // The folder stays empty, so German is asked for but no file can be found, and the path of
        // the language file remains empty.
        QTemporaryDir exeDir;
        setLocaleEnvironment({{"LANG", "de_DE.UTF-8"}});
        LoadLanguage(QString(), exeDir.path(), userDefaultUiLanguage());
        QVERIFY(currentLanguage().languageFilePath().empty());
        QCOMPARE(Translate(QStringLiteral("Yes")), QStringLiteral("Yes"));
    }

private:
    static void copyShippedLanguages(const QString& exeDir)
    {
        // The macro is joined to the text at compile time and so has to be a string literal.
        const QDir source(QStringLiteral(VOXMIRA_SOURCE_DIR "/languages"));
        QVERIFY(QDir(exeDir).mkpath(QStringLiteral("Languages")));
        for (const QString& name : source.entryList(QDir::Files))
            QVERIFY(QFile::copy(source.filePath(name), exeDir + QStringLiteral("/Languages/") + name));
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
