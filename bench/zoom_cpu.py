#!/usr/bin/env python3
"""CPU time per frame of the program while it magnifies, next to xzoom, in the same session.

Run inside scripts/desktop-session:
    zoom_cpu.py BUILD_DIR ZOOM_FIXTURE [SECONDS]
First the program with the magnifier off (what its other timers cost), then for 2x, 4x and 8x:
the program with its view at 511 x 180 and the pointer resting over a
patterned window, and `xzoom -mag M -delay 25 -source +X+Y -geometry 511x180+600+20` with its
source area centred on the same pointer, both running, each measured for SECONDS in all (default
20) once start-up work is over (start-up work such as the speech service's voice list is not
counted). The two take turns in ROUNDS rounds: the one not measured is stopped (SIGSTOP), the
other continued and given a second before its share of the time is measured. A machine whose
speed drifts by tens of per cent from one minute to the next (a shared virtual machine) then
weighs on both alike; each column gives the median of the rounds, and the ratio with the server
its median and its range over the rounds.
Then the same again with a square under the pointer that changes every 20 ms, so that every frame
has to be copied and drawn anew (a still screen lets the program skip most of that work).
CPU time is the process's user and system time from /proc/PID/stat (clock ticks, all threads),
and "exact" the time its threads spent on a CPU from /proc/PID/task/*/schedstat (nanoseconds;
the clock-tick figures of programs that wake briefly and often can be off either way).
Beside each program's figures, the X server's (Xvfb's) CPU over the same window, measured the
same two ways ("+X"): work the program hands to the server counts too. The ratio compares the
program and the server together, exact figures.
On the changing screen the frames are the ones each program really showed, counted from the X
server's damage reports (bench_frame_counter): xzoom sleeps its delay after each frame, so it
makes fewer than 40 a second, and dividing by the nominal rate would favour it; "fps" gives the
counted rate. Over the still screen the program shows no new frame at all, so there both are
given per 25 ms.
"""
import contextlib
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from window_test import Program, run, wait_until  # noqa: E402
import zoom_pattern as zp  # noqa: E402

POINTER = (640, 700)
FIXTURE = (0, 300, 1280, 724)
VIEW = (511, 180)
RATE = 40
ROUNDS = 4
XZOOM_PLACE = (600, 20)  # beside the program's window, both above the fixture
COUNTER = None  # bench_frame_counter, set by main


def cpu_seconds(pid):
    # utime + stime of the whole process, threads that have ended included.
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_exact_seconds(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError):
            pass  # the thread ended meanwhile
    return total / 1e9


def settle(pid, quiet_percent=5.0, limit=90.0):
    """Waits until start-up work is over (the speech service's voice list, which takes seconds of
    CPU, starts a few seconds in): at least 8 s, then three quiet seconds in a row."""
    time.sleep(5.0)
    end, quiet = time.monotonic() + limit, 0
    while quiet < 3:
        c0 = cpu_seconds(pid)
        time.sleep(1.0)
        quiet = quiet + 1 if (cpu_seconds(pid) - c0) * 100.0 <= quiet_percent else 0
        if time.monotonic() > end:
            print(f"  (process {pid} never went quiet within {limit:.0f} s)", flush=True)
            return


def x_server_pid():
    pid = os.environ.get("VOXMIRA_X_SERVER_PID")
    if not pid or not os.path.exists(f"/proc/{pid}/stat"):
        raise SystemExit("zoom_cpu.py: no X server process (VOXMIRA_X_SERVER_PID); run inside scripts/desktop-session")
    return int(pid)


def measure(pid, seconds, view=None, settled=False):
    """Per frame in ms: the program (clock ticks, exact) and the X server (clock ticks, exact), and
    the frames per second. With `view` (x, y, w, h on the screen) the frames are those counted
    there; without, the nominal rate (a program that shows none)."""
    if not settled:
        settle(pid)
    server = x_server_pid()
    counter = None
    if view:
        counter = subprocess.Popen([COUNTER, *map(str, view), str(seconds)], stdout=subprocess.PIPE, text=True)
        time.sleep(0.2)  # connected and watching before the window opens
    c0, e0, t0 = cpu_seconds(pid), cpu_exact_seconds(pid), time.monotonic()
    s0, se0 = cpu_seconds(server), cpu_exact_seconds(server)
    time.sleep(seconds)
    c1, e1, t1 = cpu_seconds(pid), cpu_exact_seconds(pid), time.monotonic()
    s1, se1 = cpu_seconds(server), cpu_exact_seconds(server)
    if counter:
        out, _ = counter.communicate(timeout=30)
        if counter.returncode != 0 or not out.strip():
            raise SystemExit(f"zoom_cpu.py: the frame counter failed ({counter.returncode})")
        # The counter watched for SECONDS from 0.2 s before the window: its rate, over the window.
        frames = int(out) * (t1 - t0) / seconds
    else:
        frames = (t1 - t0) * RATE
    if frames <= 0:
        raise SystemExit("zoom_cpu.py: no frame was shown while measuring")
    return tuple(v * 1000.0 / frames for v in (c1 - c0, e1 - e0, s1 - s0, se1 - se0)) + (frames / (t1 - t0),)


def client_area(wid):
    info = run("xwininfo", "-id", wid)
    field = lambda name: int(info.split(name + ":")[1].split()[0])
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def view_top(fixture, wid):
    info = run("xwininfo", "-id", wid)
    field = lambda name: int(info.split(name + ":")[1].split()[0])
    x, y, w, h = field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")
    shot = zp.Shot(fixture, x, y, w, h)
    top = next((r for r in range(h) if shot.decoded(0, r) is not None), None)
    return top, w, h


@contextlib.contextmanager
def voxmira(build, fixture, step, pointer):
    """The program magnifying at `step` with its view at VIEW, start-up work over: (pid, view on
    the screen)."""
    p = Program(build, f"[Settings]\r\nLeft=20\r\nTop=20\r\nMagnification={step}\r\nTTS=OFF\r\n")
    try:
        run("xdotool", "mousemove", *map(str, pointer))
        top, _, _ = wait_until("the magnified view", lambda: (v := view_top(fixture, p.wid))[0] is not None and v)
        run("xdotool", "windowsize", p.wid, str(VIEW[0]), str(VIEW[1] + top))
        wait_until("the 511 x 180 view", lambda: (v := view_top(fixture, p.wid)) == (top, VIEW[0], VIEW[1] + top))
        x, y, _, _ = client_area(p.wid)
        settle(p.proc.pid)
        yield p.proc.pid, (x, y + top, VIEW[0], VIEW[1])
    finally:
        with contextlib.suppress(ProcessLookupError):  # stopped by in_turns, or already gone
            os.kill(p.proc.pid, signal.SIGCONT)
        p.stop()


def voxmira_idle(build, seconds):
    """The same program with the magnifier switched off: what the rest of it costs meanwhile."""
    p = Program(build, "[Settings]\r\nLeft=20\r\nTop=20\r\nTTS=OFF\r\nZoom=OFF\r\n")
    try:
        run("xdotool", "mousemove", *map(str, POINTER))
        return measure(p.proc.pid, seconds)[:4]
    finally:
        p.stop()


@contextlib.contextmanager
def xzoom(mag, pointer):
    """xzoom magnifying `mag` times round the pointer: (pid, its view on the screen)."""
    sx, sy = pointer[0] - VIEW[0] // (2 * mag), pointer[1] - VIEW[1] // (2 * mag)
    proc = subprocess.Popen(["xzoom", "-mag", str(mag), "-delay", "25", "-source", f"+{sx}+{sy}",
                             "-geometry", f"{VIEW[0]}x{VIEW[1]}+{XZOOM_PLACE[0]}+{XZOOM_PLACE[1]}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # xzoom sets no _NET_WM_PID; its title is "xzoom xM".
        wid = wait_until("xzoom's window",
                         lambda: run("xdotool", "search", "--onlyvisible", "--name", f"^xzoom x{mag}$", check=False).split())
        if proc.poll() is not None:
            raise AssertionError(f"xzoom ended with {proc.returncode}")
        time.sleep(2.0)
        yield proc.pid, client_area(wid[0])
    finally:
        with contextlib.suppress(ProcessLookupError):
            os.kill(proc.pid, signal.SIGCONT)
        proc.terminate()
        proc.wait(5)


def in_turns(programs, seconds, counted):
    """Each of `programs` ((pid, view), ...) measured in ROUNDS turns of seconds / ROUNDS, the
    others stopped meanwhile: for each program the list of its rounds' figures."""
    results = [[] for _ in programs]
    for _ in range(ROUNDS):
        for i, (pid, view) in enumerate(programs):
            for other, _ in programs:
                if other != pid:
                    os.kill(other, signal.SIGSTOP)
            os.kill(pid, signal.SIGCONT)
            time.sleep(1.0)  # timers that came due while stopped have fired
            results[i].append(measure(pid, seconds / ROUNDS, view if counted else None, settled=True))
    return results


@contextlib.contextmanager
def fixture_window(fixture_path, mode):
    """The patterned window over FIXTURE, shown until the block ends."""
    x, y, w, h = FIXTURE
    fixture = subprocess.Popen([fixture_path, mode, str(x), str(y), str(w), str(h)], stdout=subprocess.PIPE, text=True)
    try:
        assert fixture.stdout.readline().strip() == "ready"
        yield
    finally:
        fixture.terminate()
        fixture.wait(5)


def table(build, fixture_path, seconds, mode, pointer, counted):
    with fixture_window(fixture_path, mode):
        print(f"{'factor':>6} {'voxmira ms':>11} {'exact':>7} {'+X':>6} {'exact':>7} {'fps':>5} {'xzoom ms':>9} {'exact':>7} "
              f"{'+X':>6} {'exact':>7} {'fps':>5} {'ratio':>6} {'exact':>6} {'with X':>7} {'range':>11}")
        for mag in (2, 4, 8):
            with voxmira(build, fixture_path, mag // 2, pointer) as ours, xzoom(mag, pointer) as theirs:
                v_rounds, x_rounds = in_turns([ours, theirs], seconds, counted)
            v = [statistics.median(column) for column in zip(*v_rounds)]
            x = [statistics.median(column) for column in zip(*x_rounds)]
            with_x = [(a[1] + a[3]) / (b[1] + b[3]) for a, b in zip(v_rounds, x_rounds)]
            print(f"{mag:>5}x {v[0]:>11.3f} {v[1]:>7.3f} {v[2]:>6.3f} {v[3]:>7.3f} {v[4]:>5.1f} {x[0]:>9.3f} "
                  f"{x[1]:>7.3f} {x[2]:>6.3f} {x[3]:>7.3f} {x[4]:>5.1f} {v[0] / x[0]:>6.2f} {v[1] / x[1]:>6.2f} "
                  f"{statistics.median(with_x):>7.2f} {min(with_x):>5.2f}-{max(with_x):<5.2f}", flush=True)


def main():
    global COUNTER
    build, fixture_path = sys.argv[1], sys.argv[2]
    COUNTER = os.path.join(build, "bench", "bench_frame_counter")
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
    print(f"CPU per frame, {VIEW[0]} x {VIEW[1]} view, {seconds:.0f} s each (target: voxmira with X at or below xzoom with X)")
    with fixture_window(fixture_path, "pattern"):
        idle_ms, idle_exact, idle_x, idle_x_exact = voxmira_idle(build, seconds)
        print(f"voxmira with the magnifier off: {idle_ms:.3f} ms per 25 ms (exact {idle_exact:.3f}); "
              f"X server meanwhile {idle_x:.3f} (exact {idle_x_exact:.3f})", flush=True)
    # Over a still screen the program shows no new frame at all: both are measured per 25 ms.
    print("Pointer resting over a still window (per 25 ms):")
    table(build, fixture_path, seconds, "pattern", POINTER, counted=False)
    # The fixture's changing square sits at its window's centre.
    x, y, w, h = FIXTURE
    print("Pointer resting on a square that changes every 20 ms (per frame shown):")
    table(build, fixture_path, seconds, "changing", (x + w // 2, y + h // 2), counted=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
