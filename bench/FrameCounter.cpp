// Counts the frames a magnifier shows: bursts of drawing on a screen area, as the X server's damage
// reports give them, over a number of seconds.
//   bench_frame_counter X Y W H SECONDS   prints the count once the time is up
// A frame is drawn within a fraction of a millisecond (xzoom puts the whole view at once, Voxmira
// may enlarge only the part that changed and then draw its crosshair), and frames come 25 ms apart:
// reports on the area less than 5 ms after the last one belong to the same frame. The zoom CPU
// benchmark divides CPU time by this count rather than by the rate each was asked for (xzoom
// sleeps its delay after each frame, so it makes fewer than 1000 / delay a second).
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_frame_counter X Y W H SECONDS\n");
        return 2;
    }
    const int ax = std::atoi(argv[1]), ay = std::atoi(argv[2]), aw = std::atoi(argv[3]), ah = std::atoi(argv[4]);
    const double seconds = std::atof(argv[5]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "bench_frame_counter: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // DAMAGE needs XFIXES 2 announced first.
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
    std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&std::free)> version(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr), &std::free);
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!version || !damage || !damage->present) {
        std::fprintf(stderr, "bench_frame_counter: the X server has no DAMAGE extension\n");
        return 1;
    }
    const xcb_damage_damage_t id = xcb_generate_id(c);
    xcb_damage_create(c, id, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);

    long frames = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto lastReport = std::chrono::steady_clock::time_point::min();
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        poll(&p, 1, int(left.count()));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* n = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
                const int x = n->area.x + n->geometry.x, y = n->area.y + n->geometry.y;
                const int w = n->area.width, h = n->area.height;
                const bool touches = x < ax + aw && ax < x + w && y < ay + ah && ay < y + h;
                if (touches) {
                    const auto now = std::chrono::steady_clock::now();
                    if (now - lastReport > std::chrono::milliseconds(5))
                        ++frames;
                    lastReport = now;
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "bench_frame_counter: the display connection broke\n");
            return 1;
        }
    }
    std::printf("%ld\n", frames);
    xcb_disconnect(c);
    return 0;
}
