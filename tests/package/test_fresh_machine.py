"""The README's set-up on a fresh Debian 12: a minimal system made by debootstrap, a fresh
clone of this checkout, and the README's commands up to `make run`, with nothing installed
by hand. Without a display, make run renders frames; it installs only what the program
needs and builds no tests."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def host_mirror():
    """The Debian mirror this machine's apt uses for bookworm, as configured."""
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in open(path).read().split("\n\n"):
            fields = dict(re.findall(r"^(\w[\w-]*):\s*(.+)$", stanza, re.M))
            if "bookworm" in fields.get("Suites", "").split() and "deb" in fields.get("Types", "").split():
                return fields["URIs"].split()[0]
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            for line in open(path):
                m = re.match(r"\s*deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+bookworm\s", line)
                if m:
                    return m.group(1)
    return None


def readme_setup():
    """The README's commands of its set-up, up to and with `make run`, as root runs them."""
    text = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    block = re.search(r"## Two commands.*?```sh\n(.*?)```", text, re.S).group(1)
    commands = []
    for line in block.splitlines():
        command = line.split("#")[0].strip()
        if not command:
            continue
        command = command.replace("sudo ", "").replace("apt install", "apt-get install -y")
        commands.append(command)
        if command == "make run":
            return commands
    raise AssertionError("the README's set-up has no make run")


class FreshMachine(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root for debootstrap and chroot")
        for tool in ("debootstrap", "unshare", "git"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed (scripts/install-deps installs it)")
        self.mirror = host_mirror()
        if not self.mirror:
            self.skipTest("no Debian bookworm mirror configured for apt on this machine")
        self.base = tempfile.mkdtemp(prefix="zp-fresh-", dir="/var/tmp")
        self.root = os.path.join(self.base, "root")
        self.addCleanup(self.remove)

    def remove(self):
        # Mounts live in the test's own mount namespace and are gone with it; never remove a
        # tree that still has one.
        with open("/proc/mounts") as f:
            if self.base in f.read():
                return
        shutil.rmtree(self.base, ignore_errors=True)

    def run_logged(self, cmd, timeout):
        out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=timeout)
        self.assertEqual(out.returncode, 0, out.stdout[-4000:])
        return out.stdout

    def test_the_readme_set_up_from_a_fresh_clone(self):
        self.run_logged(["debootstrap", "--variant=minbase", "bookworm", self.root, self.mirror], 900)
        self.assertIsNone(shutil.which("make", path=os.path.join(self.root, "usr", "bin")), "minbase has no make")
        checkout = os.path.join(self.root, "home", "z_palto")
        self.run_logged(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, checkout], 300)
        shutil.copy("/etc/resolv.conf", os.path.join(self.root, "etc", "resolv.conf"))

        script = " && ".join(["cd /home/z_palto"] + readme_setup())
        inner = (f"mount -t proc proc {self.root}/proc && "
                 f"chroot {self.root} /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "
                 f"DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 JOBS=8 /bin/bash -c '{script}'")
        log = self.run_logged(["unshare", "--mount", "--propagation", "private", "--fork", "/bin/bash", "-c", inner],
                              2400)

        frames = glob.glob(os.path.join(checkout, "build", "frames", "*.png"))
        self.assertGreater(len(frames), 3, log[-3000:])
        bin_dir = os.path.join(checkout, "build", "linux", "bin")
        self.assertTrue(os.access(os.path.join(bin_dir, "z_palto"), os.X_OK))
        self.assertFalse(os.path.exists(os.path.join(bin_dir, "zp_tests")), "make run built the tests")
        status = subprocess.run(["chroot", self.root, "dpkg-query", "-W", "-f=${Package} ${Status}\\n"],
                                stdout=subprocess.PIPE, text=True).stdout
        installed = {line.split()[0] for line in status.splitlines() if line.endswith("install ok installed")}
        for light in ("qt6-base-dev", "cmake", "make"):
            self.assertIn(light, installed)
        for heavy in ("wine64", "clang", "g++-mingw-w64-x86-64-posix", "googletest", "xvfb"):
            self.assertNotIn(heavy, installed, f"make run installed {heavy}")


if __name__ == "__main__":
    unittest.main()
