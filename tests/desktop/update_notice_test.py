#!/usr/bin/env python3
"""The update check and notice of the real program, against a maker site on 127.0.0.1.

Run inside scripts/desktop-session (with --wm for the "wm" mode):
    update_notice_test.py LOOPBACK_PROGRAM BUILD_DIR UNSCRAMBLE_TOOL PORT plain|wm
LOOPBACK_PROGRAM is the program built with its maker site at 127.0.0.1:PORT. Each case starts
a portable copy of it in a temporary folder; the update store lands in the session's
XDG_CONFIG_HOME, as it does under a user's configuration folder.
"""
import http.server
import os
import socket
import sys
import threading
import time
import urllib.parse

from desktop_support import run_cases, TITLE, PortableCopy, client_geometry as geometry, ini_values, run, wait_until

NEW_URL = "https://dl.example.test/Voxmira-9.9.exe"
REPLY = f"<version>9.9</version>\r\n<url>{NEW_URL}</url>\r\n\r\n<result>1</result>\r\n"
NOTICE = "UPDATE AVAILABLE"
SCREEN_W = 1280


class UpdateService:
    """The maker's update service: answers every form post with a newer version."""

    def __init__(self, port):
        self.requests = []
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length).decode()
                service.requests.append((self.path, dict(urllib.parse.parse_qsl(body, keep_blank_values=True))))
                data = REPLY.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/plain; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class SilentService:
    """Accepts connections and never says a word."""

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(8)
        self.held = []
        self.running = True
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        self.sock.settimeout(0.1)
        while self.running:
            try:
                conn, _ = self.sock.accept()
                self.held.append(conn)
            except (socket.timeout, OSError):
                pass

    def stop(self):
        self.running = False
        self.thread.join()
        for c in self.held:
            c.close()
        self.sock.close()


def store_path():
    return os.path.join(os.environ["XDG_CONFIG_HOME"], "MIRTANE", "Voxmira", "update-store.ini")


def store_values():
    return ini_values(store_path()) or {}


def start_copy(program, build_dir):
    """The loopback program as a portable copy, with English and no proxy."""
    env = dict(os.environ)
    for name in ("QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LC_TIME", "LANGUAGE",
                 "http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"):
        env.pop(name, None)
    env["LANG"] = "en_US.UTF-8"
    return PortableCopy(build_dir, program=program, prefix="voxmira-web-", env=env)


def active_window():
    out = run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    return int(out.split("#")[-1].strip().split(",")[0], 16) if "#" in out else None


def case_newer_version_shows_the_notice(args, mode):
    if os.path.exists(store_path()):
        os.remove(store_path())
    service = UpdateService(args["port"])
    p = start_copy(args["program"], args["build"])
    try:
        if mode == "wm":
            wait_until("the main window to be active", lambda: active_window() == int(p.wid))
            # A click gives the program a user time: without one, a window manager gives no new
            # window the focus, and the test could not tell a notice that would take it.
            run("xdotool", "mousemove", "--window", p.wid, "250", "150", "click", "1")
        notice = wait_until("the update notice", lambda: p.find(NOTICE), timeout=30)
        shown_at = time.monotonic()
        print(f"  {mode}: the notice appeared {shown_at - p.started:.1f} s after the start")
        # Top right, 5 pixels from the edges, once the animation is over.
        time.sleep(0.3)
        x, y, w, h = geometry(notice)
        assert (x + w, y, w, h) == (SCREEN_W - 5, 5, 320, 68), (x, y, w, h)

        assert len(service.requests) == 1, service.requests
        path, fields = service.requests[0]
        assert path == "/php/check2.php", path
        assert fields["cmd"] == "check" and fields["appname"] == TITLE and fields["version"] == "1.3", fields
        assert fields["howmany"] == "1" and fields["local"] == "en-US", fields
        assert fields["os"].endswith("-bit Edition)") and "(Version " in fields["os"], fields

        stored = store_values()
        assert stored.get("CurrentVersion") == "9.9", stored
        assert stored.get("CurrentURL") and NEW_URL not in open(store_path()).read(), stored
        clear = run(args["unscramble"], stored["CurrentURL"]).strip()
        assert clear == NEW_URL, clear
        assert stored.get("LastUpdateCheckCount") == "1", stored

        state = run("xprop", "-id", notice, "_NET_WM_STATE", check=False)
        assert "_NET_WM_STATE_SKIP_TASKBAR" in state, state
        if mode == "wm":
            # The notice never takes the focus from the window that has it.
            time.sleep(0.5)
            assert active_window() == int(p.wid), (hex(active_window() or 0), p.wid)
            focus = run("xdotool", "getwindowfocus").strip()
            assert focus == p.wid, (focus, p.wid)
            assert "_NET_WM_STATE_ABOVE" in state, state
        else:
            # It closes by itself about 11 seconds after it appeared.
            wait_until("the notice to close by itself", lambda: not p.find(NOTICE), timeout=20)
            took = time.monotonic() - shown_at
            assert 9.0 <= took <= 14.0, took
            print(f"  {mode}: the notice closed itself {took:.1f} s after it appeared")
            assert p.proc.poll() is None
    finally:
        p.stop()
        service.stop()


def case_closing_during_a_silent_check_ends_at_once(args, mode):
    silent = SilentService(args["port"])
    p = start_copy(args["program"], args["build"])
    try:
        wait_until("the check to reach the silent site", lambda: silent.held, timeout=15)
        time.sleep(0.3)
        start = time.monotonic()
        if mode == "wm":
            run("wmctrl", "-i", "-c", p.wid)
        else:
            run("xdotool", "windowfocus", "--sync", p.wid)
            run("xdotool", "key", "--clearmodifiers", "alt+F4")
        code = p.proc.wait(8)
        took = time.monotonic() - start
        assert code == 0, (code, p.output())
        assert took < 3.0, took
        print(f"  {mode}: the program ended {took * 1000:.0f} ms after the close request")
        log = p.output()
        for bad in ("Segmentation", "Aborted", "terminate called", "QThread: Destroyed"):
            assert bad not in log, log
    finally:
        p.stop()
        silent.stop()


CASES = [case_newer_version_shows_the_notice, case_closing_during_a_silent_check_ends_at_once]


def main():
    args = dict(program=sys.argv[1], build=sys.argv[2], unscramble=sys.argv[3], port=int(sys.argv[4]))
    mode = sys.argv[5]
    return run_cases(CASES, args, mode, label=mode)

if __name__ == "__main__":
    sys.exit(main())
