// A small Qt window for the reading tests: a button written with a literal ampersand and a
// label. Qt shows its controls on the accessibility bus only when the bus was switched on
// before it started.
// With the argument "dialog": instead a main window filled by a large button, and a modal dialog
// of its own over it, so that a point in the dialog lies in both windows.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    if (argc > 1 && std::strcmp(argv[1], "dialog") == 0) {
        window.setWindowTitle(QStringLiteral("Qt main window"));
        auto* big = new QPushButton(QStringLiteral("Main window button"));
        big->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(big);
        layout->addWidget(new QLabel(QStringLiteral("Main window status")));
        window.setGeometry(60, 80, 640, 480);
        window.show();
        auto* dialog = new QDialog(&window);
        dialog->setWindowTitle(QStringLiteral("Qt dialog"));
        auto* inner = new QVBoxLayout(dialog);
        inner->addWidget(new QLabel(QStringLiteral("Dialog question")));
        inner->addWidget(new QPushButton(QStringLiteral("Dialog answer")));
        dialog->setModal(true);
        dialog->setGeometry(220, 200, 320, 160);
        dialog->show();
        return app.exec();
    }
    window.setWindowTitle(QStringLiteral("Qt fixture"));
    layout->addWidget(new QPushButton(QStringLiteral("Save && Exit")));
    layout->addWidget(new QLabel(QStringLiteral("Plain label")));
    window.setGeometry(40, 600, 240, 120);
    window.show();
    return app.exec();
}
