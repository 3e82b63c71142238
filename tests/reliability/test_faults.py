"""The saver never holds the screen hostage: each fault below is set up as a machine in
trouble or another user would set it up, and in each the saver must still show, end on a
key or SIGTERM within a second, stay within its memory budget, and leave the next launch
free to run. One table of cases over one harness (a private Xvfb, a fresh copy of the
program beside its pictures, its trace)."""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_harness import Saver, Xvfb, gone, status_kb  # noqa: E402  (puts tests/ on the path)
from harness.pictures import black_png, picture_set  # noqa: E402
from harness.processes import wait_until  # noqa: E402
from harness.users import User  # noqa: E402

BIN = os.environ.get("ZP_BIN", "")
PROGRAM = os.path.join(BIN, "z_palto")
MIB = 1024 * 1024
# What the decoded pictures may take together, and what the rest of the program (Qt, the
# X connection, the frame, the transitions) may add to it at its peak.
PICTURE_BUDGET = 1024 * MIB
OVERHEAD = 400 * MIB


def small_set(directory):
    subprocess.run([os.path.join(BIN, "zp-bench-pictures"), directory, "640x480", "PNG"], check=True,
                   stdout=subprocess.DEVNULL)


def desktop_set(directory):
    """Pictures of the size a desktop shows: 4.3 MB PNGs in the centre, 1.4 MB the cells."""
    subprocess.run([os.path.join(BIN, "zp-bench-pictures"), directory, "1920x1080", "PNG"], check=True,
                   stdout=subprocess.DEVNULL)


def delayed_reads(saver_dir, ms):
    """strace holding every read of the picture files for `ms`, as a slow disk would."""
    paths = sum((["-P", os.path.join(saver_dir, f"Z_Palto{n}.dat")] for n in [*range(7), "M"]), [])
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=read,pread64", *paths,
            "-e", f"inject=read,pread64:delay_enter={ms}ms"]


def slow_disk(**settings):
    """The environment for tests/reliability/slow_files.cpp to slow the picture files' reads."""
    return {"LD_PRELOAD": os.path.join(BIN, "libzp-slow-files.so"), "ZP_SLOW_PATH": ".dat",
            **{k: str(v) for k, v in settings.items()}}


def under_ulimit(option, value):
    return ["/bin/bash", "-c", f'ulimit {option} {value} && exec "$0" "$@"']


def delayed_open(path, seconds):
    """strace holding the program's open of one file for `seconds`, as a dead mount would."""
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-P", path, "-e", "trace=openat",
            "-e", f"inject=openat:delay_enter={seconds}s"]


def program_pid(s):
    """The program's own process: the launched one, or the child of strace that runs it
    (strace starts helpers of its own first)."""
    if not s.wrapper or s.wrapper[0] != "strace":
        return s.proc.pid
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{s.proc.pid}/task/{s.proc.pid}/children") as f:
                for child in f.read().split():
                    if os.path.basename(os.readlink(f"/proc/{child}/exe")) == "z_palto":
                        return int(child)
        except OSError:
            pass
        time.sleep(0.01)
    raise RuntimeError("strace started no program")


def remove_paths(*paths):
    for path in paths:
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, True)
        elif os.path.lexists(path):
            os.remove(path)


# The cases: pictures to set up, what the program runs under, and what must be true.
#   pictures(directory, saver_dir) writes the set; wrapper(saver_dir) gives the command the
#   program runs under; wait is the trace event (and count) before the program is ended.
CASES = [
    # Finding 1: a picture on a hung path (30 s on the open of picture 3).
    dict(name="hung open, key", pictures=small_set, end="key",
         wrapper=lambda d: delayed_open(os.path.join(d, "Z_Palto3.dat"), 30), wait=("tick", 1),
         missing=4),
    dict(name="hung open, SIGTERM", pictures=small_set, end="SIGTERM",
         wrapper=lambda d: delayed_open(os.path.join(d, "Z_Palto3.dat"), 30), wait=("tick", 1),
         missing=4),
    # A thread still stuck in that open when the key ends the saver: the next launch, at
    # once, is not taken for a second copy while the process waits on it.
    dict(name="hung open, key, launched again at once", pictures=small_set, end="key",
         wrapper=lambda d: delayed_open(os.path.join(d, "Z_Palto3.dat"), 30), wait=("tick", 1),
         missing=4, again_at_once=True),
    # Finding 2: threads and memory run short under ulimit -v with large pictures.
    dict(name="ulimit -v 1.2 GB, large pictures", pictures=lambda d: picture_set(d, black_png(8192, 4096)),
         end="SIGTERM", wrapper=lambda d: under_ulimit("-v", 1200000), wait=("tick", 1)),
    dict(name="ulimit -v 2.5 GB, large pictures", pictures=lambda d: picture_set(d, black_png(8192, 4096)),
         end="SIGTERM", wrapper=lambda d: under_ulimit("-v", 2500000), wait=("tick", 1)),
    # Finding 3: a file of 255 MB of zeros where a picture should be, under ulimit -v 800000.
    dict(name="255 MB of zeros, ulimit -v 800000",
         pictures=lambda d: (small_set(d), picture_set(d, b"", 255 * 1000 * 1000, ["Z_Palto0.dat"])),
         end="key", wrapper=lambda d: under_ulimit("-v", 800000), wait=("tick", 1)),
    # Finding 4: eight small files that decode to 8192 x 4096 each, as they are and padded
    # to 255 MB; and 16-bit channels, which Qt reads at 8 bytes a pixel.
    dict(name="bomb set", pictures=lambda d: picture_set(d, black_png(8192, 4096)), end="key", wait=("picture", 8),
         peak=PICTURE_BUDGET + OVERHEAD, loaded=8),
    dict(name="bomb set padded to 255 MB",
         pictures=lambda d: picture_set(d, black_png(8192, 4096), 255 * 1000 * 1000),
         end="key", wait=("picture", 8), peak=PICTURE_BUDGET + OVERHEAD, loaded=8),
    # Finding 6: another client destroys or unmaps the saver window; it ends by itself.
    dict(name="window destroyed by another client", pictures=small_set, end="xdotool windowclose",
         wait=("tick", 1)),
    dict(name="window unmapped by another client", pictures=small_set, end="xdotool windowunmap",
         wait=("tick", 1)),
    # Finding 7: a soft limit of 12 descriptors is raised to the hard one, so it runs.
    dict(name="ulimit -Sn 12", pictures=small_set, end="key", wrapper=lambda d: under_ulimit("-Sn", 12),
         wait=("tick", 1)),
    dict(name="16-bit bomb set", pictures=lambda d: picture_set(d, black_png(8192, 4096, 16)), end="SIGTERM",
         wait=("picture", 8), peak=PICTURE_BUDGET + OVERHEAD + 256 * MIB, loaded=8),
    # Round three, finding 1: memory runs out after the window is up, for a reveal map or
    # the copy beneath a transition. Each transition that cannot have its memory shows its
    # picture without the effect, and the whole cycle goes on to the next one's first step.
    dict(name="bomb set, ulimit -v 750000, a whole cycle", pictures=lambda d: picture_set(d, black_png(8192, 4096)),
         end="key", wrapper=lambda d: under_ulimit("-v", 750000), wait=("tick", 15), cycle=True),
    dict(name="4096 x 3072 set on 3840 x 2160, ulimit -v 650000, a whole cycle", screen=(3840, 2160),
         pictures=lambda d: picture_set(d, black_png(4096, 3072)), end="key",
         wrapper=lambda d: under_ulimit("-v", 650000), wait=("tick", 15), cycle=True),
    dict(name="4096 x 3072 set on 3840 x 2160, ulimit -v 700000, a whole cycle", screen=(3840, 2160),
         pictures=lambda d: picture_set(d, black_png(4096, 3072)), end="SIGTERM",
         wrapper=lambda d: under_ulimit("-v", 700000), wait=("tick", 15), cycle=True),
    # Round four, finding 7: a slow disk. Each picture is read in few large pieces, one a
    # step is waiting for first, and a picture late for its step is shown as it arrives (its
    # transition from then on), not a cycle later: picture 0 shows in the first cycle, and
    # picture 5 in its step. shown=[(handle, step)]: picture n has handle n + 1.
    dict(name="100 ms a read (strace), a whole cycle", pictures=desktop_set, end="key",
         wrapper=lambda d: delayed_reads(d, 100), wait=("tick", 15), cycle=True, shown=[(1, 1), (6, 3)]),
    dict(name="300 ms a read, a whole cycle", pictures=desktop_set, end="key",
         env=slow_disk(ZP_SLOW_READ_MS=300), wait=("tick", 15), cycle=True, shown=[(1, 1), (6, 3)]),
    dict(name="4 MB/s, a whole cycle", pictures=desktop_set, end="SIGTERM",
         env=slow_disk(ZP_SLOW_BYTES_PER_S=4000000), wait=("tick", 15), cycle=True, shown=[(1, 1), (6, 3)]),
    dict(name="1 MB/s, a whole cycle", pictures=desktop_set, end="key",
         env=slow_disk(ZP_SLOW_BYTES_PER_S=1000000), wait=("tick", 15), cycle=True, shown=[(1, 1)]),
    # ... and before the window: no memory for the frame. One line, status 1, nothing shown.
    dict(name="15360 x 8640 screen, ulimit -v 670000", screen=(15360, 8640), pictures=small_set,
         wrapper=lambda d: under_ulimit("-v", 670000), refuses="no memory for a frame of 15360 x 8640 pixels"),
]
# A transition starts at each of these steps of the cycle and ends with a "done".
TRANSITIONS_IN_A_CYCLE = 7


@unittest.skipUnless(os.access(PROGRAM, os.X_OK), "the desktop program is not built")
class Faults(unittest.TestCase):
    def pictures(self, make):
        d = tempfile.mkdtemp(prefix="zp-faults-")
        self.addCleanup(shutil.rmtree, d, True)
        make(d)
        return d

    def end(self, s, pid, how):
        """Ends the program by a key or SIGTERM; returns the seconds until it was gone."""
        start = time.monotonic()
        if how == "key":
            self.x.xdotool("key", "a", check=True)
        elif how.startswith("xdotool"):
            self.x.xdotool(how.split()[1], str(self.x.windows()[0]), check=True)
        else:
            os.kill(pid, signal.SIGTERM)
        while not gone(pid) and time.monotonic() - start < 10:
            time.sleep(0.002)
        return time.monotonic() - start

    def assert_shown_in_its_step(self, trace, handle, step):
        """The picture of `handle` was there for its step in the first cycle, or was shown
        as it arrived before the step ended."""
        ticks = {}
        for t in trace:
            if t[1] == "tick":
                ticks.setdefault(t[2][0], t[0])  # the first cycle's
        came = next((t[0] for t in trace if t[1] == "picture" and t[2][0] == handle), None)
        late = next((t[0] for t in trace if t[1] == "late" and t[2][0] == handle), None)
        self.assertIsNotNone(came, f"picture handle {handle} never arrived")
        if came <= ticks[step]:
            return
        self.assertTrue(late is not None and late < ticks[step + 1],
                        f"picture handle {handle} came {(came - ticks[step]) / 1000:.0f} ms after its step "
                        f"and was not shown in it")

    def stderr(self, s):
        with open(os.path.join(s.dir, "stderr.txt"), errors="replace") as f:
            return f.read()

    def test_every_fault_ends_at_once_within_the_budget_and_the_next_launch_runs(self):
        if not shutil.which("strace"):
            self.skipTest("strace is not installed")
        only = os.environ.get("ZP_FAULTS_ONLY")  # a case's name, to run it alone by hand
        chosen = [case for case in CASES if not only or case["name"] == only]
        # The cases that run a whole cycle (about 50 s each) are started together, each on
        # a display of its own, and then checked one by one.
        started = [(case, self.start_case(case)) for case in chosen if case.get("cycle")]
        for case in chosen:
            with self.subTest(case["name"]):
                if case.get("cycle"):
                    self.check_case(case, *next(run for c, run in started if c is case))
                else:
                    self.check_case(case, *self.start_case(case))

    def start_case(self, case):
        # A display of its own, so that what one case leaves behind cannot touch the next.
        x = Xvfb(*case.get("screen", (640, 480)))
        self.addCleanup(x.close)
        pictures = self.pictures(case["pictures"])
        runtime = tempfile.mkdtemp(prefix="zp-run-")
        self.addCleanup(shutil.rmtree, runtime, True)
        s = Saver(PROGRAM, pictures, x.display, runtime=runtime)
        self.addCleanup(s.stop)
        if "wrapper" in case:
            s.wrapper = case["wrapper"](s.dir)
        s.env.update(case.get("env", {}))
        s.start()
        return x, s, runtime

    def check_case(self, case, x, s, runtime):
        self.x = x
        if "refuses" in case:
            self.assertEqual(s.proc.wait(10), 1)
            lines = self.stderr(s).splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(case["refuses"], lines[0])
            self.assertNotIn("present", [t[1] for t in s.trace()], "a frame was presented")
            self.assertEqual(self.x.windows(), [], "a saver window is on the screen")
            x.close()
            return
        pid = program_pid(s)
        event, count = case["wait"]
        s.wait_for(event, count, timeout=120 if case.get("cycle") else 60)
        self.assertFalse(gone(pid), f"the program ended by itself: {s.trace()} {self.stderr(s)}")
        self.assertEqual(len(self.x.windows()), 1, "no saver window on the screen")
        self.assertFalse(self.x.cursor_visible(), "the pointer is not hidden")
        if case.get("cycle"):
            done = [t for t in s.trace() if t[1] == "done"]
            self.assertGreaterEqual(len(done), TRANSITIONS_IN_A_CYCLE, "a transition of the cycle did not end")
        arrived = [t for t in s.trace() if t[1] == "picture"]
        for handle, step in case.get("shown", []):
            self.assert_shown_in_its_step(s.trace(), handle, step)
        if "missing" in case:
            self.assertNotIn(case["missing"], [t[2][0] for t in arrived], "the hung picture arrived")
        if "loaded" in case:
            self.assertEqual(sum(1 for t in arrived if t[2][1] > 0), case["loaded"], "pictures did not load")
        peak = status_kb(pid, "VmHWM") * 1024
        if "peak" in case:
            self.assertLess(peak, case["peak"], f"peak resident set {peak / MIB:.0f} MiB")

        seconds = self.end(s, pid, case["end"])
        self.assertLess(seconds, 1.0, f"{case['end']} took {seconds:.2f} s to end the saver")
        self.assertTrue(wait_until(self.x.cursor_visible, 1, 0.01), "the pointer stayed hidden")
        self.assertEqual(self.x.windows(), [], "a saver window stayed on the screen")
        if "wrapper" not in case or case["wrapper"](s.dir)[0] != "strace":
            expected = -signal.SIGTERM if case["end"] == "SIGTERM" else 0
            self.assertEqual(s.proc.wait(5), expected)
        self.assertNotIn("Aborted", self.stderr(s))
        self.assertEqual(s.trace()[-1][1], "exit", "it did not end through its clean-up")
        if not case.get("again_at_once"):
            s.stop()

        # The next launch, in the same runtime directory, is not locked out.
        after = Saver(PROGRAM, self.pictures(small_set), self.x.display, runtime=runtime)
        self.addCleanup(after.stop)
        after.start()
        after.wait_for("tick", 1)
        self.assertIsNone(after.proc.poll(), "the next launch did not keep running")
        after.stop()
        self.x.close()


    # Another client holds the grabs (a menu left open, a virtual machine's window): keys,
    # buttons and moves go to it, yet each still ends the saver.
    GRABS = [
        ("keyboard and pointer held, a key", True, ["key", "a"]),
        ("keyboard and pointer held, a button over black", True, ["click", "1"]),
        ("keyboard and pointer held, a move", True, ["mousemove_relative", "--", "0", "-1"]),
        ("keyboard held, a key", False, ["key", "a"]),
    ]

    def test_input_ends_it_whoever_holds_the_grabs(self):
        holder_code = (
            "import sys, time\n"
            "from Xlib import X, display\n"
            "d = display.Display(); root = d.screen().root\n"
            "w = root.create_window(0, 0, 10, 10, 0, X.CopyFromParent, override_redirect=True,\n"
            "                       event_mask=X.KeyPressMask | X.ButtonPressMask | X.PointerMotionMask)\n"
            "w.map(); d.sync(); time.sleep(0.2)\n"
            "assert w.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime) == X.GrabSuccess\n"
            "if sys.argv[1] == 'both':\n"
            "    assert w.grab_pointer(False, X.ButtonPressMask | X.PointerMotionMask, X.GrabModeAsync,\n"
            "                          X.GrabModeAsync, X.NONE, X.NONE, X.CurrentTime) == X.GrabSuccess\n"
            "d.sync(); print('held', flush=True); time.sleep(600)\n")
        for name, pointer_too, action in self.GRABS:
            with self.subTest(name), contextlib.ExitStack() as done:
                x = Xvfb(640, 480)
                done.callback(x.close)
                x.xdotool("mousemove", "600", "450", check=True)  # over black, away from the pictures
                holder = subprocess.Popen(["/usr/bin/python3", "-c", holder_code, "both" if pointer_too else "keyboard"],
                                          stdout=subprocess.PIPE, text=True, env=dict(os.environ, DISPLAY=x.display))
                done.callback(holder.stdout.close)
                done.callback(holder.wait)
                done.callback(holder.kill)
                self.assertEqual(holder.stdout.readline().strip(), "held")
                s = Saver(PROGRAM, self.pictures(small_set), x.display)
                done.callback(s.stop)
                s.start()
                s.wait_for("tick", 1)
                self.assertIsNone(s.proc.poll(), f"the saver ended by itself: {self.stderr(s)}")
                self.assertEqual(len(x.windows()), 1, "no saver window on the screen")
                start = time.monotonic()
                x.xdotool(*action, check=True)
                self.assertEqual(s.proc.wait(2), 0, self.stderr(s))
                self.assertLess(time.monotonic() - start, 1.0)
                self.assertEqual(x.windows(), [], "a saver window stayed on the screen")

    # A stalled home directory: the settings file's open made to wait (tests/reliability/
    # slow_files.cpp), or every fsync. The saver or the dialog comes up without the file (the
    # defaults) rather than wait, a termination signal ends the program within a second in
    # either mode whatever file operation is pending, and one that comes during the
    # start-up ends it before anything reaches the screen.
    SETTINGS_STALLED = [
        # name, arguments, open held (ms), fsync held (ms), OK pressed, shown before the signal
        ("saver, open held 30 s", [], 30000, 0, False, True),
        ("dialog, open held 30 s", ["/c"], 30000, 0, False, True),
        ("saver, signal during a start-up slowed by 0.1 s an open", [], 100, 0, False, False),
        ("dialog, OK with an fsync held 8 s", ["/c"], 0, 8000, True, True),
    ]

    def test_a_stalled_settings_file_holds_neither_the_screen_nor_a_signal(self):
        shim = os.path.join(BIN, "libzp-slow-files.so")
        if not os.path.exists(shim):
            self.skipTest("the slow-files library is not built")
        for name, args, open_ms, fsync_ms, press_ok, shown in self.SETTINGS_STALLED:
            with self.subTest(name), contextlib.ExitStack() as done:
                x = Xvfb(640, 480)
                done.callback(x.close)
                s = Saver(PROGRAM, self.pictures(small_set), x.display, args=args)
                done.callback(s.stop)
                ini = os.path.join(s.dir, "Z_Palto.ini")
                with open(ini, "rb") as f:
                    before = f.read()
                s.env.update(LD_PRELOAD=shim, ZP_SLOW_PATH=ini, ZP_SLOW_OPEN_MS=str(open_ms),
                             ZP_SLOW_FSYNC_MS=str(fsync_ms))
                s.start()
                s.wait_for("start")  # the settings are read next
                if shown:
                    self.assertTrue(wait_until(x.windows, 3), "nothing came up while the file was held")
                if press_ok:
                    # The dialog's OK, at its place on the screen (96 dpi, no window manager).
                    x.xdotool("mousemove", "621", "251", "click", "1", check=True)
                    time.sleep(0.5)
                self.assertIsNone(s.proc.poll(), "it ended by itself")
                self.assertEqual(bool(x.windows()), shown)
                start = time.monotonic()
                s.proc.send_signal(signal.SIGTERM)
                while s.proc.poll() is None and time.monotonic() - start < 5:
                    if not shown and x.windows():
                        self.fail("a window came up after the signal")
                    time.sleep(0.005)
                self.assertLess(time.monotonic() - start, 1.0, "SIGTERM did not end it within a second")
                self.assertEqual(s.proc.returncode, -signal.SIGTERM)
                self.assertEqual(x.windows(), [])
                events = [t[1] for t in s.trace()]
                if not shown:
                    self.assertNotIn("shown", events, "a frame reached the screen after the signal")
                    self.assertEqual(events[-1], "exit", "it did not end through its clean-up")
                with open(ini, "rb") as f:
                    self.assertEqual(f.read(), before, "the settings file changed")

    # Finding 7: a hard limit below what the program needs: one line, status 1, no window.
    def test_too_few_descriptors_end_it_before_any_window(self):
        pictures = self.pictures(small_set)
        for limit in (8, 12):
            with self.subTest(limit=limit), contextlib.ExitStack() as done:
                x = Xvfb(640, 480)
                done.callback(x.close)
                s = Saver(PROGRAM, pictures, x.display, wrapper=under_ulimit("-n", limit))
                done.callback(s.stop)
                start = time.monotonic()
                s.start()
                self.assertEqual(s.proc.wait(5), 1)
                self.assertLess(time.monotonic() - start, 1.0)
                lines = self.stderr(s).splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(f"only {limit} files may be open at once", lines[0])
                self.assertNotIn("start", [t[1] for t in s.trace()], "the saver started")

    # Finding 5: another local user takes the lock's name in /tmp (XDG_RUNTIME_DIR unset)
    # and holds a lock on it; in the second case also the name of the fallback directory.
    def test_a_lock_another_user_holds_does_not_keep_the_saver_away(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to create the two users")
        base = tempfile.mkdtemp(prefix="zp-users-")
        self.addCleanup(shutil.rmtree, base, True)
        victim, other = User(self, base), User(self, base)
        lock = f"/tmp/z_palto-{victim.uid}.lock"
        fallback = f"/tmp/z_palto-{victim.uid}"
        for case in ("lock file taken", "lock file and its fallback directory taken"):
            with self.subTest(case), contextlib.ExitStack() as done:
                done.callback(remove_paths, lock, fallback, f"/tmp/runtime-{victim.name}")
                if case != "lock file taken":
                    os.mkdir(fallback, 0o777)
                    os.chown(fallback, other.uid, other.gid)
                    os.chmod(fallback, 0o777)
                holder = subprocess.Popen(
                    ["/usr/bin/python3", "-c",
                     "import fcntl, os, sys, time\n"
                     "fd = os.open(sys.argv[1], os.O_CREAT | os.O_RDWR, 0o666); os.fchmod(fd, 0o666)\n"
                     "fcntl.flock(fd, fcntl.LOCK_EX); print('held', flush=True); time.sleep(600)", lock],
                    stdout=subprocess.PIPE, text=True, **other.popen_args())
                done.callback(holder.stdout.close)
                done.callback(holder.wait)
                done.callback(holder.kill)
                self.assertEqual(holder.stdout.readline().strip(), "held")

                x = Xvfb(640, 480)
                done.callback(x.close)
                s = Saver(PROGRAM, self.pictures(small_set), x.display, popen_args=victim.popen_args())
                done.callback(s.stop)
                s.env.pop("XDG_RUNTIME_DIR")
                s.env.update(USER=victim.name, LOGNAME=victim.name)
                subprocess.run(["chown", "-R", f"{victim.uid}:{victim.gid}", s.dir], check=True)
                os.chmod(s.dir, 0o755)
                s.start()
                s.wait_for("tick", 1)
                self.assertIsNone(s.proc.poll(), "the saver ended because of the other user's lock")
                start = time.monotonic()
                x.xdotool("key", "a", check=True)
                self.assertEqual(s.proc.wait(5), 0)
                self.assertLess(time.monotonic() - start, 1.0)
                # The other user's file is as it was: nobody's lock was taken away.
                self.assertEqual(os.stat(lock).st_uid, other.uid)


if __name__ == "__main__":
    unittest.main()
