"""make install's tree in a DESTDIR: every file in its FHS place and in the manifest, the
program stripped, the desktop files accepted by their validators; then the installed
copy used by an unprivileged user keeps that user's settings in ~/.config/z_palto."""

import os
import re
import shutil
import stat
import struct
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import xharness
from harness.users import User
from xharness import CENTRE_SIZE, COLOURS, DesktopCase, wait_until

BUILD = os.environ.get("ZP_BUILD_DIR", "")
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
EXPECTED = {
    "usr/bin/z_palto", "usr/libexec/xscreensaver/z_palto",
    *(f"usr/share/z_palto/Z_Palto{n}.dat" for n in "0123456M"),
    "usr/share/z_palto/Z_Palto.ini", "usr/share/z_palto/installed",
    "usr/share/applications/z_palto.desktop", "usr/share/xscreensaver/config/z_palto.xml",
    "usr/share/metainfo/org.z_palto.z_palto.metainfo.xml", "usr/share/man/man6/z_palto.6",
    *(f"usr/share/icons/hicolor/{n}x{n}/apps/z_palto.png" for n in ICON_SIZES),
}
TITLE = "MIRAVEX ﾎﾟﾙｶﾞ  設定"
CLIENT = (338, 210, 338, 358)
OK = (CLIENT[0] + 235 + 48, CLIENT[1] + 24 + 17)


def install(case, destdir, prefix="/usr"):
    if not BUILD:
        case.skipTest("ZP_BUILD_DIR is not set")
    out = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, "--strip"],
                         env=dict(os.environ, DESTDIR=destdir), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    case.assertEqual(out.returncode, 0, out.stdout)
    with open(os.path.join(BUILD, "install_manifest.txt")) as f:
        return [line for line in f.read().splitlines() if line]


def tool(case, *cmd):
    if not shutil.which(cmd[0]):
        case.fail(f"{cmd[0]} is not installed (scripts/install-deps installs it)")
    return subprocess.run(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, MANPAGER="cat", MANWIDTH="80", LANG="C.UTF-8"))


class InstallTree(unittest.TestCase):
    def setUp(self):
        self.stage = tempfile.mkdtemp(prefix="zp-install-")
        self.addCleanup(shutil.rmtree, self.stage, True)
        self.manifest = install(self, self.stage)

    def path(self, relative):
        return os.path.join(self.stage, relative)

    def test_every_file_in_its_place_and_in_the_manifest(self):
        found = set()
        for root, dirs, files in os.walk(self.stage):
            for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
                found.add(os.path.relpath(os.path.join(root, name), self.stage))
        self.assertEqual(found, EXPECTED)
        self.assertEqual(sorted(m.lstrip("/") for m in self.manifest), sorted(EXPECTED), "the manifest is complete")
        self.assertEqual(os.readlink(self.path("usr/libexec/xscreensaver/z_palto")), "../../bin/z_palto")
        with open(self.path("usr/share/z_palto/Z_Palto.ini"), "rb") as f:
            self.assertEqual(f.read(), b"1\r\n")
        mode = os.stat(self.path("usr/bin/z_palto")).st_mode
        self.assertTrue(mode & stat.S_IXOTH)
        sections = tool(self, "readelf", "-S", "-W", self.path("usr/bin/z_palto")).stdout
        self.assertNotIn(".symtab", sections, "the installed program is stripped")
        self.assertNotIn(".debug_info", sections)
        version = subprocess.run([self.path("usr/bin/z_palto"), "--version"], stdout=subprocess.PIPE, text=True)
        self.assertEqual(version.returncode, 0)
        self.assertTrue(version.stdout.startswith("z_palto "))

    def test_uninstall_removes_every_file_and_the_data_directory(self):
        out = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "uninstall"),
                              os.path.join(BUILD, "install_manifest.txt"), self.stage],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(out.returncode, 0, out.stdout)
        left = [os.path.join(root, name) for root, dirs, files in os.walk(self.stage)
                for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]]
        self.assertEqual(left, [])
        self.assertFalse(os.path.exists(self.path("usr/share/z_palto")))
        self.assertTrue(os.path.isdir(self.path("usr/share/icons/hicolor")), "shared directories stay")

    def test_the_validators_accept_the_desktop_files(self):
        for cmd in (["desktop-file-validate", self.path("usr/share/applications/z_palto.desktop")],
                    ["appstreamcli", "validate", "--no-net", "--pedantic",
                     self.path("usr/share/metainfo/org.z_palto.z_palto.metainfo.xml")],
                    ["mandoc", "-T", "lint", "-W", "warning", self.path("usr/share/man/man6/z_palto.6")]):
            with self.subTest(cmd[0]):
                out = tool(self, *cmd)
                self.assertEqual(out.returncode, 0, out.stdout)
                if cmd[0] != "appstreamcli":
                    self.assertEqual(out.stdout.strip(), "", "no remark at all")
        page = tool(self, "man", "--nh", "--nj", "-l", self.path("usr/share/man/man6/z_palto.6"))
        self.assertEqual(page.returncode, 0, page.stdout)
        text = page.stdout.replace("\u2010", "-")
        for word in ("XSCREENSAVER_WINDOW", "~/.config/z_palto/"):
            self.assertIn(word, text)
        # Every option the program lists in its help has its place in the page.
        usage = subprocess.run([self.path("usr/bin/z_palto"), "--help"], stdout=subprocess.PIPE, text=True).stdout
        options = set(re.findall(r"--[a-z][a-z0-9-]*", usage))
        self.assertGreater(len(options), 4, usage)
        for option in sorted(options):
            self.assertIn(option, text, "the man page lacks " + option)
        with open(self.path("usr/share/applications/z_palto.desktop"), encoding="utf-8") as f:
            entry = f.read().splitlines()
        self.assertIn("Icon=z_palto", entry)
        self.assertIn("Exec=z_palto /c", entry)

    def test_icons_at_every_size(self):
        for n in ICON_SIZES:
            with self.subTest(size=n):
                with open(self.path(f"usr/share/icons/hicolor/{n}x{n}/apps/z_palto.png"), "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", head[16:24]), (n, n))

    def test_the_xscreensaver_description_offers_the_speed_pictures_and_screens(self):
        root = ElementTree.parse(self.path("usr/share/xscreensaver/config/z_palto.xml")).getroot()
        self.assertEqual(root.get("name"), "z_palto")
        args = [o.get("arg-set") for o in root.iter("option")]
        self.assertEqual(args, [None, "--speed 0", "--speed 1", "--speed 2", None, "--pictures xscreensaver",
                                None, "--screens each", "--screens primary"])
        # The folder chooser passes the folder after --pictures.
        self.assertEqual([f.get("arg") for f in root.iter("file")], ["--pictures %"])
        args.append("--pictures " + self.stage)
        # Each choice is a command line the program takes.
        for a in args:
            cmd = [self.path("usr/bin/z_palto"), "--version"] + (a.split() if a else [])
            self.assertEqual(subprocess.run(cmd, stdout=subprocess.DEVNULL).returncode, 0, a)


class PerUserSettings(DesktopCase):
    def test_an_installed_copy_keeps_each_users_settings_in_their_home(self):
        base = tempfile.mkdtemp(prefix="zp-users-")
        self.addCleanup(shutil.rmtree, base, True)
        user = User(self, base)
        stage = os.path.join(base, "stage")
        install(self, stage)
        prefix = os.path.join(stage, "usr")
        data = os.path.join(prefix, "share", "z_palto")
        # Pictures the screen tells apart, and an installed default of fast.
        xharness.write_pictures(data)
        with open(os.path.join(data, "Z_Palto.ini"), "wb") as f:
            f.write(b"2\r\n")
        os.chmod(stage, 0o755)

        def run(args):
            proc = subprocess.Popen([os.path.join(prefix, "bin", "z_palto"), *args],
                                    env=user.env(DISPLAY=self.xs.display, QT_QPA_PLATFORM="xcb"),
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **user.popen_args())
            self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
            return proc

        # The dialog opens on the installed default (fast); Up picks normal, OK saves it.
        p = run(["/c"])
        window = wait_until(lambda: self.xs.windows(TITLE), 5)
        self.assertTrue(window, "the dialog did not open")
        self.assertTrue(wait_until(lambda: self.xs.focused_window() == window[0]))
        time.sleep(0.1)
        self.xs.xdotool("key", "Up")
        self.xs.xdotool("mousemove", str(OK[0]), str(OK[1]), "click", "1")
        self.assertEqual(p.wait(5), 0, p.stdout.read())
        settings = os.path.join(user.home, ".config", "z_palto")
        with open(os.path.join(settings, "Z_Palto.ini"), "rb") as f:
            self.assertEqual(f.read(), b"1\r\n")
        for d in (settings, os.path.dirname(settings)):
            st = os.stat(d)
            self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (user.uid, 0o700), d)
        with open(os.path.join(data, "Z_Palto.ini"), "rb") as f:
            self.assertEqual(f.read(), b"2\r\n", "the installed default is untouched")

        # The next run, through XScreenSaver's link, uses the user's normal speed: picture 0
        # stays past the 7 s at which the fast default would replace it.
        hack = os.path.join(prefix, "libexec", "xscreensaver", "z_palto")
        proc = subprocess.Popen([hack, "--root"], env=user.env(DISPLAY=self.xs.display, QT_QPA_PLATFORM="xcb"),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **user.popen_args())
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        started = time.monotonic()
        self.assertTrue(wait_until(lambda: self.xs.windows("Form1"), 5), "the saver did not start")
        wait_until(lambda: time.monotonic() - started > 9.5, 12, step=0.5)
        cx, cy = (800 - CENTRE_SIZE[0]) // 2, (600 - CENTRE_SIZE[1]) // 2
        self.screenshot("installed-user")
        self.assertEqual(self.xs.colours(cx, cy, *CENTRE_SIZE), {COLOURS[0]})
        proc.terminate()
        self.assertIsNotNone(proc.wait(3))


if __name__ == "__main__":
    unittest.main()
