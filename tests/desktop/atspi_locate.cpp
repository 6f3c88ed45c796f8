// Test helper: finds a control by its accessible name in the program with the given process id
// and prints its screen rectangle and whether it is showing, as "X Y W H SHOWING" (SHOWING 0 or 1).
// With ACTION, it first does the control's action of that name (for example "Toggle").
//   atspi_locate PID NAME [ACTION]
// Exit status 1 when the program, the control or the action is not (yet) on the accessibility bus.
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

AtspiAccessible* findByName(AtspiAccessible* node, const char* name, int depth)
{
    if (depth > 40)
        return nullptr;
    gchar* own = atspi_accessible_get_name(node, nullptr);
    const bool match = own && std::strcmp(own, name) == 0;
    g_free(own);
    if (match)
        return static_cast<AtspiAccessible*>(g_object_ref(node));
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child)
            continue;
        AtspiAccessible* found = findByName(child, name, depth + 1);
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: atspi_locate PID NAME [ACTION]\n");
        return 2;
    }
    const guint pid = guint(std::strtoul(argv[1], nullptr, 10));
    if (atspi_init() < 0) {
        std::fprintf(stderr, "atspi_locate: no accessibility bus\n");
        return 1;
    }
    atspi_set_timeout(2000, 5000);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < apps && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app)
            continue;
        if (atspi_accessible_get_process_id(app, nullptr) == pid)
            found = findByName(app, argv[2], 0);
        g_object_unref(app);
    }
    if (!found)
        return 1;
    if (argc == 4) {
        AtspiAction* action = atspi_accessible_get_action_iface(found);
        const gint count = action ? atspi_action_get_n_actions(action, nullptr) : 0;
        bool done = false;
        for (gint i = 0; i < count && !done; ++i) {
            gchar* name = atspi_action_get_name(action, i, nullptr);
            if (name && g_ascii_strcasecmp(name, argv[3]) == 0)
                done = atspi_action_do_action(action, i, nullptr);
            g_free(name);
        }
        if (!done) {
            std::fprintf(stderr, "atspi_locate: no action \"%s\"\n", argv[3]);
            return 1;
        }
    }
    AtspiComponent* component = atspi_accessible_get_component_iface(found);
    AtspiRect* r = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
    AtspiStateSet* states = atspi_accessible_get_state_set(found);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (!r)
        return 1;
    std::printf("%d %d %d %d %d\n", r->x, r->y, r->width, r->height, showing ? 1 : 0);
    g_free(r);
    return 0;
}
