"""Run as the compositor's user: writes KWin's whole workspace to a PNG through its
ScreenShot2 DBus interface, which hands the pixels over a pipe.
Usage: kwin_screenshot.py BUS_ADDRESS OUT.png"""

import os
import sys

import dbus
from PIL import Image

bus = dbus.bus.BusConnection(sys.argv[1])
shots = dbus.Interface(bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"), "org.kde.KWin.ScreenShot2")
read, write = os.pipe()
meta = shots.CaptureWorkspace({"native-resolution": True}, dbus.types.UnixFd(write))
os.close(write)
data = bytearray()
while chunk := os.read(read, 1 << 20):
    data += chunk
width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
# QImage's ARGB32 formats: B, G, R, A in memory on this little-endian machine.
Image.frombuffer("RGBA", (width, height), bytes(data), "raw", "BGRA", stride, 1).convert("RGB").save(sys.argv[2])
