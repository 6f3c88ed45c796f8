#!/usr/bin/env python3
"""Voxmira's demonstration for a machine without a display.

Run inside scripts/desktop-session (scripts/run does that when DISPLAY is not set):
    demo.py BUILD_DIR OUTPUT_DIR [--check]
Starts Voxmira, then a GTK dialog and a small Qt window with labelled buttons beside it, rests
the pointer on each of their controls in turn, and leaves in OUTPUT_DIR a WAV recording of
everything Voxmira spoke and a PNG of its magnified view for each control. With --check the
exit status is 1 when a control was not heard or a picture is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import time
import traceback
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from desktop_support import (PortableCopy, Recorder, accessible_app, client_geometry, find_accessible,  # noqa: E402
                             import_atspi, move_pointer, stop_process, wait_until)

Atspi = import_atspi()
# The bindings warn about an accessor that still works; the demonstration has an audience.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# Voxmira in the top left corner at 4x with the crosshair; the samples to its right and below.
SETTINGS = ("[Settings]\r\nLeft=0\r\nTop=0\r\nWidth=520\r\nHeight=300\r\nWindowState=Normal\r\n"
            "Magnification=2\r\nCrosshair=ON\r\nTTS=ON\r\nZoom=ON\r\n")
DIALOG_TEXT = "Voxmira reads aloud what is under the pointer."
WINDOW_AT = (760, 120)
REST = (1275, 1019)  # the bare desktop: nothing to read


def controls_of(pid, roles, timeout=20.0):
    """Names and centres of the labels and buttons of a program, in tree order."""
    def look():
        found = []

        def collect(obj):
            if obj.get_role() in roles and obj.get_name():
                r = obj.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
                if r.width > 0 and r.height > 0:
                    found.append((obj.get_role_name(), obj.get_name(), (r.x + r.width // 2, r.y + r.height // 2)))
            return False
        find_accessible(accessible_app(pid), collect)
        return found
    return wait_until(f"the controls of process {pid} on the accessibility bus", look, timeout=timeout)


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")[:30] or "control"


def main(build, out, check):
    started = time.monotonic()
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    tool = os.path.join(build, "demo", "voxmira_demo_tool")
    Atspi.set_timeout(3000, 3000)
    move_pointer(*REST)
    recorder = Recorder()
    program = PortableCopy(build, SETTINGS, prefix="voxmira-demo-", timeout=20.0)
    samples = []
    report, failures = [], []
    try:
        # Both start after Voxmira, which switched the accessibility bus on.
        samples.append(subprocess.Popen(["zenity", "--question", "--no-markup", "--title", "Sample dialog",
                                         "--text", DIALOG_TEXT], stderr=subprocess.DEVNULL))
        samples.append(subprocess.Popen([tool, "window", str(WINDOW_AT[0]), str(WINDOW_AT[1])]))
        roles = {Atspi.Role.LABEL, Atspi.Role.PUSH_BUTTON}
        targets = controls_of(samples[0].pid, roles) + controls_of(samples[1].pid, roles)
        time.sleep(1.0)
        view = client_geometry(program.wid)
        for n, (role, name, (x, y)) in enumerate(targets, 1):
            moved = time.monotonic()
            move_pointer(x, y)
            try:
                heard = wait_until("speech", lambda: recorder.loud_since(moved), timeout=6.0)[0]
                # The utterance is over once half a second passes without sound.
                wait_until("the end of the utterance",
                           lambda: not recorder.loud_since(time.monotonic() - 0.5), timeout=20.0)
                spoken = f"spoken after {(heard - moved) * 1000:.0f} ms"
            except AssertionError:
                spoken = "NOT heard"
                failures.append(f"nothing was heard for the {role} {name!r}")
            picture = os.path.join(out, f"zoom-{n:02d}-{slug(name)}.png")
            shot = subprocess.run([tool, "shot", *map(str, view), picture])
            if shot.returncode != 0 or not os.path.exists(picture):
                failures.append(f"no picture of the magnified view for {name!r}")
            report.append(f"  {n}. pointer on the {role} {name!r} at ({x}, {y}): {spoken}; view in {os.path.basename(picture)}")
            move_pointer(*REST)
            time.sleep(0.3)
    finally:
        for p in samples:
            stop_process(p)
        program.stop()
        recorder.stop()
        recorder.save_wav(os.path.join(out, "speech.wav"))

    took = time.monotonic() - started
    print("Voxmira demonstration in a virtual desktop (no display was available):")
    print("  Voxmira started with its magnifier at 4x; a GTK dialog and a sample window beside it.")
    print("\n".join(report))
    print(f"Recording of everything Voxmira spoke: {os.path.join(out, 'speech.wav')}")
    print(f"Magnified views: {os.path.join(out, 'zoom-*.png')}")
    print(f"Done in {took:.1f} s.")
    for f in failures:
        print("PROBLEM:", f)
    return 1 if check and failures else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--check"]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        sys.exit(main(os.path.abspath(args[0]), os.path.abspath(args[1]), "--check" in sys.argv[1:]))
    except Exception:
        traceback.print_exc()
        sys.exit(1)
