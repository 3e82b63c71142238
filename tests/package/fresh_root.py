"""A fresh minimal Debian 12 for a test: made by debootstrap once and kept as a tar file,
then unpacked anew for every test that asks, so each starts from the same untouched
system. The packages apt fetches inside are kept beside it between runs, for each test
apart (so that tests running at once do not wait for each other's apt); what the system
has installed is never kept."""

import fcntl
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

CACHE = os.environ.get("ZP_FRESH_ROOT_CACHE", "/var/cache/z_palto-tests")


def host_mirror():
    """The Debian mirror this machine's apt uses for bookworm, as configured."""
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        with open(path) as f:
            stanzas = f.read().split("\n\n")
        for stanza in stanzas:
            fields = dict(re.findall(r"^(\w[\w-]*):\s*(.+)$", stanza, re.M))
            if "bookworm" in fields.get("Suites", "").split() and "deb" in fields.get("Types", "").split():
                return fields["URIs"].split()[0]
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    m = re.match(r"\s*deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+bookworm\s", line)
                    if m:
                        return m.group(1)
    return None


def why_not():
    """Why a fresh root cannot be made and entered here, or None when it can."""
    if os.geteuid() != 0:
        return "needs root for debootstrap and chroot"
    for tool in ("debootstrap", "unshare", "tar"):
        if not shutil.which(tool):
            return f"{tool} is not installed (scripts/install-deps installs it)"
    # Inside a chroot (or a container that forbids it) the root's mounts cannot be made
    # private, and the test's own mounts would leak into the host's.
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "--fork", "true"],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if probe.returncode != 0:
        return "a mount namespace of its own cannot be made here: " + probe.stdout.strip()
    if not host_mirror():
        return "no Debian bookworm mirror configured for apt on this machine"
    return None


class FreshRoot:
    """A minimal Debian 12 under a directory of its own, removed by `case`'s clean-up."""

    def __init__(self, case):
        # The fetched packages of this test's class, kept for its next run.
        self.archives = os.path.join(CACHE, "archives-" + type(case).__name__)
        reason = why_not()
        if reason:
            raise unittest.SkipTest(reason)
        self.case = case
        self.base = tempfile.mkdtemp(prefix="zp-fresh-", dir="/var/tmp")
        self.path = os.path.join(self.base, "root")
        case.addCleanup(self.remove)
        os.makedirs(os.path.join(self.archives, "partial"), exist_ok=True)
        tarball = os.path.join(CACHE, "bookworm-minbase.tar")
        # Tests that run at the same time make it once.
        with open(os.path.join(CACHE, "lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.exists(tarball):
                self._bootstrap(tarball)
        os.mkdir(self.path)
        self._logged(["tar", "-xpf", tarball, "-C", self.path, "--numeric-owner"], 600)
        shutil.copy("/etc/resolv.conf", os.path.join(self.path, "etc", "resolv.conf"))

    def _bootstrap(self, tarball):
        staging = os.path.join(self.base, "bootstrap")
        self._logged(["debootstrap", "--variant=minbase", "bookworm", staging, host_mirror()], 1200)
        for leftover in glob.glob(os.path.join(staging, "var", "cache", "apt", "archives", "*.deb")):
            os.remove(leftover)
        self._logged(["tar", "-cpf", tarball + ".part", "-C", staging, "--numeric-owner", "."], 600)
        os.rename(tarball + ".part", tarball)
        shutil.rmtree(staging)

    def _logged(self, cmd, timeout):
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=timeout)
        self.case.assertEqual(out.returncode, 0, f"{cmd[0]}: " + out.stdout[-4000:])
        return out.stdout

    def run(self, script, timeout=2400, env=()):
        """Runs `script` (bash) as root inside, in a mount namespace of its own with /proc
        and the shared package cache mounted; returns its output, failing on a non-zero
        status."""
        variables = " ".join(["PATH=/usr/sbin:/usr/bin:/sbin:/bin", "HOME=/root", "DEBIAN_FRONTEND=noninteractive",
                              "LANG=C.UTF-8", *env])
        inner = (f"mount -t proc proc {self.path}/proc && "
                 f"mount --bind {self.archives} {self.path}/var/cache/apt/archives && "
                 f"chroot {self.path} /usr/bin/env -i {variables} /bin/bash -c \"$0\"")
        return self._logged(["unshare", "--mount", "--propagation", "private", "--fork", "/bin/bash", "-c", inner,
                             script], timeout)

    def installed(self):
        """The names of the packages installed inside."""
        status = subprocess.run(["chroot", self.path, "dpkg-query", "-W", "-f=${Package} ${Status}\\n"],
                                stdout=subprocess.PIPE, text=True).stdout
        return {line.split()[0] for line in status.splitlines() if line.endswith("install ok installed")}

    def remove(self):
        # Mounts live in the test's own mount namespace and are gone with it; never remove a
        # tree that still has one.
        with open("/proc/mounts") as f:
            if self.base in f.read():
                return
        shutil.rmtree(self.base, ignore_errors=True)
