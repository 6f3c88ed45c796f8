// The headless demonstration's helper, built with the program:
//   voxmira_demo_tool window X Y        a small window with a label and labelled buttons
//   voxmira_demo_tool shot X Y W H FILE a PNG of a part of the screen
// Qt shows the window's controls on the accessibility bus only when the bus was switched on
// before it started, so the demonstration starts it after Voxmira.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: voxmira_demo_tool window X Y | shot X Y W H FILE\n");
    return 2;
}

int showWindow(int x, int y)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sample window"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Rest the pointer on a button")));
    for (const char* caption : {"Open a file", "Save && Close", "Print"})
        layout->addWidget(new QPushButton(QString::fromUtf8(caption)));
    window.setGeometry(x, y, 260, 170);
    window.show();
    return QApplication::exec();
}

int shoot(int x, int y, int w, int h, const QString& file)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0, x, y, w, h).save(file, "PNG")) {
        std::fprintf(stderr, "voxmira_demo_tool: could not save a screenshot to %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto number = [&](int i) { return args.value(i).toInt(); };
    if (args.size() == 4 && args[1] == QLatin1String("window"))
        return showWindow(number(2), number(3));
    if (args.size() == 7 && args[1] == QLatin1String("shot"))
        return shoot(number(2), number(3), number(4), number(5), args[6]);
    return usage();
}
