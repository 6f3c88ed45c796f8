#!/usr/bin/env python3
"""The text under the pointer in foreign programs, read through the real backend.

Run inside scripts/desktop-session, whose accessibility bus starts switched off:
    reading_test.py READING_PROBE QT_FIXTURE
The probe switches accessibility on as the program does, then a GTK dialog is started and its
controls are located through the accessibility bus and read at their centres; then a small Qt
window, started after the switch, gtk3-widget-factory's buttons and an xterm, which shows no
accessibility tree and is read by its window title (also once the title changes, and when another
window comes up over the resting pointer).
"""
import json
import os
import signal
import subprocess
import sys
import traceback

from desktop_support import accessible_app, client_geometry, find_accessible, import_atspi, run, wait_until

Atspi = import_atspi()


class Probe:
    def __init__(self, exe):
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        hello = json.loads(self.proc.stdout.readline())
        assert hello.get("ready"), hello
        self.enabled = hello["enabled"]

    def read(self, x, y):
        self.proc.stdin.write(f"{x} {y}\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def is_enabled():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                          "--method", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status", "IsEnabled"],
                         capture_output=True, text=True).stdout
    return "true" in out


def centre(obj):
    r = obj.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    return r.x + r.width // 2, r.y + r.height // 2


def control(pid, role, name):
    def look():
        return find_accessible(accessible_app(pid), lambda o: o.get_role() == role and o.get_name() == name)
    return wait_until(f"{name!r} in the accessibility tree", look, timeout=15.0, interval=0.1)


def showing_buttons(pid):
    """Named push buttons of a program that are showing on the screen, with their centres."""
    def look():
        app = accessible_app(pid)
        if app is None:
            return None
        found = []

        def collect(obj):
            states = obj.get_state_set()
            if obj.get_role() == Atspi.Role.PUSH_BUTTON and obj.get_name() and \
                    states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE):
                x, y = centre(obj)
                if 0 < x < 1280 and 0 < y < 1024:
                    found.append((obj.get_name(), x, y))
            return False
        find_accessible(app, collect)
        return found
    return wait_until("the widget factory's buttons", look, timeout=20.0, interval=0.2)


def case_widget_factory_and_xterm(probe, check):
    factory = subprocess.Popen(["gtk3-widget-factory"], stderr=subprocess.DEVNULL)
    try:
        buttons = showing_buttons(factory.pid)
        # A few of its buttons, read where they are shown: each gives its own name.
        print("widget factory buttons:", ", ".join(repr(b[0]) for b in buttons[:4]))
        for name, x, y in buttons[:4]:
            check(f"widget factory button {name!r}", probe.read(x, y)["text"], name.replace("&", "&&"))
    finally:
        factory.kill()
        factory.wait()
    term = subprocess.Popen(["xterm", "-geometry", "40x10+600+400", "-T", "Shell & Co", "-e", "sleep", "120"])
    try:
        wait_until("the xterm window", lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Shell & Co$",
                                                   check=False).strip(), timeout=15)
        x, y, w, h = client_geometry(run("xdotool", "search", "--onlyvisible", "--name", "^Shell & Co$").split()[0])
        check("xterm title", probe.read(x + w // 2, y + h // 2)["text"], "Shell && Co")
        # A new title under the resting pointer is read: nothing else about the window changed.
        wid = run("xdotool", "search", "--onlyvisible", "--name", "^Shell & Co$").split()[0]
        run("xprop", "-id", wid, "-f", "_NET_WM_NAME", "8u", "-set", "_NET_WM_NAME", "Renamed & Co")
        check("xterm title changed", probe.read(x + w // 2, y + h // 2)["text"], "Renamed && Co")
        # So is a window that comes up over it.
        above = subprocess.Popen(["xterm", "-geometry", "40x10+600+400", "-T", "Above & Co", "-e", "sleep", "120"])
        try:
            wait_until("the second xterm", lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Above & Co$",
                                                       check=False).strip(), timeout=15)
            check("window mapped over the pointer", probe.read(x + w // 2, y + h // 2)["text"], "Above && Co")
        finally:
            above.kill()
            above.wait()
        check("the window below again", probe.read(x + w // 2, y + h // 2)["text"], "Renamed && Co")
    finally:
        term.kill()
        term.wait()


def main():
    probe = Probe(sys.argv[1])
    failures = []

    def check(what, got, expected):
        if got != expected:
            failures.append(f"{what}: got {got!r}, expected {expected!r}")

    check("accessibility switched on by the program", probe.enabled and is_enabled(), True)
    dialog = subprocess.Popen(["zenity", "--info", "--no-markup", "--title", "Dialog & Co", "--text", "Tom & Jerry"])
    try:
        button = control(dialog.pid, Atspi.Role.PUSH_BUTTON, "OK")
        label = control(dialog.pid, Atspi.Role.LABEL, "Tom & Jerry")
        bx, by = centre(button)
        lx, ly = centre(label)
        # Display text comes with every "&" doubled, so that the cleaning speaks "and".
        check("button", probe.read(bx, by)["text"], "OK")
        check("label", probe.read(lx, ly)["text"], "Tom && Jerry")
        check("button again", probe.read(bx, by)["text"], "OK")
        check("bare desktop", probe.read(1275, 1019)["found"], False)

        # Started after the switch, the Qt program shows its tree; Qt hands over the button's
        # caption "Save && Exit" as the display text "Save & Exit".
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        qt = subprocess.Popen([sys.argv[2]], env=env)
        try:
            qbutton = centre(control(qt.pid, Atspi.Role.PUSH_BUTTON, "Save & Exit"))
            qlabel = centre(control(qt.pid, Atspi.Role.LABEL, "Plain label"))
            check("Qt button", probe.read(*qbutton)["text"], "Save && Exit")
            check("Qt label", probe.read(*qlabel)["text"], "Plain label")
        finally:
            qt.kill()
            qt.wait()

        os.kill(dialog.pid, signal.SIGSTOP)
        try:
            for x, y in ((lx, ly), (bx, by)):
                answer = probe.read(x, y)
                # A stopped program must not hold the caller: the library would wait 15 s.
                if answer["max_ms"] > 1000:
                    failures.append(f"a stopped program held a call for {answer['max_ms']:.0f} ms")
        finally:
            os.kill(dialog.pid, signal.SIGCONT)
    finally:
        dialog.kill()
        dialog.wait()
    try:
        case_widget_factory_and_xterm(probe, check)
    finally:
        probe.close()
    for f in failures:
        print("FAIL:", f)
    print("reading test:", "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:
        traceback.print_exc()
        sys.exit(1)
