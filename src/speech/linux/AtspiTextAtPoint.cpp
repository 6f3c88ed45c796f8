#include "speech/linux/AtspiTextAtPoint.h"

#include "speech/core/AccessibleText.h"
#include "speech/core/AccessibleWindowMatch.h"
#include "speech/core/SpeechText.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <string>
#include <vector>

namespace voxmira {

namespace {

// Guards against a malformed tree: children scanned by hand and depth of the descent.
constexpr int MaxScannedChildren = 500;
constexpr int MaxDepth = 64;
// A text up to this many characters is read in one call; a longer one only around the pointer,
// in windows that grow until they hold the paragraph or reach the largest.
constexpr int WholeText = 4096;
constexpr int FirstWindow = 2048;
constexpr int LargestWindow = 65536;
// What a one-line field says of its content at most.
constexpr int FieldContent = 4096;

template <typename T>
struct GRef {
    T* p = nullptr;
    GRef() = default;
    explicit GRef(T* q) : p(q) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    GRef(GRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    GRef& operator=(GRef&& o) noexcept
    {
        std::swap(p, o.p);
        return *this;
    }
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    explicit operator bool() const { return p != nullptr; }
};

void dropError(GError*& e)
{
    if (e)
        g_clear_error(&e);
}

// Takes a string the library allocated.
std::u16string takeUtf16(gchar* utf8)
{
    const QString s = QString::fromUtf8(utf8 ? utf8 : "");
    g_free(utf8);
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

QString displayText(std::u16string_view text)
{
    const std::u16string d = doubleAmpersands(dropObjectReplacements(text));
    return QString::fromUtf16(d.data(), static_cast<qsizetype>(d.size()));
}

// The code unit at which the character with that index starts (offsets of the library count
// characters, a UTF-16 string may hold two units for one).
std::size_t unitOfCharacter(std::u16string_view s, long index)
{
    std::size_t unit = 0;
    for (long c = 0; c < index && unit < s.size(); ++c)
        unit += (s[unit] >= 0xD800 && s[unit] < 0xDC00 && unit + 1 < s.size()) ? 2 : 1;
    return unit;
}

// Where to ask: the screen point, or for a program that answers in window coordinates the point
// in its window.
struct Probe {
    QPoint p;
    AtspiCoordType type = ATSPI_COORD_TYPE_SCREEN;
};

AtspiRect extents(AtspiAccessible* obj, AtspiCoordType type)
{
    AtspiRect out{0, 0, 0, 0};
    GRef<AtspiComponent> comp(atspi_accessible_get_component_iface(obj));
    if (!comp)
        return out;
    GError* e = nullptr;
    if (AtspiRect* r = atspi_component_get_extents(comp.p, type, &e)) {
        out = *r;
        g_free(r);
    }
    dropError(e);
    return out;
}

bool contains(AtspiAccessible* obj, const Probe& probe)
{
    GRef<AtspiComponent> comp(atspi_accessible_get_component_iface(obj));
    if (!comp)
        return false;
    GError* e = nullptr;
    const bool in = atspi_component_contains(comp.p, probe.p.x(), probe.p.y(), probe.type, &e);
    dropError(e);
    return in;
}

// Shown on the screen. GTK 4 marks its children visible but never showing.
bool shown(AtspiAccessible* obj)
{
    GRef<AtspiStateSet> states(atspi_accessible_get_state_set(obj));
    return states && (atspi_state_set_contains(states.p, ATSPI_STATE_SHOWING) ||
                      atspi_state_set_contains(states.p, ATSPI_STATE_VISIBLE));
}

// A shown child that holds the point. A child that tells no place of its own (a notebook's page
// tab in GTK 3 reports -1) is looked through: its children may tell theirs.
GRef<AtspiAccessible> scanChildren(AtspiAccessible* obj, const Probe& probe, int lookThrough = 2)
{
    GError* e = nullptr;
    const int n = atspi_accessible_get_child_count(obj, &e);
    dropError(e);
    for (int i = 0; i < n && i < MaxScannedChildren; ++i) {
        GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(obj, i, &e));
        dropError(e);
        if (!child)
            continue;
        // One call for the place: most children do not hold the point.
        const AtspiRect r = extents(child.p, probe.type);
        const bool placeless = r.width <= 0 || r.height <= 0;
        const bool holds = !placeless && probe.p.x() >= r.x && probe.p.y() >= r.y && probe.p.x() - r.x < r.width &&
                           probe.p.y() - r.y < r.height;
        if (holds && shown(child.p))
            return child;
        if (placeless && lookThrough > 0 && shown(child.p))
            if (GRef<AtspiAccessible> inner = scanChildren(child.p, probe, lookThrough - 1))
                return inner;
    }
    return {};
}

GRef<AtspiAccessible> childAt(AtspiAccessible* obj, const Probe& probe)
{
    GError* e = nullptr;
    if (GRef<AtspiComponent> comp{atspi_accessible_get_component_iface(obj)}) {
        GRef<AtspiAccessible> child(
            atspi_component_get_accessible_at_point(comp.p, probe.p.x(), probe.p.y(), probe.type, &e));
        dropError(e);
        if (child && child.p != obj)
            return child;
    }
    // Some toolkits answer nothing where a child lies outside its parent's bounds, or where the
    // child is not one of their own widgets (a terminal's text area): look through the children
    // by hand.
    return scanChildren(obj, probe);
}

// The label of an editable field: its name, or the name of what labels it.
std::u16string labelOf(AtspiAccessible* obj)
{
    GError* e = nullptr;
    std::u16string name = takeUtf16(atspi_accessible_get_name(obj, &e));
    dropError(e);
    if (!isBlankAccessibleText(name))
        return dropObjectReplacements(name);
    GArray* relations = atspi_accessible_get_relation_set(obj, &e);
    dropError(e);
    std::u16string label;
    for (guint i = 0; relations && i < relations->len && label.empty(); ++i) {
        AtspiRelation* r = g_array_index(relations, AtspiRelation*, i);
        if (atspi_relation_get_relation_type(r) != ATSPI_RELATION_LABELLED_BY || atspi_relation_get_n_targets(r) < 1)
            continue;
        GRef<AtspiAccessible> target(atspi_relation_get_target(r, 0));
        if (target) {
            label = dropObjectReplacements(takeUtf16(atspi_accessible_get_name(target.p, &e)));
            dropError(e);
        }
    }
    if (relations) {
        for (guint i = 0; i < relations->len; ++i)
            g_object_unref(g_array_index(relations, AtspiRelation*, i));
        g_array_free(relations, TRUE);
    }
    return label;
}

std::u16string textRange(AtspiText* text, int from, int to)
{
    GError* e = nullptr;
    std::u16string out = takeUtf16(atspi_text_get_text(text, from, to, &e));
    dropError(e);
    return out;
}

// The paragraph at the point of a text of `count` characters; nothing when the point is on no
// character of a text of several paragraphs.
// `offsets` is cleared when the program does not answer for the offset at a point (GTK 4.8 never
// replies): it is not asked again, and its texts are read as if the point were on no character.
std::optional<std::u16string> paragraphAt(AtspiText* text, int count, const Probe& probe, bool& offsets)
{
    GError* e = nullptr;
    auto offsetAtPoint = [&] {
        if (!offsets)
            return -1;
        const int offset = atspi_text_get_offset_at_point(text, probe.p.x(), probe.p.y(), probe.type, &e);
        if (e)
            offsets = false;
        dropError(e);
        return offset;
    };
    if (count <= WholeText) {
        const std::u16string whole = textRange(text, 0, count);
        bool breaks = false;
        for (char16_t c : whole)
            breaks = breaks || isParagraphBreak(c);
        if (!breaks)
            return whole;
        const int offset = offsetAtPoint();
        if (offset < 0)
            return whole;  // as a text of one paragraph: no place to pick one
        const ParagraphSpan span = paragraphAround(whole, unitOfCharacter(whole, offset));
        return whole.substr(span.start, span.end - span.start);
    }
    // A long text: only around the pointer, never the whole of it.
    const int offset = offsetAtPoint();
    if (offset < 0 || offset > count)
        return std::nullopt;
    for (int reach = FirstWindow;; reach *= 4) {
        const int from = offset > reach ? offset - reach : 0;
        const int to = count - offset > reach ? offset + reach : count;
        const std::u16string piece = textRange(text, from, to);
        const ParagraphSpan span = paragraphAround(piece, unitOfCharacter(piece, offset - from));
        const bool more = (span.startOpen && from > 0) || (span.endOpen && to < count);
        if (!more || reach >= LargestWindow)
            return piece.substr(span.start, span.end - span.start);
    }
}

// What the object says: a field "label, content", a text object the paragraph at the point,
// any other (or a text object without text) its name.
QString readObject(AtspiAccessible* obj, const Probe& probe, bool& offsets)
{
    GError* e = nullptr;
    const AtspiRole role = atspi_accessible_get_role(obj, &e);  // kept from the library's cache
    dropError(e);
    atspi_accessible_clear_cache(obj);  // names and texts change while the pointer rests
    const bool password = role == ATSPI_ROLE_PASSWORD_TEXT;
    if (GRef<AtspiText> text{atspi_accessible_get_text_iface(obj)}) {
        GRef<AtspiStateSet> states(atspi_accessible_get_state_set(obj));
        const bool editable = states && atspi_state_set_contains(states.p, ATSPI_STATE_EDITABLE);
        const bool oneLine = states && atspi_state_set_contains(states.p, ATSPI_STATE_SINGLE_LINE);
        const bool field = password || role == ATSPI_ROLE_ENTRY || (editable && oneLine);
        const int count = atspi_text_get_character_count(text.p, &e);
        dropError(e);
        if (field) {
            const std::u16string content =
                password || count <= 0 ? std::u16string() : textRange(text.p, 0, std::min(count, FieldContent));
            const std::u16string clean = isBlankAccessibleText(content) ? std::u16string() : dropObjectReplacements(content);
            return displayText(fieldReading(labelOf(obj), clean, password));
        }
        if (count > 0) {
            const std::optional<std::u16string> paragraph = paragraphAt(text.p, count, probe, offsets);
            if (paragraph && !isBlankAccessibleText(*paragraph))
                return displayText(*paragraph);
        }
    }
    const std::u16string name = takeUtf16(atspi_accessible_get_name(obj, &e));
    dropError(e);
    return displayText(name);
}

// An unnamed part of a control (a button's icon, the content GTK 3 hands out for a notebook tab)
// says the name of the control it belongs to, a few levels up at most.
QString controlAbove(AtspiAccessible* obj)
{
    GError* e = nullptr;
    GRef<AtspiAccessible> at(atspi_accessible_get_parent(obj, &e));
    dropError(e);
    for (int level = 0; at && level < 3; ++level) {
        switch (atspi_accessible_get_role(at.p, &e)) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_LINK:
        case ATSPI_ROLE_MENU:
        case ATSPI_ROLE_MENU_ITEM:
        case ATSPI_ROLE_CHECK_MENU_ITEM:
        case ATSPI_ROLE_RADIO_MENU_ITEM:
        case ATSPI_ROLE_PAGE_TAB:
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_COMBO_BOX: {
            dropError(e);
            const std::u16string name = takeUtf16(atspi_accessible_get_name(at.p, &e));
            dropError(e);
            return isBlankAccessibleText(name) ? QString() : displayText(name);
        }
        default:
            break;
        }
        dropError(e);
        GRef<AtspiAccessible> up(atspi_accessible_get_parent(at.p, &e));
        dropError(e);
        at = std::move(up);
    }
    return {};
}

// The deepest object at the point below a window.
GRef<AtspiAccessible> deepestAt(GRef<AtspiAccessible> obj, const Probe& probe)
{
    for (int depth = 0; depth < MaxDepth; ++depth) {
        GRef<AtspiAccessible> deeper = childAt(obj.p, probe);
        if (!deeper)
            break;
        obj = std::move(deeper);
    }
    return obj;
}

} // namespace

std::optional<QString> AtspiTextAtPoint::textAt(const TopLevel& top, QPoint p)
{
    GError* e = nullptr;
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return std::nullopt;
    const int apps = atspi_accessible_get_child_count(desktop.p, &e);
    dropError(e);
    for (int i = 0; i < apps; ++i) {
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.p, i, &e));
        dropError(e);
        if (!app)
            continue;
        const guint appPid = atspi_accessible_get_process_id(app.p, &e);
        dropError(e);
        if (static_cast<long>(appPid) != top.pid)
            continue;
        const int count = atspi_accessible_get_child_count(app.p, &e);
        dropError(e);
        std::vector<GRef<AtspiAccessible>> windows;
        std::vector<AccessibleWindowFacts> facts;
        for (int w = 0; w < count && w < MaxScannedChildren; ++w) {
            GRef<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.p, w, &e));
            dropError(e);
            if (!window)
                continue;
            atspi_accessible_clear_cache(window.p);  // windows come and go, change name and state
            const AtspiRect s = extents(window.p, ATSPI_COORD_TYPE_SCREEN);
            const AtspiRect r = extents(window.p, ATSPI_COORD_TYPE_WINDOW);
            const std::u16string name = takeUtf16(atspi_accessible_get_name(window.p, &e));
            dropError(e);
            facts.push_back({{s.x, s.y, s.width, s.height},
                             {r.x, r.y, r.width, r.height},
                             displayText(name).toStdString(),
                             shown(window.p)});
            windows.push_back(std::move(window));
        }
        const QRect c = top.clientRect;
        const PixelRect client{c.x(), c.y(), c.width(), c.height()};
        const int chosen = chooseAccessibleWindow(facts, client, top.title.toStdString(), p.x(), p.y());
        if (chosen < 0)
            return std::nullopt;
        const AccessibleWindowFacts& f = facts[static_cast<std::size_t>(chosen)];
        const PixelPoint origin = windowOrigin(f, client);
        const Probe probe = reportsWindowCoordinates(f, client) ? Probe{p - QPoint(origin.x, origin.y), ATSPI_COORD_TYPE_WINDOW}
                                                        : Probe{p, ATSPI_COORD_TYPE_SCREEN};
        GRef<AtspiAccessible> window = std::move(windows[static_cast<std::size_t>(chosen)]);
        // Chromium and Electron show no more than their windows until a client asks for an
        // object's attributes (as screen readers do), and then their whole tree, web pages
        // included, soon after. Once per program is enough.
        if (m_woken.insert(top.pid).second) {
            if (GHashTable* attributes = atspi_accessible_get_attributes(window.p, &e))
                g_hash_table_unref(attributes);
            dropError(e);
        }
        if (!contains(window.p, probe))
            return std::nullopt;  // its frame, or beside it
        const GRef<AtspiAccessible> deepest = deepestAt(std::move(window), probe);
        bool offsets = m_noOffsets.count(top.pid) == 0;
        const QString text = readObject(deepest.p, probe, offsets);
        if (!offsets)
            m_noOffsets.insert(top.pid);
        return text.isEmpty() ? controlAbove(deepest.p) : text;
    }
    return std::nullopt;
}

} // namespace voxmira
