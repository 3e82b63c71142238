"""A folder of photographs on a real X server: --pictures shows them fitted to the layout
(the centre whole on black, the cells filled), and a folder that gives nothing shows the
bundled pictures with one line on stderr."""

import os
import time
import unittest

from xharness import COLOURS, DesktopCase, wait_until
from harness.pictures import LANDSCAPE, PORTRAIT, write_photo_folder

BLACK = (0, 0, 0)
W, H = 1280, 720
SCALE = min(W / 800, H / 600)                          # 1.2
CENTRE = (round(480 * SCALE), round(300 * SCALE))      # 576 x 360
CELL = (round(360 * SCALE), round(270 * SCALE))        # 432 x 324
CX, CY = (W - CENTRE[0]) // 2, (H - CENTRE[1]) // 2
GL, GT = round((W - 2 * CELL[0]) / 2), round((H - 2 * CELL[1]) / 2)

def near(a, b, by=12):
    return all(abs(x - y) <= by for x, y in zip(a, b))


class FolderOnScreen(DesktopCase):
    screen = (W, H)

    def photo_dir(self):
        folder = os.path.join(self.tmp, "photos")
        os.mkdir(folder)
        write_photo_folder(folder)
        return folder

    def env(self):
        return {"XDG_CACHE_HOME": os.path.join(self.tmp, "cache")}

    def test_photographs_fitted_to_the_layout(self):
        p = self.start_saver(self.program_dir(speed=b"2\r\n"), ["--pictures", self.photo_dir()], self.env())
        # Step 1 at 1 s, its transition done by 2.8 s: a photograph whole in the centre slot.
        # On a busy machine the photograph (decoded at low priority) may come later in the
        # step, and is shown when it comes; the centre shows photographs until about 9 s.
        wait_until(lambda: p.elapsed() > 3.0, 5)
        wait_until(lambda: any(near(self.xs.pixel(W // 2, H // 2), c) for c in LANDSCAPE + PORTRAIT) or
                   p.elapsed() > 8.0, 8)
        time.sleep(0.5)  # its transition through
        self.screenshot("pictures-centre")
        middle = self.xs.pixel(W // 2, H // 2)
        self.assertTrue(any(near(middle, c) for c in LANDSCAPE + PORTRAIT), middle)
        self.assertEqual(self.xs.colours(CX - 4, CY - 4, 4, CENTRE[1] + 8), {BLACK}, "nothing outside the slot")
        if any(near(middle, c) for c in PORTRAIT):
            # A portrait one: 240 x 360 in the middle of the slot, black beside it.
            self.assertEqual(self.xs.colours(CX, CY, 150, CENTRE[1]), {BLACK})
        else:
            # A landscape one (3:2 in a 16:10 slot): 540 x 360, 18 black columns each side.
            self.assertEqual(self.xs.colours(CX, CY, 16, CENTRE[1]), {BLACK})
            self.assertTrue(near(self.xs.pixel(CX + 22, CY + 2), middle))

        # Step 5 at 13 s: the first cell, filled edge to edge with one photograph (alone
        # until step 7 at 21 s).
        wait_until(lambda: p.elapsed() > 15.5, 16)
        wait_until(lambda: any(near(self.xs.pixel(GL + 1, GT + 1), c) for c in LANDSCAPE + PORTRAIT) or
                   p.elapsed() > 19.0, 5)
        time.sleep(0.5)
        self.screenshot("pictures-first-cell")
        corner, far = self.xs.pixel(GL + 1, GT + 1), self.xs.pixel(GL + CELL[0] - 2, GT + CELL[1] - 2)
        self.assertTrue(any(near(corner, c) for c in LANDSCAPE + PORTRAIT), corner)
        self.assertTrue(near(corner, far), (corner, far))
        self.assertEqual(self.xs.colours(GL + CELL[0] + 1, GT, CELL[0] - 2, CELL[1]), {BLACK}, "the next cell waits")
        self.assertTrue(p.running(), "the saver ended")

    def test_a_stalled_folder_holds_up_neither_the_screen_nor_the_exit(self):
        # Every open under the folder held 3 s, as a hung network share: the screen is
        # covered and a key ends the saver as quickly as ever, while the folder is still read.
        shim = os.path.join(os.environ.get("ZP_BUILD_DIR", ""), "bin", "libzp-slow-files.so")
        if not os.path.exists(shim):
            self.skipTest("the slow-files library is not built")
        folder = self.photo_dir()
        env = dict(self.env(), LD_PRELOAD=shim, ZP_SLOW_PATH=folder, ZP_SLOW_OPEN_MS="3000")
        p = self.start_saver(self.program_dir(speed=b"2\r\n"), ["--pictures", folder], env)
        self.assertLess(p.elapsed(), 2.5, "covering the screen waited for the folder")
        wait_until(lambda: p.elapsed() > 2.0, 3)
        self.assertEqual(self.xs.colours(0, 0, W, 40), {BLACK})
        self.xs.xdotool("key", "x")
        pressed = time.monotonic()
        self.assertIsNotNone(p.wait(2.0), "a key did not end the saver")
        self.assertLess(time.monotonic() - pressed, 1.0)

    def test_a_folder_that_gives_nothing_shows_the_bundled_pictures(self):
        empty = os.path.join(self.tmp, "empty")
        os.mkdir(empty)
        for folder in (os.path.join(self.tmp, "missing"), empty):
            with self.subTest(folder=folder):
                p = self.start_saver(self.program_dir(name="prog-" + os.path.basename(folder), speed=b"2\r\n"),
                                     ["--pictures", folder], self.env())
                wait_until(lambda: p.elapsed() > 3.0, 5)
                self.assertEqual(self.xs.pixel(W // 2, H // 2), COLOURS[0])
                p.proc.terminate()
                p.wait(5)
                lines = [line for line in p.output().splitlines() if folder in line]
                self.assertEqual(len(lines), 1, p.output())


if __name__ == "__main__":
    unittest.main()
