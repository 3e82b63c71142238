"""The README's set-up on a fresh Debian 12: a minimal system made by debootstrap, a fresh
clone of this checkout, and the README's commands up to `make run`, as written, with
nothing installed by hand: the first command as root, and its sudo form as a user who may
use sudo. Without a display, make run renders frames; it installs only what the program
needs and builds no tests."""

import glob
import os
import re
import shlex
import subprocess
import unittest

from fresh_root import FreshRoot

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def readme_setup():
    """The README's set-up, up to and with `make run`: (the commands root runs, the sudo
    form of the first one)."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"## Build and test.*?```sh\n(.*?)```", text, re.S).group(1)
    as_root, with_sudo = [], None
    for line in block.splitlines():
        command = line.split("#")[0].strip()
        if not command:
            continue
        if command.startswith("sudo "):
            with_sudo = command
            continue
        as_root.append(command)
        if command == "make run":
            return as_root, with_sudo
    raise AssertionError("the README's set-up has no make run")


class FreshMachine(unittest.TestCase):
    def test_the_readme_set_up_from_a_fresh_clone(self):
        as_root, with_sudo = readme_setup()
        self.assertIsNotNone(with_sudo, "the README gives no sudo form of the first command")
        self.assertEqual(with_sudo.replace("sudo ", ""), as_root[0], "the two forms of the first command differ")
        root = FreshRoot(self)
        self.assertFalse(os.path.exists(os.path.join(root.path, "usr", "bin", "make")), "minbase has no make")
        checkout = os.path.join(root.path, "home", "z_palto")
        out = subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", SOURCE, checkout],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(out.returncode, 0, out.stdout)

        # The first command as root, as written; then its sudo form as a user who may use
        # sudo (the package is there by then: apt answers quickly and changes nothing).
        root.run(as_root[0] + " </dev/null")
        root.run("apt-get install -y -q sudo >/dev/null && useradd --create-home tester && "
                 "echo 'tester ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/tester && "
                 f"su tester -c {shlex.quote(with_sudo + ' </dev/null')}")
        log = root.run(" && ".join(["cd /home/z_palto"] + as_root[1:]), env=["JOBS=8"])

        frames = glob.glob(os.path.join(checkout, "build", "frames", "*.png"))
        self.assertGreater(len(frames), 3, log[-3000:])
        bin_dir = os.path.join(checkout, "build", "linux", "bin")
        self.assertTrue(os.access(os.path.join(bin_dir, "z_palto"), os.X_OK))
        self.assertFalse(os.path.exists(os.path.join(bin_dir, "zp_tests")), "make run built the tests")
        installed = root.installed()
        for light in ("qt6-base-dev", "cmake", "make"):
            self.assertIn(light, installed)
        for heavy in ("wine64", "clang", "g++-mingw-w64-x86-64-posix", "googletest", "xvfb"):
            self.assertNotIn(heavy, installed, f"make run installed {heavy}")


if __name__ == "__main__":
    unittest.main()
