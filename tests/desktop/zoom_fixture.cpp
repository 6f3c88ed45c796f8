// Test fixture for the magnifier, a plain X11 program:
//   zoom_fixture pattern X Y W H   shows a window at X,Y whose every pixel encodes its own screen
//                                  coordinates; prints "ready" once painted, runs until killed
//   zoom_fixture changing X Y W H  the same, and a 16 x 16 square at the window's centre takes
//                                  the next of 256 greys every 20 ms, so that two looks at the
//                                  screen at least 20 ms apart never see it the same
//   zoom_fixture grab X Y W H      writes that area of the screen to stdout as a binary PPM
// Encoding of the pixel at screen (x, y), x < 2048 and y < 1024: red = x & 255, green = y & 255,
// blue = 0x80 | (x >> 8) << 2 | (y >> 8). Blue's top bit keeps every pixel away from black, so
// the black of the crosshair never decodes as a place.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned long encode(int x, int y)
{
    const unsigned long r = unsigned(x) & 0xff, g = unsigned(y) & 0xff;
    const unsigned long b = 0x80 | ((unsigned(x) >> 8) & 7) << 2 | ((unsigned(y) >> 8) & 3);
    return r << 16 | g << 8 | b;
}

int usage()
{
    std::fprintf(stderr, "usage: zoom_fixture pattern|changing|grab X Y W H\n");
    return 2;
}

int runPattern(Display* d, int x, int y, int w, int h, bool changing)
{
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    if (DefaultDepth(d, screen) < 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
        std::fprintf(stderr, "zoom_fixture: needs a 24-bit true-colour screen\n");
        return 1;
    }
    XSetWindowAttributes attributes{};
    // Unmanaged: exactly where asked, also under a window manager, and without a frame.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, screen);
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(d, RootWindow(d, screen), x, y, unsigned(w), unsigned(h), 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                                        &attributes);
    XStoreName(d, window, "zoom fixture");
    XImage* image = XCreateImage(d, visual, unsigned(DefaultDepth(d, screen)), ZPixmap, 0, nullptr, unsigned(w),
                                 unsigned(h), 32, 0);
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(h)));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            XPutPixel(image, col, row, encode(x + col, y + row));
    GC gc = XCreateGC(d, window, 0, nullptr);
    XMapRaised(d, window);
    bool announced = false;
    unsigned grey = 0;
    const int square = 16, sx = w / 2 - square / 2, sy = h / 2 - square / 2;
    for (;;) {
        if (changing && announced && XPending(d) == 0) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(d), &fds);
            timeval wait{0, 20000};
            if (select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &wait) == 0) {
                grey = (grey + 1) & 0xff;
                XSetForeground(d, gc, grey << 16 | grey << 8 | grey);
                XFillRectangle(d, window, gc, sx, sy, square, square);
                XFlush(d);
                continue;
            }
        }
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(d, window, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
            XSync(d, False);
            if (!announced) {
                std::printf("ready\n");
                std::fflush(stdout);
                announced = true;
            }
        }
    }
}

int runGrab(Display* d, int x, int y, int w, int h)
{
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "zoom_fixture: XGetImage failed\n");
        return 1;
    }
    std::printf("P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> row(std::size_t(w) * 3);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const unsigned long p = XGetPixel(image, c, r);
            row[std::size_t(c) * 3] = (p >> 16) & 0xff;
            row[std::size_t(c) * 3 + 1] = (p >> 8) & 0xff;
            row[std::size_t(c) * 3 + 2] = p & 0xff;
        }
        std::fwrite(row.data(), 1, row.size(), stdout);
    }
    XDestroyImage(image);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return usage();
    const std::string mode = argv[1];
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    if (w <= 0 || h <= 0 || x < 0 || y < 0)
        return usage();
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "zoom_fixture: cannot open the display\n");
        return 1;
    }
    if (mode == "pattern" || mode == "changing")
        return runPattern(d, x, y, w, h, mode == "changing");
    if (mode == "grab")
        return runGrab(d, x, y, w, h);
    return usage();
}
