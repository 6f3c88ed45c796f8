#!/usr/bin/env python3
"""The real program reads a GTK dialog aloud: heard on the session's null sink.

Run inside scripts/desktop-session (no window manager):
    reading_sound_test.py BUILD_DIR
A portable copy of the program starts first (the accessibility bus is still off), then the
dialog; the pointer rests on the bare desktop (silence), then moves onto the dialog's label
(sound within a few seconds), then onto the desktop again and back (the label is spoken again
only after another text was seen: here none, so silence). Last, with the dialog stopped under
the pointer, the program's window must keep answering.
"""
import os
import signal
import struct
import subprocess
import sys
import threading
import time
import traceback

from desktop_support import PortableCopy, find_accessible, import_atspi, wait_until

Atspi = import_atspi()

RATE = 16000
LOUD = 1000  # peak of a 50 ms block that counts as sound (16-bit samples)


class Recorder:
    """parec on the null sink's monitor; blocks of 50 ms with the time they arrived."""

    def __init__(self):
        self.proc = subprocess.Popen(["parec", "-d", "nullsink.monitor", "--raw", "--format=s16le",
                                      f"--rate={RATE}", "--channels=1", "--latency-msec=20"],
                                     stdout=subprocess.PIPE)
        self.blocks = []  # (arrival time, peak)
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        # An idle null sink delivers nothing for about 2 s: wait until the stream flows.
        wait_until("the recording to flow", lambda: len(self.blocks) > 10, timeout=20)

    def _read(self):
        size = RATE // 20 * 2
        while True:
            data = self.proc.stdout.read(size)
            if not data:
                return
            samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
            peak = max((abs(s) for s in samples), default=0)
            with self.lock:
                self.blocks.append((time.monotonic(), peak))

    def loud_since(self, t):
        with self.lock:
            return [when for when, peak in self.blocks if when >= t and peak >= LOUD]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def start_copy(build_dir):
    """The program with a small window in the top left corner of the screen."""
    placement = "[Settings]\r\nLeft=0\r\nTop=0\r\nWidth=400\r\nHeight=300\r\nWindowState=Normal\r\n"
    return PortableCopy(build_dir, placement, timeout=15.0)


def label_centre(pid, name):
    def look():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                hit = find_accessible(app, lambda o: o.get_role() == Atspi.Role.LABEL and o.get_name() == name)
                if hit:
                    r = hit.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
                    return r.x + r.width // 2, r.y + r.height // 2
        return None
    return wait_until(f"{name!r} in the accessibility tree", look, timeout=15.0)


def own_window_name(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
            window = app.get_child_at_index(0)
            window.clear_cache()
            return window.get_name()
    return None


def move(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


def main(build):
    failures = []
    Atspi.set_timeout(3000, 3000)  # a held window fails the bound below instead of waiting 15 s
    move(1275, 1019)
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
        move(x, y)
        heard = wait_until("speech after the pointer came to rest on the label",
                           lambda: recorder.loud_since(moved), timeout=10)
        print(f"rest to first sound: {(heard[0] - moved) * 1000:.0f} ms")
        # Let the utterance end, then A, nothing, A: the label is not spoken again.
        wait_until("the utterance to end",
                   lambda: not recorder.loud_since(time.monotonic() - 0.5), timeout=15)
        again = time.monotonic()
        move(1275, 1019)
        time.sleep(0.5)
        move(x, y)
        time.sleep(1.5)
        if recorder.loud_since(again):
            failures.append("the label was spoken again after an area without text")

        # The dialog stopped under the pointer: the program's window keeps answering. Its own
        # accessibility tree is served by its window's thread, so a call to it times how long
        # that thread is held (a generous bound: the fault is a 15-second stall).
        os.kill(dialog.pid, signal.SIGSTOP)
        try:
            move(1275, 1019)
            time.sleep(0.3)
            move(x, y)
            worst = 0.0
            for _ in range(10):
                time.sleep(0.2)
                start = time.monotonic()
                if not own_window_name(program.proc.pid):
                    failures.append("the program's window did not answer")
                    break
                worst = max(worst, time.monotonic() - start)
            print(f"longest answer of the window with a stopped program under the pointer: {worst * 1000:.0f} ms")
            if worst > 1.0:
                failures.append(f"the window was held for {worst * 1000:.0f} ms")
        finally:
            os.kill(dialog.pid, signal.SIGCONT)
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
        sys.exit(main(sys.argv[1]))
    except Exception:
        traceback.print_exc()
        sys.exit(1)
