"""make deb: the package builds from a clean copy of the checkout, lintian finds no error,
its Depends and files are as a user of the saver needs; as root it installs, runs and
goes again without leaving a file behind."""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tests", "qt"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "wayland"))
import xharness  # noqa: E402
from fresh_root import FreshRoot  # noqa: E402
from harness.users import User  # noqa: E402


def run(*cmd, **kw):
    return subprocess.run(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out = run("bash", os.path.join(SOURCE, "scripts", "make-deb"), env=dict(os.environ, JOBS="4"))
        if out.returncode != 0:
            raise AssertionError("make deb failed:\n" + out.stdout)
        version = re.search(r"project\(z_palto VERSION ([0-9.]+)", open(os.path.join(SOURCE, "CMakeLists.txt")).read())
        cls.version = version.group(1)
        cls.deb = os.path.join(SOURCE, "build", "deb", f"z_palto_{cls.version}_amd64.deb")

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_lintian_finds_no_error(self):
        out = run("lintian", self.deb)
        self.assertEqual([line for line in out.stdout.splitlines() if line.startswith("E:")], [], out.stdout)
        self.assertEqual([line for line in out.stdout.splitlines() if line.startswith("W:")], [], out.stdout)

    def test_what_it_depends_on_and_holds(self):
        self.assertEqual(self.field("Package"), "z-palto")
        self.assertEqual(self.field("Version"), self.version)
        depends = [d.strip() for d in self.field("Depends").split(",")]
        for lib in ("libqt6core6", "libqt6gui6", "libqt6widgets6"):
            self.assertTrue(any(d.startswith(lib) for d in depends), depends)
        self.assertIn("qt6-image-formats-plugins", depends)
        self.assertIn("qt6-wayland", depends, "Qt's Wayland platform: the dialog on a Wayland desktop")
        self.assertIn("fonts-ipafont-gothic | fonts-noto-cjk", depends)
        files = run("dpkg-deb", "-c", self.deb).stdout
        for path in ("./usr/bin/z_palto", "./usr/share/xscreensaver/config/z_palto.xml",
                     "./usr/share/z_palto/Z_Palto.ini", "./usr/share/z_palto/installed",
                     "./usr/share/applications/z_palto.desktop", "./usr/share/man/man6/z_palto.6.gz",
                     "./usr/share/icons/hicolor/256x256/apps/z_palto.png"):
            self.assertIn(path, files)
        self.assertIn("./usr/libexec/xscreensaver/z_palto -> ../../bin/z_palto", files)

    def member(self, path):
        out = subprocess.run(f"dpkg-deb --fsys-tarfile {self.deb} | tar -xOf - {path}", shell=True,
                             stdout=subprocess.PIPE, text=True)
        self.assertEqual(out.returncode, 0, path)
        return out.stdout

    def test_the_licence_where_each_reader_looks(self):
        # Debian's machine-readable copyright: the format, every file covered, the licence
        # text given in full.
        copyright = self.member("./usr/share/doc/z-palto/copyright")
        paragraphs = [dict(re.findall(r"^([\w-]+):[ \t]*(.*)$", p, re.M)) for p in copyright.split("\n\n")]
        self.assertEqual(paragraphs[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in paragraphs if "Files" in p]
        self.assertEqual([(p["Files"], p["Copyright"], p["License"]) for p in files],
                         [("*", "2026 the Z_Palto developers", "Expat")])
        self.assertIn("Permission is hereby granted, free of charge", copyright)
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        self.assertTrue(licence.startswith("MIT License\n\nCopyright (c) 2026 the Z_Palto developers\n"), licence[:80])
        # The software centre's: AppStream's licence, home and developer.
        metainfo = self.member("./usr/share/metainfo/org.z_palto.z_palto.metainfo.xml")
        for element in ("<project_license>MIT</project_license>", '<url type="homepage">', "<developer_name>"):
            self.assertIn(element, metainfo)

    def test_install_run_and_remove_leave_nothing(self):
        if os.geteuid() != 0 or not shutil.which("apt-get"):
            self.skipTest("needs root and apt-get to install the package")
        # Other checkouts on this machine may run this test at the same time.
        with open("/tmp/zp-deb-install.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if run("dpkg-query", "-W", "-f=${Status}", "z-palto").stdout.startswith("install ok"):
                self.skipTest("z-palto is installed on this machine already; left as it is")
            env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
            out = run("apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "-q", "--no-install-recommends",
                      self.deb, env=env)
            try:
                self.assertEqual(out.returncode, 0, out.stdout)
                listed = run("dpkg-query", "-L", "z-palto").stdout.split()
                version = run("/usr/bin/z_palto", "--version")
                self.assertEqual(version.stdout.splitlines()[0], f"z_palto {self.version}")
                self.assertEqual(os.path.realpath("/usr/libexec/xscreensaver/z_palto"), "/usr/bin/z_palto")
                self.check_the_settings_panel_previews_it()
            finally:
                out = run("apt-get", "-o", "DPkg::Lock::Timeout=600", "remove", "--purge", "-y", "-q", "z-palto",
                          env=env)
            self.assertEqual(out.returncode, 0, out.stdout)
            left = [p for p in listed if os.path.lexists(p) and not os.path.isdir(p)]
            self.assertEqual(left, [])
            self.assertFalse(os.path.exists("/usr/share/z_palto"))

    def test_a_fresh_debian_installs_it_and_it_runs_on_x11_and_wayland(self):
        """Only the package and what its Depends bring, on a minimal Debian 12: the saver
        covers an X screen and a Wayland output with its pictures, and the dialog opens on
        Wayland (Qt's Wayland platform comes with the package)."""
        root = FreshRoot(self)
        os.chmod(root.base, 0o755)  # the test user reaches its home and the compositor below
        shutil.copy(self.deb, os.path.join(root.path, "tmp", "z-palto.deb"))
        root.run("apt-get update -q >/dev/null && "
                 "apt-get install -y -q --no-install-recommends /tmp/z-palto.deb >/dev/null")
        self.assertIn("qt6-wayland", root.installed())
        user = User(self, os.path.join(root.base, "users"))
        runtime = os.path.join(root.path, "run", "zp")
        os.makedirs(runtime)
        user.own(runtime)

        def start(args, env, bind=None):
            """z_palto inside the root as the test's user; `bind` a host directory seen
            as /run/zp inside."""
            mount = f"mount --bind {bind} {runtime} && " if bind else ""
            variables = " ".join(f"{k}={v}" for k, v in dict(PATH="/usr/bin:/bin", HOME="/tmp", LANG="C.UTF-8",
                                                            XDG_RUNTIME_DIR="/run/zp", **env).items())
            p = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "--fork", "/bin/bash", "-c",
                                  f"mount -t proc proc {root.path}/proc && {mount}exec chroot "
                                  f"--userspec={user.uid}:{user.gid} {root.path} /usr/bin/env -i {variables} "
                                  f"/usr/bin/z_palto {args}"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.addCleanup(lambda: p.poll() is None and (p.kill(), p.wait()))
            return p

        def end(p):
            """SIGTERM to the program itself (the chroot made it the user's): it ends by it."""
            for pid in user.processes():
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().strip() == "z_palto":
                        os.kill(pid, signal.SIGTERM)
            out, _ = p.communicate(timeout=5)
            self.assertIn(p.returncode, (-signal.SIGTERM, 128 + signal.SIGTERM), out)

        def covered_with_pictures(shot, w, h):
            corner, centre = shot.colours(0, 0, 40, 40), shot.colours(w // 2 - 20, h // 2 - 20, 40, 40)
            return corner == {(0, 0, 0)} and centre != {(0, 0, 0)}

        xs = xharness.Xvfb(1024, 768)
        self.addCleanup(xs.close)
        p = start("", {"DISPLAY": xs.display})
        self.assertTrue(xharness.wait_until(lambda: xs.windows("Form1"), 10), "no saver window on X")
        self.assertTrue(xharness.wait_until(lambda: covered_with_pictures(xs, 1024, 768), 6), "no picture on X")
        xharness.screenshot(xs, "fresh-debian-x11")
        end(p)

        from swayharness import BAR, Sway
        sway = Sway(user, user.home, 1024, 768)
        self.addCleanup(sway.close)
        p = start("", {"WAYLAND_DISPLAY": sway.display}, bind=sway.runtime)
        self.assertTrue(xharness.wait_until(lambda: covered_with_pictures(sway.screenshot(), 1024, 768), 10),
                        "no picture on Wayland")
        self.assertNotIn(BAR, sway.screenshot(name="fresh-debian-wayland").colours(0, 0, 1024, 30))
        end(p)
        p = start("/c", {"WAYLAND_DISPLAY": sway.display}, bind=sway.runtime)
        self.assertTrue(xharness.wait_until(lambda: [v for v in sway.views() if v[1] == "MIRAVEX ﾎﾟﾙｶﾞ  設定"], 10),
                        "the dialog did not open on Wayland")
        sway.screenshot(name="fresh-debian-wayland-dialog")
        end(p)

    def check_the_settings_panel_previews_it(self):
        """xscreensaver-settings finds the installed saver by its description's command and
        runs its preview (it shows "Not Installed" instead when it cannot)."""
        if not shutil.which("xscreensaver-settings") or not shutil.which("Xvfb"):
            return
        xs = xharness.Xvfb(1100, 680)
        self.addCleanup(xs.close)
        base = tempfile.mkdtemp(prefix="zp-panel-")
        self.addCleanup(shutil.rmtree, base, True)
        user = User(self, base)
        settings = os.path.join(user.home, ".xscreensaver")
        # An empty list, so that the saver becomes its first entry, the one selected.
        with open(settings, "w") as f:
            f.write("mode: one\nselected: 0\nsplash: False\nlock: False\nprograms:\n")
        os.chown(settings, user.uid, user.gid)
        added = subprocess.run(["/usr/bin/z_palto", "--add-to-xscreensaver"], env=user.env(), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, **user.popen_args())
        self.assertEqual(added.returncode, 0, added.stdout)
        with open(settings) as f:
            # The installed copy by its bare name, which the daemon finds in its hack directory.
            self.assertIn('"Z_Palto" \tz_palto --root\t', f.read())
        panel = subprocess.Popen(["xscreensaver-settings"], env=user.env(DISPLAY=xs.display),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **user.popen_args())
        self.addCleanup(lambda: panel.poll() is None and (panel.kill(), panel.wait()))

        def preview_runs():
            tree = xs.run("xwininfo", "-root", "-tree").stdout
            at = tree.find('"XScreenSaver Settings Preview"')
            return at >= 0 and '"Form1"' in tree[at:at + 400]
        self.assertTrue(xharness.wait_until(preview_runs, 20), "no preview of the saver in xscreensaver-settings")
        time.sleep(2)
        xharness.screenshot(xs, "xscreensaver-settings")
        panel.kill()
        panel.wait()


if __name__ == "__main__":
    unittest.main()
