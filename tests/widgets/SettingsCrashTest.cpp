// Settings survive a crash: the real main window resizes itself without pause (every change of
// size writes the placement, key by key, each write replacing the file), and is killed with
// SIGKILL at a random moment. After every kill the file must be whole: it parses, keeps what
// other handlers wrote, and holds each placement key at its old or its new value, the keys
// changing in the order they are written.
#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "app/core/SettingsFile.h"
#include "fakes/FakeAutoRunEntry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using namespace voxmira;

namespace {

// Sizes the storm cycles through: client width 300 + k and height 200 + k, k = 0..Cycle-1.
constexpr int Cycle = 100;
constexpr int BaseWidth = 300;
constexpr int BaseHeight = 200;
constexpr int WindowLeft = 40;
constexpr int WindowTop = 30;

// The child: the main window on the given folder, resized over and over until it is killed.
// It reports "ready <frame width> <frame height> <outer left> <outer top>" once its first
// change of size has been written; an error box ends it with status 3.
int runStorm(const QString& folder)
{
    FakeAutoRunEntry autoRun;
    AppFormEnvironment env;
    env.executableDir = folder;
    env.executablePath = folder + QStringLiteral("/voxmira");
    env.userConfigDir = folder + QStringLiteral("/config");
    env.autoRun = &autoRun;
    env.primaryScreenSize = QSize(1280, 1024);
    ErrorReporter::setPresenter([](const QString&, const QString& text) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(text));
        std::_Exit(3);
    });

    TAppForm form(env);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 5;
    form.move(WindowLeft, WindowTop);
    QCoreApplication::processEvents();
    const QSize frame = form.frameGeometry().size() - form.size();
    // Continue the cycle from the size the previous child left behind, so that every state
    // of the file is one step of a single sequence.
    int k = ((form.width() - BaseWidth) % Cycle + Cycle) % Cycle;
    bool reported = false;
    QTimer storm;
    QObject::connect(&storm, &QTimer::timeout, [&] {
        k = (k + 1) % Cycle;
        form.resize(BaseWidth + k, BaseHeight + k);
        if (!reported && form.settingsFile()->valueExists("WindowState")
            && form.settingsFile()->readInteger("Width", 0) == form.frameGeometry().width()) {
            reported = true;
            const QRect outer = form.frameGeometry();
            std::printf("ready %d %d %d %d\n", frame.width(), frame.height(), outer.left(), outer.top());
            std::fflush(stdout);
        }
    });
    storm.start(0);
    return QCoreApplication::exec();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class SettingsCrashTest : public QObject {
    Q_OBJECT
private slots:
    void killedDuringResizeStormLeavesAWholeFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("; kept\r\n[Settings]\r\nSpeech Speed=3\r\n[Other]\r\nKeep=yes\r\n");
        }
        const QRegularExpression whole(QStringLiteral(
            "^; kept\\r\\n\\[Settings\\]\\r\\nSpeech Speed=3\\r\\nLeft=(-?\\d+)\\r\\nTop=(-?\\d+)\\r\\n"
            "Height=(\\d+)\\r\\nWidth=(\\d+)\\r\\nWindowState=Normal\\r\\n\\[Other\\]\\r\\nKeep=yes\\r\\n$"));

        const int rounds = qEnvironmentVariableIntValue("VOXMIRA_CRASH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VOXMIRA_CRASH_ROUNDS")
                               : 300;
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> delayUs(0, 20000);
        int betweenKeys = 0;  // kills that fell between the writes of one change of size
        int lastK = -1;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--storm"), dir.path()});
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            QByteArray line;
            // Generous: only a hang fails here.
            while (!line.contains('\n') && child.state() == QProcess::Running && child.waitForReadyRead(60000))
                line += child.readAllStandardOutput();
            const QList<QByteArray> ready = line.trimmed().split(' ');
            QVERIFY2(ready.size() == 5 && ready[0] == "ready",
                     qPrintable(QStringLiteral("round %1: child ended with %2 before it was ready: %3")
                                    .arg(round).arg(child.exitCode()).arg(QString::fromUtf8(line))));
            const int frameW = ready[1].toInt(), frameH = ready[2].toInt();
            const int left = ready[3].toInt(), top = ready[4].toInt();

            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                     qPrintable(QStringLiteral("round %1: the child ended by itself with %2").arg(round).arg(child.exitCode())));

            const QByteArray content = readAll(ini);
            const QRegularExpressionMatch m = whole.match(QString::fromLatin1(content));
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(content))));
            QCOMPARE(m.captured(1).toInt(), left);
            QCOMPARE(m.captured(2).toInt(), top);
            const int kh = m.captured(3).toInt() - frameH - BaseHeight;
            const int kw = m.captured(4).toInt() - frameW - BaseWidth;
            QVERIFY2(kh >= 0 && kh < Cycle && kw >= 0 && kw < Cycle,
                     qPrintable(QStringLiteral("round %1: sizes outside the storm: %2").arg(round).arg(QString::fromLatin1(content))));
            // "Height" is written before "Width": either both hold one change of size, or the
            // kill came between them and "Height" is one step ahead.
            QVERIFY2(kh == kw || kh == (kw + 1) % Cycle,
                     qPrintable(QStringLiteral("round %1: height step %2, width step %3").arg(round).arg(kh).arg(kw)));
            betweenKeys += kh != kw;
            lastK = kw;
            // The same file through the program's own reader.
            const SettingsFile settings(ini.toStdString());
            QCOMPARE(settings.readString("Speech Speed", ""), std::string("3"));
            QCOMPARE(settings.readInteger("Width", -1), m.captured(4).toInt());
        }
        // A kill inside a replacement may leave its temporary file; never the settings file's name.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(left.contains(QStringLiteral("settings.ini")));
        for (const QString& name : left)
            QVERIFY2(name == QStringLiteral("settings.ini") || name.endsWith(QStringLiteral(".tmp")), qPrintable(name));
        qInfo("%d rounds in %lld ms; %d kills fell between two keys of one change of size; "
              "%lld temporary files left by kills; last step %d",
              rounds, static_cast<long long>(clock.elapsed()), betweenKeys,
              static_cast<long long>(left.size() - 1), lastK);
    }
};

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--storm") == 0) {
        int childArgc = 1;
        VoxmiraApplication app(childArgc, argv);
        return runStorm(QString::fromLocal8Bit(argv[2]));
    }
    VoxmiraApplication app(argc, argv);
    SettingsCrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsCrashTest.moc"
