"""An unprivileged user made for one test or benchmark (the XScreenSaver daemon, per-user
settings and the Wayland compositor need one), with a home of its own, removed again at
the end.

The user's name, uid and group are checked free when it is made: no account or group has
them and no process runs with that uid or gid, left over from an account removed before.
Its primary group is a group of its own, which every process the test starts as the user
carries and hands down to all it starts (an unprivileged process cannot drop it). At the
end exactly those processes are ended: any other process that happens to run with the
same uid is left alone."""

import grp
import os
import pwd
import random
import secrets
import shutil
import signal
import subprocess
import time
import unittest

# Above the range useradd hands out by itself (1000-59999 on Debian), below nobody's.
ID_RANGE = (60100, 64999)


def candidate_ids():
    """Ids to try for a new user and its group, in turn."""
    return (random.randint(*ID_RANGE) for _ in range(200))


def process_ids(pid):
    """The real, effective and saved uids and gids and the supplementary groups of `pid`."""
    uids, gids, groups = set(), set(), set()
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key == "Uid":
                uids.update(map(int, value.split()))
            elif key == "Gid":
                gids.update(map(int, value.split()))
            elif key == "Groups":
                groups.update(map(int, value.split()))
    return uids, gids, groups


def running_ids():
    """Every uid and gid some process runs with."""
    uids, gids = set(), set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            u, g, s = process_ids(pid)
        except OSError:
            continue
        uids |= u
        gids |= g | s
    return uids, gids


def id_is_free(n, uids, gids):
    try:
        pwd.getpwuid(n)
        return False
    except KeyError:
        pass
    try:
        grp.getgrgid(n)
        return False
    except KeyError:
        pass
    return n not in uids and n not in gids


def name_is_free(name):
    for lookup in (pwd.getpwnam, grp.getgrnam):
        try:
            lookup(name)
            return False
        except KeyError:
            pass
    return True


class User:
    """Made under `base`; `case` (a TestCase) removes it when the test ends, otherwise the
    caller calls remove()."""

    def __init__(self, case, base):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to create an unprivileged user")
        for tool in ("useradd", "userdel", "groupadd", "groupdel"):
            if not shutil.which(tool):
                raise unittest.SkipTest(f"{tool} is not installed")
        self.name, self.uid = self._make_account(base)
        self.gid = self.uid
        self.home = os.path.join(base, self.name)
        if case is not None:
            case.addCleanup(self.remove)
        os.makedirs(self.home, 0o755)
        os.chown(self.home, self.uid, self.gid)
        self.runtime = os.path.join(self.home, ".runtime")
        self.make_dir(self.runtime, 0o700)
        # The user must reach the base directory to reach its home.
        os.chmod(base, 0o755)

    def _make_account(self, base):
        """A name and an id, both checked free, for the group and then the user. Another
        checkout making users at the same time may take the same id first: the tools
        refuse it, and the next id is tried."""
        uids, gids = running_ids()
        for n in candidate_ids():
            name = "zp" + secrets.token_hex(4)
            if not id_is_free(n, uids, gids) or not name_is_free(name):
                continue
            if subprocess.run(["groupadd", "--gid", str(n), name], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                continue
            out = subprocess.run(["useradd", "--no-create-home", "--home-dir", os.path.join(base, name),
                                  "--shell", "/bin/sh", "--uid", str(n), "--gid", str(n), name],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if out.returncode == 0:
                return name, n
            subprocess.run(["groupdel", name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        raise RuntimeError("no free user id found in %d-%d" % ID_RANGE)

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
        """Ends what the test started as the user and still runs (a saver a recipe
        started, say), by its id, then removes the user and its group."""
        for _ in range(50):
            started = self.processes()
            for pid in started:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            if not started:
                break
            time.sleep(0.1)
        subprocess.run(["userdel", "--force", self.name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["groupdel", self.name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def processes(self):
        """The live processes the test started as the user: its uid and its own group."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                uids, gids, groups = process_ids(pid)
                with open(f"/proc/{pid}/stat") as f:
                    state = f.read().rpartition(")")[2].split()[0]
            except OSError:
                continue
            if self.uid in uids and self.gid in gids | groups and state not in ("Z", "X"):
                found.append(int(pid))
        return found
