#!/usr/bin/env python3
"""The magnifier of the real program, in a virtual desktop.

Run inside scripts/desktop-session (with --wm for the "wm" mode):
    magnifier_test.py BUILD_DIR ZOOM_FIXTURE ATSPI_LOCATE plain|wm toolkit|shared-memory|render
A fixture window fills the lower part of the screen with a pattern whose every pixel encodes its
own screen coordinates. With the pointer over it, every pixel of the program's view must decode to
the screen place that the magnifier's rules name (zoom_pattern.expected_view).
The last argument chooses how the program draws its view (VOXMIRA_ZOOM_DRAWING): through the
toolkit, or straight onto a native window of its own, from shared memory or enlarged by the X
server itself (X Render); the test checks that the view has a window of its own or none.
"""
import os
import subprocess
import sys
import time

from desktop_support import run_cases, PortableCopy as Program, client_geometry, run, wait_until
import zoom_pattern as zp

FIXTURE_AREA = (0, 300, 1280, 724)   # x, y, w, h: below the program's window
POINTER = (640, 660)                 # inside the fixture, far from every screen edge
EDGE_POINTERS = [(3, 1021),          # bottom-left corner: the capture is pushed right and up
                 (1277, 660)]        # right edge: the capture ends at the screen's right edge
PLACE = "Left=100\r\nTop=20\r\n"     # the program's window, above the fixture


class Fixture:
    def __init__(self, path):
        x, y, w, h = FIXTURE_AREA
        self.path = path
        self.proc = subprocess.Popen([path, "pattern", str(x), str(y), str(w), str(h)], stdout=subprocess.PIPE,
                                     text=True)
        line = self.proc.stdout.readline()
        assert line.strip() == "ready", f"fixture said {line!r}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait(5)


def move_pointer(x, y):
    run("xdotool", "mousemove", str(x), str(y))


class ViewCheck:
    """One look at the program's client area: where the view starts and how it compares."""

    def __init__(self, fixture, wid, pointer, step, crosshair):
        cx, cy, cw, ch = client_geometry(wid)
        self.shot = zp.Shot(fixture, cx, cy, cw, ch)
        # The view's top is the first row whose left pixel is part of the pattern (the menu bar
        # above it is not); column 0 is clear of the crosshair while the pointer is inside.
        self.top = next((y for y in range(ch) if self.shot.decoded(0, y) is not None), None)
        self.width, self.height = cw, (ch - self.top if self.top is not None else 0)
        self.bad, self.examples = (None, None)
        self.blacks = 0
        if self.top is not None:
            expected = zp.expected_view(pointer, self.width, self.height, step, crosshair)
            self.bad, self.examples = zp.compare_view(self.shot, 0, self.top, self.width, self.height, expected)
            self.blacks = zp.black_pixels(self.shot, 0, self.top, self.width, self.height)

    @property
    def shows_view(self):
        return self.top is not None

    @property
    def matches(self):
        return self.bad == 0

    def __repr__(self):
        return (f"view top={self.top} size={self.width}x{self.height} differing={self.bad} "
                f"black={self.blacks} first differences={self.examples}")


def wait_for_view(fixture, p, pointer, step, crosshair, timeout=8.0):
    last = []

    def check():
        v = ViewCheck(fixture, p.wid, pointer, step, crosshair)
        last[:] = [v]
        return v if v.matches else None

    try:
        return wait_until("the magnified view", check, timeout)
    except AssertionError:
        raise AssertionError(f"the view never matched: {last[0] if last else None}")


def locate(atspi, p, name, action=None):
    out = subprocess.run([atspi, str(p.proc.pid), name] + ([action] if action else []), capture_output=True, text=True)
    if out.returncode != 0:
        return None
    x, y, w, h, showing = (int(v) for v in out.stdout.split())
    return (x, y, w, h, bool(showing))


def settings_showing(atspi, p):
    found = locate(atspi, p, "Show Crosshair")
    return found is not None and found[4]


def start_program(build, step, extra=""):
    os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"   # the crosshair box is found through AT-SPI
    return Program(build, f"[Settings]\r\n{PLACE}Magnification={step}\r\nTTS=OFF\r\n{extra}")


def child_windows(wid):
    """Width and height of each window below a window (the toolkit draws its widgets into the
    top-level window itself; a widget with a native window of its own is a window below it)."""
    out = run("xwininfo", "-tree", "-id", wid)
    sizes = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("0x") and "+" in line:
            geometry = line.split(")")[-1].split()[0]          # WxH+X+Y
            w, h = geometry.split("+")[0].split("x")
            sizes.append((int(w), int(h)))
    return sizes


def check_drawing(p, view, drawing):
    children = child_windows(p.wid)
    if drawing in ("shared-memory", "render"):
        assert (view.width, view.height) in children, \
            f"the view {view.width}x{view.height} has no window of its own; child windows: {children}"
    else:
        assert not children, f"the toolkit path made child windows: {children}"


def case_view_shows_pattern_by_the_rules(build, tools, mode):
    fixture, atspi = tools
    for step in (1, 4):  # 2x and 8x
        for pointer in [POINTER] + EDGE_POINTERS:
            p = start_program(build, step)
            try:
                move_pointer(*pointer)
                v = wait_for_view(fixture, p, pointer, step, crosshair=True)
                assert v.blacks > 0, f"no crosshair at step {step}: {v}"
                check_drawing(p, v, os.environ["VOXMIRA_ZOOM_DRAWING"])
            finally:
                p.stop()


def case_crosshair_unchecked_is_gone_from_the_next_frame(build, tools, mode):
    fixture, atspi = tools
    p = start_program(build, 1)
    try:
        move_pointer(*POINTER)
        wait_for_view(fixture, p, POINTER, 1, crosshair=True)
        ox, oy, ow, oh = p.outer_geometry()
        move_pointer(ox + ow // 2, oy + oh // 2)
        box = wait_until("the crosshair box on screen", lambda: (b := locate(atspi, p, "Show Crosshair")) and b[4] and b)
        if mode == "plain":
            run("xdotool", "mousemove", str(box[0] + 8), str(box[1] + box[3] // 2), "click", "1")
        else:
            # Under the session's openbox, clicks made with XTEST reach no application (GTK's
            # neither): the box is switched through its accessible action instead.
            assert locate(atspi, p, "Show Crosshair", "Toggle"), "no Toggle action on the crosshair box"
        wait_until("Crosshair=OFF", lambda: (p.settings() or {}).get("Crosshair") == "OFF")
        move_pointer(*POINTER)
        # Every frame from the first one on is free of the crosshair.
        end = time.monotonic() + 8
        while True:
            v = ViewCheck(fixture, p.wid, POINTER, 1, crosshair=False)
            if v.shows_view:
                assert v.blacks == 0, f"a frame after unchecking still has black pixels: {v}"
                if v.matches:
                    break
            assert time.monotonic() < end, f"the view never matched: {v}"
            time.sleep(0.01)
    finally:
        p.stop()


def case_settings_show_while_pointer_is_over_the_window(build, tools, mode):
    fixture, atspi = tools
    p = start_program(build, 2)
    try:
        move_pointer(*POINTER)
        wait_for_view(fixture, p, POINTER, 2, crosshair=True)
        wait_until("the settings hidden", lambda: locate(atspi, p, "Show Crosshair") and not settings_showing(atspi, p))
        ox, oy, ow, oh = p.outer_geometry()
        cx, cy, cw, ch = client_geometry(p.wid)
        inside = [("client area", cx + cw // 2, cy + ch // 2), ("left edge", ox, oy + oh // 2),
                  ("right edge", ox + ow - 1, oy + oh // 2), ("bottom edge", ox + ow // 2, oy + oh - 1)]
        if mode == "wm":
            assert cy > oy, "the window manager gave no title bar"
            inside.append(("title bar", ox + ow // 2, (oy + cy) // 2))
        for what, x, y in inside:
            move_pointer(*POINTER)
            wait_until("the view back", lambda: not settings_showing(atspi, p))
            move_pointer(x, y)
            wait_until(f"the settings with the pointer on the {what}", lambda: settings_showing(atspi, p))
            assert not ViewCheck(fixture, p.wid, (x, y), 2, True).shows_view
        # Just right of the window is outside it again.
        move_pointer(ox + ow, oy + oh // 2)
        wait_until("the view right of the window", lambda: not settings_showing(atspi, p))
    finally:
        p.stop()


CASES = [case_view_shows_pattern_by_the_rules, case_crosshair_unchecked_is_gone_from_the_next_frame,
         case_settings_show_while_pointer_is_over_the_window]


def main():
    build, fixture_path, atspi, mode, drawing = sys.argv[1:6]
    if drawing not in ("toolkit", "shared-memory", "render"):
        raise SystemExit(f"magnifier_test.py: unknown drawing path {drawing!r}")
    os.environ["VOXMIRA_ZOOM_DRAWING"] = drawing
    fixture = Fixture(fixture_path)
    try:
        return run_cases(CASES, build, (fixture_path, atspi), mode, label=f"{mode} {drawing}")
    finally:
        fixture.stop()


if __name__ == "__main__":
    sys.exit(main())
