"""The settings dialog on a real X server, driven by real keys and clicks."""

import os
import shutil
import time
import unittest

from xharness import DesktopCase, wait_until

TITLE = "MIRAVEX ﾎﾟﾙｶﾞ  設定"
# The client area as designed: 5070, 3150 and 5070 x 5370 twips at 96 dpi (the speed's
# controls in the first 2550, the pictures' group under them).
CLIENT = (338, 210, 338, 358)
# Centres of the controls on the screen, from their twips.
OK = (CLIENT[0] + 235 + 48, CLIENT[1] + 24 + 17)
CANCEL = (CLIENT[0] + 234 + 48, CLIENT[1] + 73 + 17)
# The options sit in the frame at 23, 11; "早い" is the third.
FAST = (CLIENT[0] + 23 + 17 + 40, CLIENT[1] + 11 + 100 + 10)
WHITE = (255, 255, 255)
PICKER = "画像のフォルダを選択"
# From the speed's options, Tab passes the pictures' group (the folder's text, two buttons,
# three check boxes) before it comes round to OK.
TABS_TO_OK = ["Tab"] * 7


class Dialog(DesktopCase):
    def open_dialog(self, speed, name="prog"):
        d = self.program_dir(name, speed=speed)
        p = self.start(d, ["/c"])
        window = p.window(TITLE)
        self.assertIsNotNone(window, "the dialog did not open")
        self.assertTrue(wait_until(lambda: self.xs.focused_window() == window), "the dialog has no focus")
        time.sleep(0.1)
        p.dialog = window
        return d, p

    def click(self, at):
        self.xs.xdotool("mousemove", str(at[0]), str(at[1]), "click", "1")

    def ini(self, d):
        path = os.path.join(d, "Z_Palto.ini")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def test_window_as_designed(self):
        _, p = self.open_dialog(b"1\r\n")
        self.assertEqual(self.xs.geometry(p.dialog), CLIENT)
        self.assertEqual(self.xs.pixel(CLIENT[0] + 3, CLIENT[1] + CLIENT[3] - 3), WHITE, "white background")
        self.assertEqual(self.xs.pixel(CLIENT[0] + 200, CLIENT[1] + 150), WHITE)
        # The captions are drawn in a real font: dark pixels where "遅い" stands in the frame.
        caption = self.xs.colours(CLIENT[0] + 23 + 17 + 20, CLIENT[1] + 11 + 32 + 2, 40, 16)
        self.assertTrue(any(sum(c) < 200 for c in caption), "no caption drawn for the first option")
        self.screenshot("dialog")
        self.screenshot("dialog-linux", crop=(CLIENT[0] - 10, CLIENT[1] - 10, CLIENT[0] + CLIENT[2] + 10,
                                              CLIENT[1] + CLIENT[3] + 10))
        self.assertTrue(p.running())

    # stored content, keys, how it ends, what the file then holds (None: unchanged)
    CASES = [
        ("Down, Down from slow, OK", b"0\r\n", ["Down", "Down"], "ok", b"2\r\n"),
        ("slow kept, OK", b"0\r\n", [], "ok", b"0\r\n"),
        ("fast kept, OK", b"2\r\n", [], "ok", b"2\r\n"),
        ("Down from fast goes round to slow", b"2\r\n", ["Down"], "ok", b"0\r\n"),
        ("Up from normal", b"1\r\n", ["Up"], "ok", b"0\r\n"),
        ("an odd file selects normal", b"9x", [], "ok", b"1\r\n"),
        ("no file selects normal", None, [], "ok", b"1\r\n"),
        ("Tab to OK, Space", b"2\r\n", TABS_TO_OK + ["space"], "", b"2\r\n"),
        ("Tab round comes back to the selected option", b"0\r\n", ["Tab"] * 9 + ["Down"], "ok", b"1\r\n"),
        ("a click on fast, OK", b"0\r\n", [FAST], "ok", b"2\r\n"),
        ("Cancel after a change", b"2\r\n", ["Up"], "cancel", None),
        ("Tab on to Cancel, Space", b"0\r\n", ["Down"] + TABS_TO_OK + ["Tab", "space"], "", None),
        ("Shift+Tab from the options to Cancel, Space", b"1\r\n", ["Down", "shift+Tab", "space"], "", None),
        ("the close box after a change", b"0\r\n", ["Down"], "close", None),
        ("SIGTERM after a change", b"0\r\n", ["Down"], "sigterm", None),
        ("Esc, and Enter on an option, do nothing", b"1\r\n", ["Escape", "Return", "KP_Enter"], "still", None),
        ("Tab to OK, Enter clicks it", b"0\r\n", ["Down"] + TABS_TO_OK + ["Return"], "", b"1\r\n"),
        ("Space on the check boxes, OK", b"1\r\n", ["Tab"] * 4 + ["space", "Tab", "space", "Tab", "Tab", "space"], "ok",
         b"1\r\nCells=whole\r\nFit=screen\r\n"),
        ("Shift+Tab to Cancel, keypad Enter clicks it", b"2\r\n", ["Up", "shift+Tab", "KP_Enter"], "", None),
    ]

    def test_choices_and_endings(self):
        for name, stored, keys, ending, expected in self.CASES:
            with self.subTest(name):
                d, p = self.open_dialog(stored)
                files = set(os.listdir(d))
                for k in keys:
                    if isinstance(k, tuple):
                        self.click(k)
                    else:
                        self.xs.xdotool("key", k)
                    time.sleep(0.05)
                if ending == "ok":
                    self.click(OK)
                elif ending == "cancel":
                    self.click(CANCEL)
                elif ending == "close":
                    self.xs.close_window(p.dialog)
                elif ending == "sigterm":
                    self.send_signal(p)
                elif ending == "still":
                    time.sleep(0.5)
                    self.assertTrue(p.running(), "Esc or Enter on an option ended the dialog")
                    self.assertEqual(self.ini(d), stored)
                    self.click(CANCEL)
                self.assertEnds(p, within=2.0)
                self.assertEqual(self.ini(d), stored if expected is None else expected)
                # The settings file is all that may have come; no temporary file is left.
                written = {"Z_Palto.ini"} if expected is not None else set()
                self.assertEqual(sorted(os.listdir(d)), sorted(files | written))
                shutil.rmtree(d)

    def test_the_folder_picker_by_keyboard(self):
        # Typed by XTEST, which has keys for ASCII only (other paths: the headless tests).
        photos = os.path.join(self.tmp, "photos", "2026")
        os.makedirs(photos)
        for typed, ending, expected in (
                (photos, "Return", b"0\r\nPictures=" + photos.encode() + b"\r\n"),
                (photos, "Escape", b"0\r\n")):
            with self.subTest(ending):
                d, p = self.open_dialog(b"0\r\n", "prog-" + ending)
                # Tab to the browse button, Space opens the picker over the dialog.
                self.xs.xdotool("key", "Tab", "Tab", "space")
                picker = p.window(PICKER)
                self.assertIsNotNone(picker, "no folder picker")
                self.assertTrue(wait_until(lambda: self.xs.focused_window() == picker), "the picker has no focus")
                time.sleep(0.3)
                self.xs.xdotool("key", "ctrl+a")
                self.xs.xdotool("type", "--delay", "5", typed)
                time.sleep(0.2)
                if ending == "Return":
                    self.screenshot("dialog-folder-picker")
                # Esc closes the completion list the typing opened, then the picker; a
                # second Esc that reaches the dialog does nothing there.
                self.xs.xdotool("key", *([ending] if ending == "Return" else [ending, ending]))
                self.assertTrue(wait_until(lambda: not self.xs.windows(PICKER)), "the picker stayed")
                self.assertTrue(wait_until(lambda: self.xs.focused_window() == p.dialog), "the dialog has no focus back")
                time.sleep(0.2)
                if ending == "Return":
                    self.screenshot("dialog-linux-folder", crop=(CLIENT[0] - 10, CLIENT[1] - 10,
                                                                 CLIENT[0] + CLIENT[2] + 10, CLIENT[1] + CLIENT[3] + 10))
                self.assertTrue(p.running())
                self.assertEqual(self.ini(d), b"0\r\n", "nothing is written before OK")
                # Back from the browse button to OK: the text, the options, Cancel, OK.
                self.xs.xdotool("key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "space")
                self.assertEnds(p, within=2.0)
                self.assertEqual(self.ini(d), expected)

    def test_a_failed_write_is_reported_and_loses_nothing(self):
        d, p = self.open_dialog(b"0\r\n")
        path = os.path.join(d, "Z_Palto.ini")
        os.chmod(path, 0o444)
        self.xs.xdotool("key", "Down")
        self.click(OK)
        self.assertTrue(wait_until(lambda: len(self.xs.windows(TITLE)) == 2), "no message box")
        time.sleep(0.2)
        self.screenshot("dialog-write-failed")
        self.assertTrue(p.running(), "the program waits for the message to be read")
        self.xs.xdotool("key", "Return")
        self.assertEnds(p, within=2.0, status=1)
        self.assertEqual(self.ini(d), b"0\r\n")
        self.assertEqual(os.listdir(d).count("Z_Palto.ini"), 1)
        self.assertFalse([f for f in os.listdir(d) if f.endswith(".tmp")])


if __name__ == "__main__":
    unittest.main()
