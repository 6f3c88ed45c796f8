#!/usr/bin/env python3
"""Real programs read control by control, run by bench/reading-sweep inside a virtual desktop:
    reading_sweep.py SWEEP_PROBE QT_FIXTURE PAGE
For each program (gtk3-widget-factory, gtk4-demo away from the screen's origin, a Qt window with its
dialog open, Firefox ESR and Chromium on the test page, LibreOffice Writer when installed) it walks
the accessibility tree, keeps the shown named controls whose centre the hit test confirms, rests
the pointer on each centre and asks the probe what the reading loop would speak and after how
long. Prints one row a program; exits 1 when a required program is missing.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from desktop_support import (accessible_app, client_geometry, import_atspi, move_pointer, run,  # noqa: E402
                             stop_process, wait_until)

Atspi = import_atspi()
ROLES = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON,
         Atspi.Role.LABEL, Atspi.Role.LINK, Atspi.Role.HEADING, Atspi.Role.PAGE_TAB, Atspi.Role.MENU,
         Atspi.Role.LIST_ITEM, Atspi.Role.ENTRY, Atspi.Role.PASSWORD_TEXT, Atspi.Role.COMBO_BOX,
         Atspi.Role.SPIN_BUTTON, Atspi.Role.STATIC, Atspi.Role.TABLE_CELL, Atspi.Role.TREE_ITEM,
         Atspi.Role.PANEL, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.MENU_ITEM,
         Atspi.Role.SLIDER}
MAX_CONTROLS = 60
SCREEN_W, SCREEN_H = 1280, 1024


class Probe:
    def __init__(self, exe):
        import json
        self.json = json
        self.proc = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert json.loads(self.proc.stdout.readline()).get("ready")

    def rest(self, x, y):
        move_pointer(x, y)
        self.proc.stdin.write(f"{x} {y}\n")
        self.proc.stdin.flush()
        return self.json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def clean(s):
    """What the reading loop makes of a display text (see CleanSpeechText)."""
    s = s.replace("\ufffc", "").replace("&", "and").replace("<", "smaller than").replace(">", "greater than")
    return s.strip("".join(chr(c) for c in range(0x21)))


def extents(obj, kind):
    comp = obj.get_component_iface()
    if comp is None:
        return None
    r = comp.get_extents(kind)
    return (r.x, r.y, r.width, r.height)


def shown(obj):
    states = obj.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) or states.contains(Atspi.StateType.VISIBLE)


def key(obj):
    # The library keeps one object per accessible, and the bindings one wrapper per object.
    return obj


def fits(acc, client):
    """Whether an accessible window is the X11 window of that client area: the same place, or
    for one that reports window coordinates the same size give or take its margins."""
    x, y, w, h = client
    s = extents(acc, Atspi.CoordType.SCREEN)
    r = extents(acc, Atspi.CoordType.WINDOW)
    if s is None:
        return False
    if s == r and (s[0], s[1]) != (x, y):
        return 0 <= w - r[2] <= 128 and 0 <= h - r[3] <= 128
    return (s[0], s[1]) == (x, y)


class Window:
    """One top-level accessible window and how to turn its positions into screen points."""

    def __init__(self, acc, wid):
        self.acc = acc
        cx, cy, cw, ch = client_geometry(wid)
        self.client = (cx, cy, cw, ch)
        s = extents(acc, Atspi.CoordType.SCREEN)
        w = extents(acc, Atspi.CoordType.WINDOW)
        self.relative = s == w and (s[0], s[1]) != (cx, cy)
        self.kind = Atspi.CoordType.WINDOW if self.relative else Atspi.CoordType.SCREEN
        self.origin = (cx + (cw - w[2]) // 2, cy + (ch - w[3]) // 2) if self.relative else (0, 0)

    def is_x11_window(self, wid):
        """Whether an X11 window is this accessible window: the same place, or for one that
        reports window coordinates the same size give or take its margins."""
        return fits(self.acc, client_geometry(wid))

    def to_screen(self, x, y):
        return x + self.origin[0], y + self.origin[1]

    def to_local(self, x, y):
        return x - self.origin[0], y - self.origin[1]

    def deepest(self, x, y):
        """The deepest object at a screen point, as the backend finds it."""
        lx, ly = self.to_local(x, y)
        obj = self.acc
        for _ in range(64):
            comp = obj.get_component_iface()
            child = comp.get_accessible_at_point(lx, ly, self.kind) if comp else None
            if child is None or key(child) == key(obj):
                child = None
                for i in range(min(obj.get_child_count(), 500)):
                    c = obj.get_child_at_index(i)
                    e = c and extents(c, self.kind)
                    if e and e[2] > 0 and e[3] > 0 and e[0] <= lx < e[0] + e[2] and e[1] <= ly < e[1] + e[3] and shown(c):
                        child = c
                        break
            if child is None:
                return obj
            obj = child
        return obj


def expected_reading(obj):
    name = (obj.get_name() or "").replace("\ufffc", "")
    role = obj.get_role()
    if role == Atspi.Role.PASSWORD_TEXT:
        return clean(name)
    text = obj.get_text_iface()
    states = obj.get_state_set()
    if text is not None and (role == Atspi.Role.ENTRY or (states.contains(Atspi.StateType.EDITABLE) and
                                                          states.contains(Atspi.StateType.SINGLE_LINE))):
        content = text.get_text(0, min(text.get_character_count(), 4096)).replace("\ufffc", "")
        if content.strip() and content != name:
            return clean(f"{name}, {content}" if name.strip() else content)
    return clean(name)


def controls(window):
    """Shown named controls whose centre the hit test confirms, with their screen centres."""
    found, seen = [], set()
    cx, cy, cw, ch = window.client

    def walk(obj, depth):
        if obj is None or depth > 40 or len(found) >= 4 * MAX_CONTROLS:
            return
        role = obj.get_role()
        name = obj.get_name() or ""
        if role in ROLES and clean(name) and shown(obj):
            e = extents(obj, window.kind)
            if e and e[2] > 0 and e[3] > 0:
                x, y = window.to_screen(e[0] + e[2] // 2, e[1] + e[3] // 2)
                if cx <= x < cx + cw and cy <= y < cy + ch and 0 <= x < SCREEN_W and 0 <= y < SCREEN_H and \
                        (x, y) not in seen:
                    hit = window.deepest(x, y)
                    chain, o = set(), hit
                    for _ in range(64):
                        if o is None:
                            break
                        chain.add(key(o))
                        o = o.get_parent()
                    if key(obj) in chain:
                        seen.add((x, y))
                        # What is read is the deepest object's: a labelled child reads its own text.
                        found.append((name, expected_reading(hit) or expected_reading(obj), x, y, window))
        for i in range(min(obj.get_child_count(), 500)):
            walk(obj.get_child_at_index(i), depth + 1)
    walk(window.acc, 0)
    if len(found) > MAX_CONTROLS:
        step = len(found) / MAX_CONTROLS
        found = [found[int(i * step)] for i in range(MAX_CONTROLS)]
    return found


def sweep(probe, name, command, env=None, title=None, move=None, prepare=None, settle=2.0):
    program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def window_id():
            args = ["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)]
            if title:
                args += ["--name", title]
            out = run(*args, check=False).split()
            return out[-1] if out else None
        wid = wait_until(f"{name}'s window", window_id, timeout=60, interval=0.3)
        if move:
            run("xdotool", "windowmove", wid, *map(str, move))
            time.sleep(0.5)
        x, y, w, h = client_geometry(wid)
        if prepare:
            prepare(probe, x, y, w, h)
        time.sleep(settle)
        app = wait_until(f"{name} on the accessibility bus", lambda: accessible_app(program.pid), timeout=30)
        rows = []
        for i in range(app.get_child_count()):
            acc = app.get_child_at_index(i)
            if acc is None or not shown(acc):
                continue
            # The X11 window that is this accessible window.
            wids = run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid), check=False).split()
            mine = [w for w in wids if fits(acc, client_geometry(w))]
            if mine:
                rows += controls(Window(acc, mine[0]))
        results = []
        for control, expected, cx, cy, window in rows:
            # Only where its window is the one on top: a control under another window is not shown.
            move_pointer(cx, cy)
            under = run("xdotool", "getmouselocation", "--shell").split("WINDOW=")[1].split()[0]
            if under not in ("", "0") and not window.is_x11_window(under):
                continue
            answer = probe.rest(cx, cy)
            results.append((control, expected, answer))
        return results
    finally:
        stop_process(program)


def summary(name, results):
    correct, other, nothing, repeats, delays, examples = 0, 0, 0, 0, [], []
    last = None
    for control, expected, answer in results:
        spoken = answer["spoken"]
        if spoken is not None:
            last = spoken
        if spoken == expected:
            correct += 1
            delays.append(answer["ms"])
        elif spoken is not None:
            other += 1
            examples.append(f"{control!r}: {spoken[:60]!r} for {expected[:60]!r}")
        else:
            nothing += 1
            if answer["current"] == expected and expected == last:
                repeats += 1
            else:
                examples.append(f"{control!r}: nothing (sees {answer['current'][:60]!r}) for {expected[:60]!r}")
    tried = len(results)
    counted = tried - repeats
    share = 100.0 * correct / counted if counted else 0.0
    med = statistics.median(delays) if delays else float("nan")
    p90 = statistics.quantiles(delays, n=10)[-1] if len(delays) >= 2 else med
    print(f"| {name} | {tried} | {correct} ({share:.0f} %) | {other} | {nothing} ({repeats} repeats) | "
          f"{med:.0f} | {p90:.0f} |", flush=True)
    return examples


def main():
    probe_exe, qt_fixture, page = sys.argv[1:4]
    page_url = "file://" + os.path.abspath(page)
    probe = Probe(probe_exe)
    missing = []
    profile = tempfile.mkdtemp(prefix="sweep-", dir=os.environ.get("VOXMIRA_SESSION_DIR"))
    qt_env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    qt_env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)

    def wake(probe, x, y, w, h):
        # A browser shows its page once the pointer rests on its window.
        probe.rest(x + w // 2, y + h // 2)
        time.sleep(3)

    programs = [
        ("gtk3-widget-factory", ["gtk3-widget-factory"], {}),
        ("gtk4-demo", ["gtk4-demo"], {"move": (310, 170)}),
        ("Qt window with its dialog", [qt_fixture, "dialog"], {"env": qt_env}),
        ("Firefox ESR", ["firefox-esr", "--new-instance", "--profile", os.path.join(profile, "firefox"),
                         "--width", "1000", "--height", "800", page_url],
         {"prepare": wake, "settle": 3.0}),
        ("Chromium", ["chromium", "--no-sandbox", f"--user-data-dir={os.path.join(profile, 'chromium')}",
                      "--no-first-run", "--disable-background-networking", "--disable-component-update",
                      "--disable-sync", "--disable-gpu", "--window-position=40,40", "--window-size=1000,800",
                      page_url], {"prepare": wake}),
    ]
    if shutil.which("soffice"):
        programs.append(("LibreOffice Writer", ["soffice", "--writer", "--norestore", "--nologo"], {"settle": 5.0}))
    else:
        print("LibreOffice Writer: not installed (optional)")
    os.makedirs(os.path.join(profile, "firefox"), exist_ok=True)
    print("| program | controls tried | read correctly | read as something else | nothing | median ms | p90 ms |")
    print("|---|---|---|---|---|---|---|", flush=True)
    notes = {}
    try:
        for name, command, options in programs:
            if not shutil.which(command[0]):
                missing.append(command[0])
                print(f"| {name} | not installed | | | | | |")
                continue
            try:
                notes[name] = summary(name, sweep(probe, name, command, **options))
            except Exception as e:  # one program's failure leaves the others' rows
                missing.append(f"{name} ({e})")
                print(f"| {name} | failed: {e} | | | | | |")
    finally:
        probe.close()
        shutil.rmtree(profile, ignore_errors=True)
    for name, examples in notes.items():
        for line in examples[:8]:
            print(f"  {name}: {line}")
    if missing:
        print("not swept:", ", ".join(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
