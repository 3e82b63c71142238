"""An unprivileged user made for one test or benchmark (the XScreenSaver daemon, per-user
settings and the Wayland compositor need one), with a home of its own, removed again at
the end."""

import os
import pwd
import secrets
import shutil
import signal
import subprocess
import time
import unittest


class User:
    """Made under `base`; `case` (a TestCase) removes it when the test ends, otherwise the
    caller calls remove()."""

    def __init__(self, case, base):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to create an unprivileged user")
        if not shutil.which("useradd"):
            raise unittest.SkipTest("useradd is not installed")
        # Unique on a machine where other checkouts run the same tests at the same time.
        self.name = "zp" + secrets.token_hex(4)
        self.home = os.path.join(base, self.name)
        out = subprocess.run(["useradd", "--no-create-home", "--home-dir", self.home, "--shell", "/bin/sh",
                              "--no-user-group", "--gid", "nogroup", self.name],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if out.returncode != 0:
            raise RuntimeError("useradd: " + out.stdout)
        if case is not None:
            case.addCleanup(self.remove)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        os.makedirs(self.home, 0o755)
        os.chown(self.home, self.uid, self.gid)
        self.runtime = os.path.join(self.home, ".runtime")
        self.make_dir(self.runtime, 0o700)
        # The user must reach the base directory to reach its home.
        os.chmod(base, 0o755)

    def make_dir(self, path, mode=0o755):
        os.makedirs(path, mode, exist_ok=True)
        os.chmod(path, mode)
        os.chown(path, self.uid, self.gid)

    def own(self, *paths):
        """Gives the paths (a directory with what it holds) to the user."""
        for path in paths:
            os.chown(path, self.uid, self.gid)
            if os.path.isdir(path):
                for name in os.listdir(path):
                    os.chown(os.path.join(path, name), self.uid, self.gid)

    def env(self, **extra):
        env = {"HOME": self.home, "USER": self.name, "LOGNAME": self.name, "XDG_RUNTIME_DIR": self.runtime,
               "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8"}
        env.update(extra)
        return env

    def popen_args(self):
        """Keyword arguments for subprocess that run the child as this user."""
        return {"user": self.uid, "group": self.gid, "extra_groups": [], "cwd": self.home}

    def remove(self):
        """Ends what still runs as the user (a saver a recipe started, say), by its id, then
        removes the user, which the system refuses while any process of it lives."""
        for _ in range(50):
            for pid in self.processes():
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            if subprocess.run(["userdel", "--force", self.name], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode in (0, 6):  # 6: no such user
                return
            time.sleep(0.1)

    def processes(self):
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.stat(f"/proc/{pid}").st_uid == self.uid:
                    found.append(int(pid))
            except OSError:
                pass
        return found
