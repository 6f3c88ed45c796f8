#!/usr/bin/env python3
"""The real program in a virtual desktop: its window, and what a change of size writes.

Run inside scripts/desktop-session (with --wm for the "wm" mode):
    window_test.py BUILD_DIR plain|wm
Each case starts its own portable copy of the program in a temporary folder, so that
"settings.ini" lands beside that copy.
"""
import sys
import time

from desktop_support import run_cases, TITLE, PortableCopy, run, wait_until

# Other scripts start the program through this name.
Program = PortableCopy


def placement_of(values):
    return tuple(int(values[k]) for k in ("Left", "Top", "Width", "Height"))


def framed(p, mode):
    """In the wm mode, waits until the window manager has framed the window and the frame has
    stopped moving. A resize sent earlier races the frame's own move: the program would see the
    new size before the new position and store the position from before the frame."""
    if mode != "wm":
        return
    wait_until("the frame's extents", lambda: "=" in run("xprop", "-id", p.wid, "_NET_FRAME_EXTENTS", check=False))
    last = None
    end = time.monotonic() + 10
    while time.monotonic() < end:
        time.sleep(0.3)
        now = p.outer_geometry()
        if now == last:
            return
        last = now
    raise AssertionError("the frame kept moving")


def case_title_and_fresh_start_writes_nothing(build, mode):
    p = Program(build)
    try:
        name = run("xprop", "-id", p.wid, "_NET_WM_NAME")
        assert name.strip().endswith(f'"{TITLE}"'), name
        time.sleep(1.0)
        assert p.settings_bytes() is None, "a start with default settings wrote the settings file"
    finally:
        p.stop()


def case_resize_writes_placement(build, mode):
    p = Program(build)
    try:
        framed(p, mode)
        run("xdotool", "windowsize", p.wid, "600", "300")
        values = wait_until("the new placement in settings.ini",
                            lambda: (v := p.settings()) and v.get("WindowState") == "Normal"
                            and placement_of(v) == p.outer_geometry() and v)
        _, _, width, height = placement_of(values)
        assert width >= 600 and height >= 300, values
        assert list(values) == ["Left", "Top", "Height", "Width", "WindowState"], values
    finally:
        p.stop()


def case_restart_restores_placement_without_drift(build, mode):
    stored = "[Settings]\r\nLeft=100\r\nTop=80\r\nHeight=360\r\nWidth=640\r\nWindowState=Normal\r\n"
    p = Program(build, stored)
    try:
        wait_until("the stored placement", lambda: p.outer_geometry() == (100, 80, 640, 360), timeout=5)
        time.sleep(0.7)
        assert p.outer_geometry() == (100, 80, 640, 360), p.outer_geometry()
        assert p.settings_bytes() == stored.encode(), p.settings_bytes()
    finally:
        p.stop()


def case_maximize_minimize_and_close(build, mode):
    p = Program(build)
    try:
        framed(p, mode)
        run("xdotool", "windowsize", p.wid, "560", "280")
        normal = wait_until("the normal placement", lambda: (v := p.settings()) and v.get("WindowState") == "Normal"
                            and placement_of(v) == p.outer_geometry() and v)
        run("wmctrl", "-i", "-r", p.wid, "-b", "add,maximized_vert,maximized_horz")
        maximized = wait_until("WindowState=Maximized",
                               lambda: (v := p.settings()) and v.get("WindowState") == "Maximized" and v)
        assert placement_of(maximized) == placement_of(normal), (normal, maximized)
        run("wmctrl", "-i", "-r", p.wid, "-b", "remove,maximized_vert,maximized_horz")
        wait_until("WindowState=Normal again", lambda: (v := p.settings()) and v.get("WindowState") == "Normal")
        before = p.settings_bytes()
        run("xdotool", "windowminimize", p.wid)
        wait_until("the minimized state",
                   lambda: "_NET_WM_STATE_HIDDEN" in run("xprop", "-id", p.wid, "_NET_WM_STATE", check=False))
        time.sleep(0.5)
        assert p.settings_bytes() == before, "minimizing wrote settings"
        run("wmctrl", "-i", "-c", p.wid)
        assert p.proc.wait(10) == 0
        assert p.settings_bytes() == before, "closing wrote settings"
    finally:
        p.stop()


def case_minimum_track_size(build, mode):
    p = Program(build)
    try:
        run("xdotool", "windowsize", p.wid, "40", "40")
        time.sleep(0.5)
        _, _, w, h = p.outer_geometry()
        assert w >= 158 and h >= 177, (w, h)
    finally:
        p.stop()


CASES = {
    "plain": [case_title_and_fresh_start_writes_nothing, case_resize_writes_placement,
              case_restart_restores_placement_without_drift],
    "wm": [case_title_and_fresh_start_writes_nothing, case_resize_writes_placement,
           case_restart_restores_placement_without_drift, case_maximize_minimize_and_close,
           case_minimum_track_size],
}


def main():
    build, mode = sys.argv[1], sys.argv[2]
    return run_cases(CASES[mode], build, mode, label=mode)

if __name__ == "__main__":
    sys.exit(main())
