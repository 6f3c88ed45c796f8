#!/usr/bin/env python3
"""Real programs read through the real backend, each started after it.

Run inside scripts/desktop-session:
    reading_programs_test.py READING_PROBE QT_FIXTURE GTK_FIXTURE PAGE MODE
MODE "plain" reads gtk4-demo away from the screen's origin, a dialog over its own program's main
window (Qt and GTK), a VTE terminal's lines, a GTK text view's paragraphs and a web page in
Chromium started without any accessibility flag; "wm" (under a window manager) reads gtk4-demo
and the dialogs.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from desktop_support import (accessible_app, client_geometry, find_accessible, import_atspi, run, run_cases,
                             session_folder, stop_process, wait_until)
from reading_test import Probe, centre, control

Atspi = import_atspi()


class Checks:
    """The readings of one case: every control is tried, and the case fails at the end with all
    the wrong ones."""

    def __init__(self, setup):
        self.probe = setup.probe
        self.failures = []

    def verdict(self):
        if self.failures:
            raise AssertionError("\n".join(self.failures))

    def reads(self, what, x, y, expected, timeout=6.0):
        """The probe reads `expected` at (x, y) within the time: a program may still be building
        its tree. Texts are compared without blanks at the ends, as the cleaning trims them."""
        end = time.monotonic() + timeout
        while True:
            answer = self.probe.read(x, y)
            got = answer["text"].strip() if answer["found"] else None
            if got == expected:
                print(f"  {what}: {got!r}")
                return True
            if time.monotonic() > end:
                self.failures.append(f"{what} at {x},{y}: got {got!r}, expected {expected!r}")
                return False


def visible_window(pid, timeout=20.0):
    return wait_until(f"a window of {pid}", lambda: (run("xdotool", "search", "--onlyvisible", "--pid", str(pid),
                                                          check=False).split() or [None])[0], timeout=timeout)


def window_extents(obj):
    r = obj.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
    return r.x, r.y, r.width, r.height


def case_gtk4_demo(setup):
    checks = Checks(setup)
    demo = subprocess.Popen(["gtk4-demo"], stderr=subprocess.DEVNULL)
    try:
        wid = visible_window(demo.pid)
        # Away from the origin, where window and screen positions differ.
        run("xdotool", "windowmove", wid, "310", "170")
        wait_until("gtk4-demo moved", lambda: client_geometry(wid)[0] > 200, timeout=10)
        time.sleep(0.3)
        cx, cy, cw, ch = client_geometry(wid)
        frame = wait_until("gtk4-demo's window", lambda: find_accessible(
            accessible_app(demo.pid), lambda o: o.get_role() == Atspi.Role.FRAME), timeout=15)
        fx, fy, fw, fh = window_extents(frame)
        # GTK 4 draws its own frame: its window sits inside the X11 window by a margin.
        ox, oy = cx + (cw - fw) // 2, cy + (ch - fh) // 2
        names = ["GTK Demo", "Application Class", "Assistant", "Benchmark", "Fishbowl", "Info", "Source"]
        found = {}

        def collect(o):
            name = o.get_name()
            if name in names and name not in found and o.get_role() in (Atspi.Role.PANEL, Atspi.Role.LABEL):
                x, y, w, h = window_extents(o)
                if w > 0 and h > 0:
                    found[name] = (ox + x + w // 2, oy + y + h // 2)
            return False
        find_accessible(frame, collect)
        if len(found) < len(names):
            checks.failures.append(f"gtk4-demo: controls not found: {sorted(set(names) - set(found))}")
        print(f"gtk4-demo at {cx},{cy}, its window inside at {ox},{oy}")
        for name, (x, y) in found.items():
            checks.reads(f"gtk4-demo {name!r}", x, y, name)
    finally:
        stop_process(demo)
    checks.verdict()


def case_dialogs(setup):
    checks = Checks(setup)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    for kind, command in (("Qt", [setup.qt_fixture, "dialog"]), ("GTK", [sys.executable, setup.gtk_fixture, "dialog"])):
        program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
        try:
            question = centre(control(program.pid, Atspi.Role.LABEL, "Dialog question"))
            answer = centre(control(program.pid, Atspi.Role.PUSH_BUTTON, "Dialog answer"))
            status = centre(control(program.pid, Atspi.Role.LABEL, "Main window status"))
            big = control(program.pid, Atspi.Role.PUSH_BUTTON, "Main window button")
            r = big.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
            dialog_wid = visible_window_named(program.pid, f"{kind} dialog")
            dx, dy, dw, dh = client_geometry(dialog_wid)
            # The dialog lies over the main window's button: a point of both.
            if not (r.x < dx + dw // 2 < r.x + r.width and r.y < dy + dh // 2 < r.y + r.height):
                checks.failures.append(f"{kind}: the dialog does not lie over the main window's button")
            checks.reads(f"{kind} dialog label", *question, "Dialog question")
            checks.reads(f"{kind} dialog button", *answer, "Dialog answer")
            checks.reads(f"{kind} main window outside the dialog", *status, "Main window status")
            checks.reads(f"{kind} main window button outside the dialog", r.x + r.width // 2, r.y + 20,
                         "Main window button")
        finally:
            stop_process(program)
    checks.verdict()


def visible_window_named(pid, title):
    return wait_until(f"the window {title!r}", lambda: (run(
        "xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$", check=False).split()
        or [None])[0], timeout=15)


def text_point(obj, offset):
    """The centre of a character of a text object on the screen."""
    r = obj.get_text_iface().get_character_extents(offset, Atspi.CoordType.SCREEN)
    return r.x + max(r.width, 1) // 2, r.y + max(r.height, 1) // 2


def case_terminal(setup):
    checks = Checks(setup)
    lines = ["alpha line of the terminal", "beta line of the terminal", "gamma line of the terminal"]
    script = "printf '%s\\n' " + " ".join(f"'{line}'" for line in lines) + "; sleep 120"
    term = subprocess.Popen(["xfce4-terminal", "--disable-server", "--geometry", "70x12+300+200", "--hide-menubar",
                             "--hide-toolbar", "-x", "sh", "-c", script], stderr=subprocess.DEVNULL)
    try:
        terminal = wait_until("the terminal's text", lambda: find_accessible(
            accessible_app(term.pid), lambda o: o.get_role() == Atspi.Role.TERMINAL and
            "gamma line" in o.get_text_iface().get_text(0, -1)), timeout=20, interval=0.2)
        text = terminal.get_text_iface().get_text(0, -1)
        for line in (lines[1], lines[2], lines[0]):
            checks.reads(f"terminal line {line!r}", *text_point(terminal, text.index(line) + 3), line)
    finally:
        stop_process(term)
    checks.verdict()


def case_text_view(setup):
    checks = Checks(setup)
    program = subprocess.Popen([sys.executable, setup.gtk_fixture, "text"], stdout=subprocess.PIPE, text=True)
    try:
        assert program.stdout.readline().strip() == "ready"
        view = wait_until("the text view", lambda: find_accessible(
            accessible_app(program.pid), lambda o: o.get_role() == Atspi.Role.TEXT), timeout=15)
        text = view.get_text_iface().get_text(0, -1)
        paragraphs = text.split("\n")
        first = text_point(view, 5)
        third = text_point(view, text.index(paragraphs[2]) + 5)
        checks.reads("text view, first paragraph", *first, paragraphs[0])
        checks.reads("text view, third paragraph", *third, paragraphs[2])
    finally:
        stop_process(program)
    checks.verdict()


def case_chromium(setup):
    checks = Checks(setup)
    profile = tempfile.mkdtemp(prefix="chromium-", dir=session_folder("reading-"))
    # Only what a headless session as root needs: no accessibility flag.
    browser = subprocess.Popen(["chromium", "--no-sandbox", f"--user-data-dir={profile}", "--no-first-run",
                                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                "--disable-gpu", "--window-position=40,40", "--window-size=1000,800",
                                "file://" + os.path.abspath(setup.page)], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wid = visible_window_named(browser.pid, "Reading page - Chromium")
        x, y, w, h = client_geometry(wid)
        app = wait_until("Chromium on the accessibility bus", lambda: accessible_app(browser.pid), timeout=20)
        heading = lambda: find_accessible(accessible_app(browser.pid), lambda o: o.get_role() == Atspi.Role.HEADING)
        if heading() is not None:
            checks.failures.append("Chromium showed its page before anything asked for it: the case proves nothing")
        # Pointing at the window is what makes the page appear.
        checks.probe.read(x + w // 2, y + h // 2)
        wait_until("the page in Chromium's tree", heading, timeout=20, interval=0.3)
        app = accessible_app(browser.pid)
        expected = [
            (Atspi.Role.HEADING, "Opening hours", "Opening hours"),
            (Atspi.Role.PARAGRAPH, None, "The library opens at nine"),
            (Atspi.Role.LINK, "More about the library", "More about the library"),
            (Atspi.Role.PUSH_BUTTON, "Send the form", "Send the form"),
            (Atspi.Role.ENTRY, "Email address", "Email address, ann@example.org"),
            (Atspi.Role.PASSWORD_TEXT, "Password", "Password"),
        ]
        for role, name, reading in expected:
            obj = find_accessible(app, lambda o: o.get_role() == role and (name is None or o.get_name() == name))
            if obj is None:
                checks.failures.append(f"Chromium: no {role.value_nick} {name!r} in the tree")
                continue
            checks.reads(f"Chromium {role.value_nick}", *centre(obj), reading)
    finally:
        stop_process(browser)
        shutil.rmtree(profile, ignore_errors=True)
    checks.verdict()


class Setup:
    def __init__(self, probe, qt_fixture, gtk_fixture, page):
        self.probe = probe
        self.qt_fixture = qt_fixture
        self.gtk_fixture = gtk_fixture
        self.page = page


def main():
    probe_exe, qt_fixture, gtk_fixture, page, mode = sys.argv[1:6]
    probe = Probe(probe_exe)
    cases = [case_gtk4_demo, case_dialogs]
    if mode == "plain":
        cases += [case_terminal, case_text_view, case_chromium]
    try:
        return run_cases(cases, Setup(probe, qt_fixture, gtk_fixture, page), label=mode)
    finally:
        probe.close()


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:
        traceback.print_exc()
        sys.exit(1)
