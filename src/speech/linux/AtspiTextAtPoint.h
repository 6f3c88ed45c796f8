#pragma once
#include "common/Backend.h"
#include "speech/linux/X11TopLevelWindows.h"

#include <QPoint>
#include <QString>

#include <optional>
#include <set>

namespace voxmira {

// The text at a point in the accessibility tree of the program that owns the top-level X11
// window there: in the accessible window that is that X11 window (see AccessibleWindowMatch),
// the deepest object at the point; its name, or for a text object the paragraph at the point,
// for an editable field "label, content" (never a password's content). Display text ("&"
// doubled), object replacement characters dropped. The calls are bounded by the library's
// time-out; use it on one thread only.
class AtspiTextAtPoint {
public:
    // Nothing when the program shows no accessible window there (then the caller has only the
    // X11 title).
    std::optional<QString> textAt(const TopLevel& top, QPoint p);

private:
    // Programs whose trees were asked for once (see textAt).
    std::set<long> m_woken;
    // Programs that do not answer for the character at a point.
    std::set<long> m_noOffsets;
};

} // namespace voxmira
