#!/usr/bin/env python3
"""The real program reads a GTK dialog aloud: heard on the session's null sink.

Run inside scripts/desktop-session (no window manager):
    reading_sound_test.py BUILD_DIR QT_FIXTURE
A portable copy of the program starts first (the accessibility bus is still off), then the
dialog; the pointer rests on the bare desktop (silence), then moves onto the dialog's label
(sound within a few seconds), then onto the desktop again and back (the label is spoken again
only after another text was seen: here none, so silence). With speech switched off the pointer
moves onto the dialog's button; switched on again, nothing is spoken until the text under the
pointer changes. A label whose text changes under the resting pointer is read at each change.
Last, with the dialog and then a Qt window stopped under the pointer, the program's window must
keep answering.
"""
import os
import signal
import subprocess
import sys
import time
import traceback

from desktop_support import PortableCopy, Recorder, accessible_app, find_accessible, import_atspi, move_pointer, run, wait_until

Atspi = import_atspi()


def start_copy(build_dir):
    """The program with a small window in the top left corner of the screen."""
    placement = "[Settings]\r\nLeft=0\r\nTop=0\r\nWidth=400\r\nHeight=300\r\nWindowState=Normal\r\n"
    return PortableCopy(build_dir, placement, timeout=15.0)


def label_centre(pid, name, role=Atspi.Role.LABEL):
    def look():
        hit = find_accessible(accessible_app(pid), lambda o: o.get_role() == role and o.get_name() == name)
        if hit:
            r = hit.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
            return r.x + r.width // 2, r.y + r.height // 2
        return None
    return wait_until(f"{name!r} in the accessibility tree", look, timeout=15.0)


def own_window_name(pid):
    app = accessible_app(pid)
    if app is None or app.get_child_count() == 0:
        return None
    window = app.get_child_at_index(0)
    window.clear_cache()
    return window.get_name()


def wait_for_silence(recorder):
    wait_until("the utterance to end", lambda: not recorder.loud_since(time.monotonic() - 0.5), timeout=15)


def switch_speech(program):
    """The first item of the Options menu, by keyboard: Alt to the menu bar, Right to Options,
    Down opens it on "Text to Speech", Return. The pointer stays where it is."""
    run("xdotool", "windowfocus", "--sync", program.wid, check=False)
    wait_until("the keyboard focus", lambda: run("xdotool", "getwindowfocus", check=False).strip() == program.wid,
               timeout=5)
    for key in ("alt", "Right", "Down", "Return"):
        run("xdotool", "key", key)
        time.sleep(0.15)


def case_speech_off_then_on(program, recorder, label, button, failures):
    switch_speech(program)
    wait_until("speech switched off", lambda: (program.settings() or {}).get("TTS") == "OFF", timeout=5)
    off = time.monotonic()
    move_pointer(*button)
    time.sleep(1.5)
    if recorder.loud_since(off):
        failures.append("sound with speech switched off")
    switch_speech(program)
    wait_until("speech switched on", lambda: (program.settings() or {}).get("TTS") == "ON", timeout=5)
    on = time.monotonic()
    time.sleep(1.5)
    if recorder.loud_since(on):
        failures.append("the text already under the pointer was spoken when speech was switched on")
    changed = time.monotonic()
    move_pointer(*label)
    wait_until("speech after the text under the pointer changed", lambda: recorder.loud_since(changed), timeout=10)
    wait_for_silence(recorder)


def case_text_changes_under_resting_pointer(recorder, failures):
    progress = subprocess.Popen(["zenity", "--progress", "--no-cancel", "--text", "Count one"],
                                stdin=subprocess.PIPE, text=True)
    try:
        move_pointer(*label_centre(progress.pid, "Count one"))
        start = time.monotonic()
        wait_until("the first text spoken", lambda: recorder.loud_since(start), timeout=10)
        for text in ("Count two", "Count six"):
            wait_for_silence(recorder)
            changed = time.monotonic()
            progress.stdin.write(f"#{text}\n")
            progress.stdin.flush()
            wait_until(f"{text!r} spoken after it replaced the text under the resting pointer",
                       lambda: recorder.loud_since(changed), timeout=10)
        wait_for_silence(recorder)
        rest = time.monotonic()
        time.sleep(1.5)
        if recorder.loud_since(rest):
            failures.append("an unchanged text under the resting pointer was spoken again")
    finally:
        progress.kill()
        progress.wait()


def case_window_answers_with_stopped_program(program, pid, point, what, failures):
    """The program stopped under the pointer: the Voxmira window keeps answering. Its own
    accessibility tree is served by its window's thread, so a call to it times how long that
    thread is held (a generous bound: the fault is a 15-second stall)."""
    os.kill(pid, signal.SIGSTOP)
    try:
        move_pointer(1275, 1019)
        time.sleep(0.3)
        move_pointer(*point)
        worst = 0.0
        for _ in range(10):
            time.sleep(0.2)
            start = time.monotonic()
            if not own_window_name(program.proc.pid):
                failures.append(f"the program's window did not answer with {what} stopped")
                break
            worst = max(worst, time.monotonic() - start)
        print(f"longest answer of the window with {what} stopped under the pointer: {worst * 1000:.0f} ms")
        if worst > 1.0:
            failures.append(f"the window was held for {worst * 1000:.0f} ms with {what} stopped")
    finally:
        os.kill(pid, signal.SIGCONT)


def main(build, qt_fixture):
    failures = []
    Atspi.set_timeout(3000, 3000)  # a held window fails the bound below instead of waiting 15 s
    move_pointer(1275, 1019)
    recorder = Recorder()
    program = start_copy(build)
    dialog = None
    try:
        dialog = subprocess.Popen(["zenity", "--info", "--no-markup", "--text", "Tom & Jerry"])
        x, y = label_centre(dialog.pid, "Tom & Jerry")
        time.sleep(1.0)
        quiet = time.monotonic()
        time.sleep(1.0)
        if recorder.loud_since(quiet):
            failures.append("sound while the pointer rested on the bare desktop")

        moved = time.monotonic()
        move_pointer(x, y)
        heard = wait_until("speech after the pointer came to rest on the label",
                           lambda: recorder.loud_since(moved), timeout=10)
        print(f"rest to first sound: {(heard[0] - moved) * 1000:.0f} ms")
        # Let the utterance end, then A, nothing, A: the label is not spoken again.
        wait_for_silence(recorder)
        again = time.monotonic()
        move_pointer(1275, 1019)
        time.sleep(0.5)
        move_pointer(x, y)
        time.sleep(1.5)
        if recorder.loud_since(again):
            failures.append("the label was spoken again after an area without text")

        button = label_centre(dialog.pid, "OK", Atspi.Role.PUSH_BUTTON)
        case_speech_off_then_on(program, recorder, (x, y), button, failures)
        case_text_changes_under_resting_pointer(recorder, failures)

        case_window_answers_with_stopped_program(program, dialog.pid, (x, y), "a GTK dialog", failures)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        qt = subprocess.Popen([qt_fixture], env=env)
        try:
            qt_label = label_centre(qt.pid, "Plain label")
            case_window_answers_with_stopped_program(program, qt.pid, qt_label, "a Qt window", failures)
        finally:
            qt.kill()
            qt.wait()
    finally:
        if dialog:
            dialog.kill()
            dialog.wait()
        program.stop()
        recorder.stop()
    for f in failures:
        print("FAIL:", f)
    print("reading sound test:", "FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except Exception:
        traceback.print_exc()
        sys.exit(1)
