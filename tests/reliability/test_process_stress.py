"""The desktop program under stress: termination signals at every moment of a transition
and in bursts, a kill and the next launch, twenty launches at once, and the X server
going away. Each case on a private Xvfb with a fresh copy of the program."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_harness import Saver, Xvfb  # noqa: E402

BIN = os.environ.get("ZP_BIN", "")
PROGRAM = os.path.join(BIN, "z_palto")


def small_pictures():
    out = tempfile.mkdtemp(prefix="zp-pics-")
    subprocess.run([os.path.join(BIN, "zp-bench-pictures"), out, "640x480", "PNG"], check=True)
    return out


@unittest.skipUnless(os.access(PROGRAM, os.X_OK), "the desktop program is not built")
class Stress(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pictures = small_pictures()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pictures, True)

    def setUp(self):
        self.x = Xvfb(640, 480)
        self.addCleanup(self.x.close)

    def saver(self, **kw):
        s = Saver(PROGRAM, self.pictures, self.x.display, **kw)
        self.addCleanup(s.stop)
        return s.start()

    def in_transition(self, s, offset_ms):
        """Waits until `offset_ms` into the first transition (step 1's tick)."""
        tick = s.wait_for("tick", 1)[0]
        delay = tick[0] / 1e6 + offset_ms / 1000 - time.monotonic()
        if delay > 0:
            time.sleep(delay)

    def test_termination_signals_during_a_transition_end_it_cleanly(self):
        # Step 1's dissolve lasts 300 ms: early, middle and late in it, each signal once
        # and as a burst of ten. The program cleans up (its unload path shows the pointer
        # again), then ends by the signal itself, once, however many came.
        # ZP_SIGNAL_ROUNDS repeats the table, to show by hand that it never flakes.
        rounds = int(os.environ.get("ZP_SIGNAL_ROUNDS", "1"))
        for sig in [s for _ in range(rounds) for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)]:
            for offset in (5, 150, 290):
                for burst in (1, 10):
                    with self.subTest(signal=sig.name, offset_ms=offset, burst=burst):
                        s = self.saver()
                        self.in_transition(s, offset)
                        for _ in range(burst):
                            s.proc.send_signal(sig)
                        self.assertEqual(s.proc.wait(5), -sig)
                        trace = s.trace()
                        self.assertIn("end", [t[1] for t in trace], "it did not leave through its unload path")
                        self.assertEqual(trace[-1][1:], ("exit", [-sig]), "its clean-up did not run to the end")
                        s.stop()

    def test_after_a_kill_the_next_launch_runs(self):
        runtime = tempfile.mkdtemp(prefix="zp-run-")
        self.addCleanup(shutil.rmtree, runtime, True)
        for round_ in range(3):
            with self.subTest(round=round_):
                s = Saver(PROGRAM, self.pictures, self.x.display, runtime=runtime).start()
                self.in_transition(s, 100)
                s.proc.kill()
                s.proc.wait(5)
                s.stop()
        s = Saver(PROGRAM, self.pictures, self.x.display, runtime=runtime)
        self.addCleanup(s.stop)
        s.start()
        s.wait_for("tick", 1)
        self.assertIsNone(s.proc.poll(), "the launch after a kill did not keep running")

    def test_twenty_launches_at_once_leave_one_saver(self):
        runtime = tempfile.mkdtemp(prefix="zp-run-")
        self.addCleanup(shutil.rmtree, runtime, True)
        savers = [Saver(PROGRAM, self.pictures, self.x.display, runtime=runtime) for _ in range(20)]
        for s in savers:
            self.addCleanup(s.stop)
        for s in savers:
            s.start()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and sum(s.proc.poll() is None for s in savers) > 1:
            time.sleep(0.02)
        running = [s for s in savers if s.proc.poll() is None]
        self.assertEqual(len(running), 1, "not exactly one saver kept running")
        self.assertTrue(all(s.proc.returncode == 0 for s in savers if s not in running))
        running[0].wait_for("tick", 1)
        shown = self.x.windows()
        self.assertEqual(len(shown), 1, f"saver windows on the screen: {shown}")

    def test_the_x_server_going_away_ends_it(self):
        for offset in (100, 1500):  # during step 1's transition and after it
            with self.subTest(offset_ms=offset):
                x = Xvfb(640, 480)
                s = Saver(PROGRAM, self.pictures, x.display)
                self.addCleanup(s.stop)
                s.start()
                self.in_transition(s, offset)
                x.proc.kill()
                x.proc.wait()
                try:
                    status = s.proc.wait(5)
                except subprocess.TimeoutExpired:
                    self.fail("the program hangs once its X server is gone")
                self.assertGreaterEqual(status, 0, "it died of a signal instead of ending")
                s.stop()


if __name__ == "__main__":
    unittest.main()
