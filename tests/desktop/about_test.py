#!/usr/bin/env python3
"""The real program in a virtual desktop: Help > About shows the rain over the window.

Run inside scripts/desktop-session (without a window manager: under the session's openbox,
keys sent with XTEST may reach no application):
    about_test.py BUILD_DIR GRAB_TOOL
GRAB_TOOL is zoom_fixture, whose "grab" mode writes an area of the screen as a binary PPM.
"""
import subprocess
import sys
import time

from desktop_support import run_cases, PortableCopy, client_geometry, run, wait_until

ABOUT_TITLE = "About Voxmira"


def grab(tool, x, y, w, h):
    data = subprocess.run([tool, "grab", str(x), str(y), str(w), str(h)], check=True, capture_output=True).stdout
    # "P6\n<w> <h>\n255\n" then the pixels
    header_end = 0
    for _ in range(3):
        header_end = data.index(b"\n", header_end) + 1
    return data[header_end:]


def green_pixels(pixels):
    count = 0
    for i in range(0, len(pixels) - 2, 3):
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        if g >= 60 and g > r and g > b:
            count += 1
    return count


def open_about(p):
    """Help > About by keyboard: Alt to the menu bar, Right twice to Help, Down opens it, and the
    item's accelerator A."""
    run("xdotool", "windowfocus", "--sync", p.wid, check=False)
    wait_until("the keyboard focus", lambda: run("xdotool", "getwindowfocus", check=False).strip() == p.wid,
               timeout=5)
    for key in ["alt", "Right", "Right", "Down", "a"]:
        run("xdotool", "key", key)
        time.sleep(0.15)
    return wait_until("the About window", lambda: p.find(ABOUT_TITLE))


def case_rain_falls_and_escape_closes(build, tool):
    p = PortableCopy(build)
    try:
        wid = open_about(p)
        x, y, w, h = client_geometry(wid)
        assert (w, h) == (446, 374), (w, h)
        time.sleep(1.0)
        first = grab(tool, x, y, w, h)
        assert green_pixels(first) > 100, "no green rain on the screen after a second"
        second = wait_until("the next frame", lambda: (s := grab(tool, x, y, w, h)) != first and s, timeout=2)
        assert green_pixels(second) > 100
        # The keyboard focus is on OK; Escape closes the window, the program goes on.
        run("xdotool", "key", "Escape")
        wait_until("the About window to close", lambda: not p.find(ABOUT_TITLE))
        assert p.proc.poll() is None
    finally:
        p.stop()


def main():
    build, tool = sys.argv[1], sys.argv[2]
    cases = [f for n, f in globals().items() if n.startswith("case_")]
    return run_cases(cases, build, tool)

if __name__ == "__main__":
    sys.exit(main())
