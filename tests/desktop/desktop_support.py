"""What the desktop tests share: commands, waiting, and portable copies of the real program.

The tests run as scripts (python3 tests/desktop/X.py), so this folder is on their import path.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

TITLE = "MIRTANE - Voxmira"


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def wait_until(what, predicate, timeout=10.0, interval=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def run_cases(cases, *args, label=""):
    """Runs each case with args, printing PASS or FAIL with its name, and a closing count.

    VOXMIRA_CASE picks cases: one or more parts of their names, separated by commas (for
    example VOXMIRA_CASE=maximize ctest --test-dir build -R desktop_window_wm). Returns the exit
    status: 1 when a case failed, or when the filter matched no case at all."""
    wanted = [w for w in os.environ.get("VOXMIRA_CASE", "").split(",") if w]
    chosen = [c for c in cases if not wanted or any(w in c.__name__ for w in wanted)]
    if not chosen:
        print(f"no case matches VOXMIRA_CASE={os.environ['VOXMIRA_CASE']!r}")
        return 1
    prefix = f"{label}: " if label else ""
    passed = failed = 0
    for case in chosen:
        try:
            case(*args)
            passed += 1
            print(f"PASS {prefix}{case.__name__}", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {prefix}{case.__name__}", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def import_atspi():
    """The Atspi module of the GObject bindings. They belong to the system's Python; a private
    one may lack them, and then the script starts again under the system's."""
    try:
        import gi
    except ImportError:
        if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        raise
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


def find_accessible(obj, predicate, depth=0):
    """The first node of an accessibility tree, depth first, that satisfies predicate."""
    if obj is None or depth > 40:
        return None
    if predicate(obj):
        return obj
    for i in range(obj.get_child_count()):
        hit = find_accessible(obj.get_child_at_index(i), predicate, depth + 1)
        if hit:
            return hit
    return None


def session_folder(prefix):
    """A new temporary folder inside the session's folder, so that it goes with the session."""
    return tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("VOXMIRA_SESSION_DIR"))


def copy_program(build_dir, folder, program=None, license=True):
    """The files of a portable copy: the executable (program, or the one in build_dir) as
    "voxmira", the license text and the Languages folder."""
    shutil.copy2(program or os.path.join(build_dir, "voxmira"), os.path.join(folder, "voxmira"))
    if license:
        shutil.copy2(os.path.join(build_dir, "license.txt"), folder)
    shutil.copytree(os.path.join(build_dir, "Languages"), os.path.join(folder, "Languages"))


def file_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def ini_values(path):
    """Key and value of every line of an INI file the program wrote (CR LF lines), in file
    order; None when there is no file."""
    data = file_bytes(path)
    if data is None:
        return None
    values = {}
    for line in data.decode().split("\r\n"):
        if "=" in line:
            k, v = line.split("=", 1)
            values[k] = v
    return values


def stop_process(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def client_geometry(wid):
    """Left, top, width, height of a window's client area on the screen."""
    info = run("xwininfo", "-id", wid)
    field = lambda name: int(info.split(name + ":")[1].split()[0])
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def visible_window_of(pid, title):
    """A visible window of the process with exactly this title, or None."""
    out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", f"^{title}$",
              check=False).split()
    return out[0] if out else None


class PortableCopy:
    """A portable copy of the program in a temporary folder of its own, so that "settings.ini"
    lands beside it; started, and found by the title of its main window."""

    def __init__(self, build_dir, settings=None, program=None, prefix="voxmira-copy-", env=None, timeout=10.0):
        self.dir = session_folder(prefix)
        copy_program(build_dir, self.dir, program)
        self.ini = os.path.join(self.dir, "settings.ini")
        if settings is not None:
            with open(self.ini, "wb") as f:
                f.write(settings.encode())
        if env is None:
            env = dict(os.environ)
            env.pop("QT_QPA_PLATFORM", None)
        self.log_path = os.path.join(self.dir, "voxmira.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([os.path.join(self.dir, "voxmira")], env=env, cwd="/",
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.started = time.monotonic()
        self.wid = wait_until("the main window", lambda: self.find(TITLE), timeout)

    def find(self, title):
        """A visible window of this copy with this title; fails once the copy has ended."""
        if self.proc.poll() is not None:
            raise AssertionError(f"the program ended with {self.proc.returncode}: {self.output()}")
        return visible_window_of(self.proc.pid, title)

    def output(self):
        self.log.flush()
        with open(self.log_path) as f:
            return f.read()

    def settings_bytes(self):
        return file_bytes(self.ini)

    def settings(self):
        return ini_values(self.ini)

    def outer_geometry(self):
        """Left, top, width, height of the whole window, frame included."""
        x, y, w, h = client_geometry(self.wid)
        extents = run("xprop", "-id", self.wid, "_NET_FRAME_EXTENTS", check=False)
        left = right = top = bottom = 0
        if "=" in extents:
            left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return (x - left, y - top, w + left + right, h + top + bottom)

    def stop(self):
        stop_process(self.proc)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Recorder:
    """Everything played on the session's null sink, from parec on its monitor: 16-bit mono
    samples kept whole, and blocks of 50 ms with the time they arrived and their peak."""

    RATE = 16000
    LOUD = 1000  # peak of a 50 ms block that counts as sound

    def __init__(self):
        import threading
        self.proc = subprocess.Popen(["parec", "-d", "nullsink.monitor", "--raw", "--format=s16le",
                                      f"--rate={self.RATE}", "--channels=1", "--latency-msec=20"],
                                     stdout=subprocess.PIPE)
        self.blocks = []  # (arrival time, peak)
        self.samples = bytearray()
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        # An idle null sink delivers nothing for about 2 s: wait until the stream flows.
        wait_until("the recording to flow", lambda: len(self.blocks) > 10, timeout=20)

    def _read(self):
        import struct
        size = self.RATE // 20 * 2
        while True:
            data = self.proc.stdout.read(size)
            if not data:
                return
            samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
            peak = max((abs(s) for s in samples), default=0)
            with self.lock:
                self.blocks.append((time.monotonic(), peak))
                self.samples += data

    def loud_since(self, t):
        with self.lock:
            return [when for when, peak in self.blocks if when >= t and peak >= self.LOUD]

    def save_wav(self, path):
        import wave
        with self.lock, wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(self.RATE)
            w.writeframes(bytes(self.samples))

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def move_pointer(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


def accessible_app(pid):
    """The root of a process's accessibility tree, or None when it shows none (yet)."""
    desktop = import_atspi().get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None
