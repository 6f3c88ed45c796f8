#!/usr/bin/env python3
"""The real program in a virtual desktop: the interface language and the Options menu.

Run inside scripts/desktop-session (without a window manager: under the session's openbox,
clicks made with XTEST reach no application):
    options_test.py BUILD_DIR
Each case starts its own portable copy of the program (with its Languages folder) in a
temporary folder, works the menu with the keyboard as a user would, and reads the windows
through the accessibility bus.
"""
import os
import shlex
import shutil
import subprocess
import sys
import time

from desktop_support import (run_cases, TITLE, accessible_app, client_geometry, copy_program, file_bytes, import_atspi, run,
                             session_folder, stop_process, wait_until)

Atspi = import_atspi()

STORED = "[Settings]\r\nLeft=100\r\nTop=80\r\nHeight=360\r\nWidth=640\r\nWindowState=Normal\r\nSpeech Speed=5\r\n"


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except FileNotFoundError:
        return False


def windows_with_title():
    """(window, pid) of every visible main window of the program."""
    found = []
    for wid in run("xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$", check=False).split():
        pid = run("xdotool", "getwindowpid", wid, check=False).strip()
        if pid:
            found.append((wid, int(pid)))
    return found


class Program:
    """A portable copy of the program, started with the given locale variables."""

    def __init__(self, build_dir, folder_name="voxmira-copy", settings=None, locale=None):
        parent = session_folder("voxmira-options-")
        self.root = parent
        self.dir = os.path.join(parent, folder_name)
        os.makedirs(self.dir)
        self.exe = os.path.join(self.dir, "voxmira")
        copy_program(build_dir, self.dir, license=False)
        self.ini = os.path.join(self.dir, "settings.ini")
        if settings is not None:
            with open(self.ini, "wb") as f:
                f.write(settings.encode())
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"):
            env.pop(name, None)
        env.update(locale or {"LANG": "en_US.UTF-8"})
        # Qt shows its widgets to the accessibility bus only when asked at its start.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.log = open(os.path.join(parent, "voxmira.log"), "w")
        self.proc = subprocess.Popen([self.exe], env=env, cwd="/", stdout=self.log, stderr=subprocess.STDOUT)
        self.others = []  # copies this one started
        self.wid = wait_until("the main window", self._find_window)

    def _find_window(self):
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode}")
        return next((wid for wid, pid in windows_with_title() if pid == self.proc.pid), None)

    def settings_bytes(self):
        return file_bytes(self.ini)

    def open_options_item(self, downs):
        """Options menu by keyboard: Alt to the menu bar, Right to Options, Down opens it on its
        first item; then `downs` more steps and Return."""
        run("xdotool", "windowfocus", "--sync", self.wid, check=False)
        wait_until("the keyboard focus", lambda: run("xdotool", "getwindowfocus", check=False).strip() == self.wid,
                   timeout=5)
        for key in ["alt", "Right", "Down"] + ["Down"] * downs + ["Return"]:
            run("xdotool", "key", key)
            time.sleep(0.15)

    def stop(self):
        for pid in self.others:
            if alive(pid):
                os.kill(pid, 15)
        stop_process(self.proc)
        for pid in self.others:
            end = time.monotonic() + 5
            while alive(pid) and time.monotonic() < end:
                time.sleep(0.05)
            if alive(pid):
                os.kill(pid, 9)
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


# The Options menu, from its first item.
TEXT_TO_SPEECH, ZOOM, AUTO_RUN, START_MINIMIZED, RESET = range(5)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def confirmation_box(pid):
    """The open message box of the program: its title, text and button captions in order."""
    app = accessible_app(pid)
    if app is None:
        return None
    for node in descendants(app):
        if node.get_role() == Atspi.Role.ALERT:
            labels = [n.get_name() for n in descendants(node) if n.get_role() == Atspi.Role.LABEL]
            buttons = [n for n in descendants(node) if n.get_role() == Atspi.Role.PUSH_BUTTON]
            return {"title": node.get_name(), "labels": labels, "buttons": buttons}
    return None


def click(accessible):
    """A real mouse click in the middle of the control."""
    r = accessible.get_extents(Atspi.CoordType.SCREEN)
    run("xdotool", "mousemove", "--sync", str(r.x + r.width // 2), str(r.y + r.height // 2), "click", "1")


def ask_for_reset(p):
    p.open_options_item(RESET)
    box = wait_until("the confirmation box", lambda: confirmation_box(p.proc.pid))
    dialogs = run("xdotool", "search", "--onlyvisible", "--pid", str(p.proc.pid), "--name", f"^{box['title']}$",
                  check=False).split()
    assert dialogs, f"no window titled {box['title']!r}"
    return box


def german():
    return {"LANG": "de_DE.UTF-8"}


def case_german_confirmation_and_yes_restarts_with_defaults(build):
    p = Program(build, settings=STORED, locale=german())
    try:
        box = ask_for_reset(p)
        assert box["title"] == "Bestätigung", box
        assert box["labels"] == ["Anwendung neu starten?"], box
        assert [b.get_name() for b in box["buttons"]] == ["Ja", "Nein"], box

        click(box["buttons"][0])
        assert p.proc.wait(10) == 0, "the old copy did not end"
        new = wait_until("the new copy's window", lambda: [w for w in windows_with_title() if w[1] != p.proc.pid])
        wid, pid = new[0]
        p.others.append(pid)
        assert os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(p.exe), "another program started"
        time.sleep(1.0)
        assert alive(pid), "the new copy ended"
        assert p.settings_bytes() is None, "settings.ini is back"
        # Defaults: the window is centred, not where the stored placement had it.
        x, y, w, h = client_geometry(wid)
        assert (x, w) != (100, 640), (x, y, w, h)
        assert abs(x + w / 2 - 640) <= 10 and abs(y + h / 2 - 512) <= 30, (x, y, w, h)
    finally:
        p.stop()


def case_confirmation_no_changes_nothing(build):
    p = Program(build, settings=STORED, locale=german())
    try:
        box = ask_for_reset(p)
        click(box["buttons"][1])
        wait_until("the box to close", lambda: confirmation_box(p.proc.pid) is None)
        time.sleep(1.0)
        assert p.proc.poll() is None, "the program ended"
        assert p.settings_bytes() == STORED.encode(), p.settings_bytes()
        assert [pid for _, pid in windows_with_title()] == [p.proc.pid], windows_with_title()
    finally:
        p.stop()


def case_english_confirmation(build):
    p = Program(build, locale={"LANG": "C.UTF-8", "LANGUAGE": "de"})  # the C locale ignores LANGUAGE
    try:
        box = ask_for_reset(p)
        assert box["title"] == "Confirmation", box
        assert box["labels"] == ["Restart Application?"], box
        assert [b.get_name() for b in box["buttons"]] == ["Yes", "No"], box
        run("xdotool", "key", "Escape")
        wait_until("the box to close", lambda: confirmation_box(p.proc.pid) is None)
        assert p.proc.poll() is None
    finally:
        p.stop()


def desktop_exec_argv(value):
    """An Exec value split into its arguments by the Desktop Entry rules: the string-value
    escapes first, then quoted arguments with \\", \\`, \\$ and \\\\ inside."""
    unescaped, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            unescaped += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], "\\" + value[i + 1])
            i += 2
        else:
            unescaped += value[i]
            i += 1
    return [a.replace("%%", "%") for a in shlex.split(unescaped)]


def case_auto_run_on_then_off_with_blanks_in_the_path(build):
    p = Program(build, folder_name="My Apps/Vox Mira copy")
    entry = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "mirtane-voxmira.desktop")
    try:
        assert not os.path.exists(entry)
        p.open_options_item(AUTO_RUN)
        wait_until("the autostart entry", lambda: os.path.exists(entry))
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        assert lines[0] == "[Desktop Entry]", lines
        assert f"Name={TITLE}" in lines, lines
        exec_value = next(line[len("Exec="):] for line in lines if line.startswith("Exec="))
        assert desktop_exec_argv(exec_value) == [p.exe, "/auto"], exec_value
        # The command as the desktop would run it at logon really starts this executable.
        assert os.access(desktop_exec_argv(exec_value)[0], os.X_OK)

        p.open_options_item(AUTO_RUN)
        wait_until("the entry to go", lambda: not os.path.exists(entry))
        assert p.settings_bytes() is None, "the autostart entry is no setting"
    finally:
        p.stop()
        if os.path.exists(entry):
            os.remove(entry)


CASES = [case_german_confirmation_and_yes_restarts_with_defaults, case_confirmation_no_changes_nothing,
         case_english_confirmation, case_auto_run_on_then_off_with_blanks_in_the_path]


def main():
    return run_cases(CASES, sys.argv[1], label="options")

if __name__ == "__main__":
    sys.exit(main())
