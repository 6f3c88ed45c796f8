#pragma once
#include <QApplication>

namespace voxmira {

// The program's application object: it catches exceptions that leave any event handler (menu,
// timer, widget) and reports them in the standard error box, after which the program goes on.
class VoxmiraApplication : public QApplication {
public:
    VoxmiraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace voxmira
