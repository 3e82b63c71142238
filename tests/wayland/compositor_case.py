"""What every Wayland suite's case shares, whatever the compositor: a user of the case's
own (the compositors refuse to run as root), a headless compositor made by the subclass's
make_compositor(), copies of the program that user can run, and the helpers a case starts
(`self.sessions`, each with a close()), all ended with the case."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.case import ProgramCase  # noqa: E402
from harness.processes import Started  # noqa: E402
from harness.program import program_dir  # noqa: E402
from harness.users import User  # noqa: E402

BIN = os.environ.get("ZP_QT_BIN", "")


class Saver(Started):
    """One run of the program, as the compositor's user."""

    def __init__(self, compositor, directory, args=(), env=None):
        environment = dict(compositor.env)
        environment.update(env or {})
        super().__init__([os.path.join(directory, "z_palto"), *args], environment, **compositor.as_user())


class CompositorCase(ProgramCase):
    tools = ()  # the programs the case needs; without one it is skipped, saying which

    @classmethod
    def setUpClass(cls):
        cls.user = None
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to make the unprivileged user the compositor runs as")
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("ZP_QT_BIN does not name the built program")
        for tool in cls.tools:
            if not shutil.which(tool):
                raise unittest.SkipTest(tool + " is not installed (scripts/install-deps test installs it)")
        cls.base = tempfile.mkdtemp(prefix="zp-wl-users-")
        cls.user = User(None, cls.base)

    @classmethod
    def tearDownClass(cls):
        if cls.user:
            cls.user.remove()
            shutil.rmtree(cls.base, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="zp-wl-")
        os.chmod(self.tmp, 0o755)
        os.chown(self.tmp, self.user.uid, self.user.gid)
        self.sessions = []
        self.compositor = self.make_compositor()

    def tearDown(self):
        self.end_programs()
        for s in self.sessions:
            s.close()
        self.compositor.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def program_dir(self, name="prog", speed=b"2\r\n"):
        d = os.path.join(self.tmp, name)
        os.mkdir(d)
        return program_dir(d, BIN, speed=speed, owner=self.user)

    def start(self, directory, args=(), env=None):
        return self.started(Saver(self.compositor, directory, args, env))
