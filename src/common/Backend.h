#pragma once
// Included by every backend's header. Backends are chosen in one place, the program's
// composition root (src/app/main.cpp), and reach the windows through their interfaces; the
// backend libraries (<subsystem>_linux) define VOXMIRA_BACKENDS for themselves and whatever
// links them, which the window libraries never do.
#ifndef VOXMIRA_BACKENDS
#error "A backend is included by the composition root (src/app/main.cpp), a backend or its tests only"
#endif
