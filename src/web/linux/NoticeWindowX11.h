#pragma once
#include "common/Backend.h"
class QWidget;

namespace voxmira {

// Asks the window manager to leave a window out of the task bar and the pager
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER). Call before the window is mapped,
// with its native window created; does nothing on platforms other than X11.
void keepOffTaskbar(QWidget* window);

} // namespace voxmira
