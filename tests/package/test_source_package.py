"""The source package builds from its own Build-Depends: scripts/install-deps deb installs
exactly what debian/control names (and build-essential), read from that file, and in a
fresh minimal Debian 12 with only those, `dpkg-buildpackage -b` makes the package."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from fresh_root import FreshRoot

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def source_files():
    """The checkout's files, as make deb takes them: tracked and new, not ignored."""
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=SOURCE,
                         stdout=subprocess.PIPE, check=True)
    return [f for f in out.stdout.decode().split("\0") if f and not f.startswith("build/")
            and os.path.isfile(os.path.join(SOURCE, f))]


class BuildDependsList(unittest.TestCase):
    # Build-Depends as written, and what install-deps deb installs for it.
    CASES = [
        ("one a line, versions",
         "debhelper-compat (= 13),\n cmake (>= 3.25),\n ninja-build",
         ["debhelper-compat", "cmake", "ninja-build"]),
        ("qualifiers, architectures, profiles",
         "build-essential:native, libfoo-dev:any [amd64 arm64],\n gtest <!nocheck>, libbar-dev [!hurd-any] <!nocheck>",
         ["libfoo-dev", "gtest", "libbar-dev"]),
        ("alternatives: the first", "libjpeg-dev | libjpeg62-turbo-dev (>= 1:2), a", ["libjpeg-dev", "a"]),
        ("on the field's line and after it, a trailing comma", "cmake,\n\tpkg-config,\n", ["cmake", "pkg-config"]),
    ]

    def listed(self, build_depends):
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "scripts"))
            os.makedirs(os.path.join(tree, "debian"))
            shutil.copy(os.path.join(SOURCE, "scripts", "install-deps"), os.path.join(tree, "scripts"))
            with open(os.path.join(tree, "debian", "control"), "w") as f:
                f.write(f"Source: z-palto\nBuild-Depends: {build_depends}\nStandards-Version: 4.6.2\n\n"
                        "Package: z-palto\nDepends: not-a-build-dependency\n")
            out = subprocess.run(["bash", os.path.join(tree, "scripts", "install-deps"), "--list", "deb"],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(out.returncode, 0, out.stderr)
            return out.stdout.split()

    def test_each_form_of_an_entry(self):
        for name, field, packages in self.CASES:
            with self.subTest(name):
                self.assertEqual(self.listed(field), ["build-essential"] + packages)

    def test_the_checkouts_own_list(self):
        listed = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "install-deps"), "--list", "deb"],
                                stdout=subprocess.PIPE, text=True, check=True).stdout.split()
        self.assertEqual(listed[0], "build-essential")
        for needed in ("debhelper-compat", "qt6-base-dev", "libpng-dev", "libgif-dev", "libwayland-dev",
                       "wayland-protocols"):
            self.assertIn(needed, listed)
        self.assertNotIn("lintian", listed)


class CleanRoot(unittest.TestCase):
    def test_builds_from_its_build_depends_alone(self):
        root = FreshRoot(self)
        version = subprocess.run(["dpkg-parsechangelog", "-S", "Version", "-l", os.path.join(SOURCE, "debian",
                                 "changelog")], stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
        tree = os.path.join(root.path, "home", "src", f"z-palto-{version}")
        for f in source_files():
            os.makedirs(os.path.dirname(os.path.join(tree, f)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, f), os.path.join(tree, f))
        inner = f"/home/src/z-palto-{version}"
        root.run(f"cd {inner} && bash scripts/install-deps deb")
        log = root.run(f"set -o pipefail; cd {inner} && dpkg-buildpackage -b -us -uc --no-sign 2>&1 | tail -60",
                       env=["DEB_BUILD_OPTIONS=parallel=8"])
        debs = glob.glob(os.path.join(root.path, "home", "src", f"z-palto_{version}_*.deb"))
        self.assertEqual(len(debs), 1, log)
        installed = root.installed()
        # Only the build's needs came in: none of the checks', the tests' or the program's
        # run-time extras.
        for extra in ("lintian", "git", "xvfb", "qt6-wayland", "googletest", "fonts-ipafont-gothic"):
            self.assertNotIn(extra, installed)
        contents = subprocess.run(["dpkg-deb", "--contents", debs[0]], stdout=subprocess.PIPE, text=True).stdout
        self.assertIn("./usr/bin/z_palto", contents)
        self.assertIn("./usr/share/doc/z-palto/copyright", contents)


if __name__ == "__main__":
    unittest.main()
