// A small Qt window for the reading tests: a button written with a literal ampersand and a
// label. Qt shows its controls on the accessibility bus only when the bus was switched on
// before it started.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt fixture"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Save && Exit")));
    layout->addWidget(new QLabel(QStringLiteral("Plain label")));
    window.setGeometry(40, 600, 240, 120);
    window.show();
    return app.exec();
}
