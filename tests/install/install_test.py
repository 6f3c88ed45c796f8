#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix, and the installed program as a desktop user gets it.

Run inside scripts/desktop-session:
    install_test.py CMAKE BUILD_DIR APP_ID
The program is started by its name through the PATH, that is through the launcher link, from an
unrelated working folder; where its first settings write lands shows which folder it took for
its own.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from desktop_support import TITLE, ini_values, run_cases, run, stop_process, visible_window_of, wait_until  # noqa: E402

NOBODY = 65534


class Installed:
    def __init__(self, cmake, build, app_id):
        # Not inside the session's private folder: another user must reach the installed files.
        self.root = tempfile.mkdtemp(prefix="voxmira-install-")
        os.chmod(self.root, 0o755)
        self.prefix = os.path.join(self.root, "pre fix")  # a blank that nothing may split
        subprocess.run([cmake, "--install", build, "--prefix", self.prefix], check=True, stdout=subprocess.DEVNULL)
        self.app_dir = os.path.join(self.prefix, "lib", "voxmira")
        self.launcher = os.path.join(self.prefix, "bin", "voxmira")
        self.desktop = os.path.join(self.prefix, "share", "applications", app_id + ".desktop")
        self.icon = os.path.join(self.prefix, "share", "icons", "hicolor", "scalable", "apps", app_id + ".svg")
        self.metainfo = os.path.join(self.prefix, "share", "metainfo", app_id + ".metainfo.xml")
        self.app_id = app_id

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def validator(*args):
    """Runs a validator; any complaint, even a warning, fails."""
    r = subprocess.run(args, capture_output=True, text=True)
    assert r.returncode == 0, f"{args[0]} failed ({r.returncode}): {r.stdout}{r.stderr}"
    return r.stdout + r.stderr


def desktop_entry(path):
    values = {}
    with open(path) as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                k, v = line.rstrip("\n").split("=", 1)
                values[k] = v
    return values


def case_layout_and_metadata(inst):
    for name in ("voxmira", "license.txt", "Languages/LanguageCodes.csv", "Languages/German.lang.txt"):
        assert os.path.isfile(os.path.join(inst.app_dir, name)), name
    assert os.access(os.path.join(inst.app_dir, "voxmira"), os.X_OK)
    assert os.path.islink(inst.launcher), "the launcher is not a link"
    assert os.path.realpath(inst.launcher) == os.path.realpath(os.path.join(inst.app_dir, "voxmira"))
    # Relative, so that a staged (DESTDIR) or moved prefix keeps a working launcher.
    assert not os.path.isabs(os.readlink(inst.launcher)), os.readlink(inst.launcher)
    assert os.path.isfile(inst.icon)

    out = validator("desktop-file-validate", inst.desktop)
    assert out.strip() == "", out
    validator("appstreamcli", "validate", "--no-net", inst.metainfo)

    # What the validators do not cross-check: the three files must name one another.
    entry = desktop_entry(inst.desktop)
    assert entry["Exec"].split()[0] == "voxmira", entry["Exec"]
    assert entry["Icon"] == inst.app_id, entry["Icon"]
    component = ET.parse(inst.metainfo).getroot()
    assert component.findtext("id") == inst.app_id
    assert component.findtext("launchable") == inst.app_id + ".desktop"
    assert component.findtext("project_license") == "GPL-3.0-or-later"


def start_by_name(inst, cwd, env_changes, as_nobody=False):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env["PATH"] = os.path.dirname(inst.launcher) + os.pathsep + env.get("PATH", "")
    for k, v in env_changes.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    cmd = ["voxmira"]
    if as_nobody:
        cmd = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"] + cmd
    # A file, not a pipe: a chatty program must never block on a full pipe.
    log = tempfile.TemporaryFile(mode="w+")
    proc = subprocess.Popen(cmd, env=env, cwd=cwd, stdout=log, stderr=subprocess.STDOUT)
    proc.log = log
    return proc


def output(proc):
    proc.log.seek(0)
    return proc.log.read()


def first_settings_write(proc, settings):
    """Resizes the program's window and waits for the placement in the given settings file."""
    def window():
        if proc.poll() is not None:
            raise AssertionError(f"the program ended with {proc.returncode}: {output(proc)}")
        return visible_window_of(proc.pid, TITLE)
    wid = wait_until("the main window", window, timeout=15)
    run("xdotool", "windowsize", wid, "600", "300")
    return wait_until(f"the placement in {settings}",
                      lambda: (v := ini_values(settings)) and v.get("WindowState") == "Normal" and v)


def case_writable_install_keeps_settings_beside_the_real_program(inst):
    work = tempfile.mkdtemp(prefix="voxmira-cwd-")
    proc = start_by_name(inst, work, {})
    try:
        values = first_settings_write(proc, os.path.join(inst.app_dir, "settings.ini"))
        assert int(values["Width"]) >= 600, values
        assert os.listdir(work) == [], os.listdir(work)
        assert os.listdir(os.path.dirname(inst.launcher)) == ["voxmira"]
        assert not os.path.exists(os.path.join(os.environ["XDG_CONFIG_HOME"], "MIRTANE", "Voxmira", "settings.ini"))
    finally:
        stop_process(proc)
        shutil.rmtree(work, ignore_errors=True)
        os.remove(os.path.join(inst.app_dir, "settings.ini"))


def case_read_only_install_keeps_settings_in_the_users_folder(inst):
    """A system-wide install: its folder is not the user's to write, so the user's folder is
    taken. As root the program runs as "nobody" (root ignores file modes); otherwise the folder
    is made read-only for this user."""
    home = tempfile.mkdtemp(prefix="voxmira-home-")
    os.chmod(home, 0o755)
    as_nobody = os.geteuid() == 0
    if as_nobody:
        os.chown(home, NOBODY, NOBODY)
    else:
        os.chmod(inst.app_dir, 0o555)
    config = os.path.join(home, ".config")
    # The speech service would start its own server for this user, which would outlive the test.
    os.makedirs(os.path.join(config, "speech-dispatcher"))
    with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
        f.write("DisableAutoSpawn\n")
    if as_nobody:
        for folder in (config, os.path.join(config, "speech-dispatcher")):
            os.chown(folder, NOBODY, NOBODY)
    # Another user reaches neither this session's message bus nor its runtime folder.
    changes = {"HOME": home, "XDG_CONFIG_HOME": config}
    if as_nobody:
        # A sound server that is named but absent: none is started for this user.
        changes.update({"XDG_RUNTIME_DIR": None, "DBUS_SESSION_BUS_ADDRESS": None,
                        "PULSE_SERVER": "unix:" + os.path.join(home, "no-sound-server"),
                        "XDG_CACHE_HOME": None, "XDG_DATA_HOME": None, "XDG_STATE_HOME": None})
    proc = start_by_name(inst, home, changes, as_nobody)
    try:
        first_settings_write(proc, os.path.join(config, "MIRTANE", "Voxmira", "settings.ini"))
        assert sorted(os.listdir(inst.app_dir)) == ["Languages", "license.txt", "voxmira"], os.listdir(inst.app_dir)
    finally:
        stop_process(proc)
        os.chmod(inst.app_dir, 0o755)
        shutil.rmtree(home, ignore_errors=True)


CASES = [case_layout_and_metadata, case_writable_install_keeps_settings_beside_the_real_program,
         case_read_only_install_keeps_settings_in_the_users_folder]


def main():
    cmake, build, app_id = sys.argv[1:4]
    inst = Installed(cmake, build, app_id)
    try:
        return run_cases(CASES, inst)
    finally:
        inst.remove()


if __name__ == "__main__":
    sys.exit(main())
