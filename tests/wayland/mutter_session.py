"""Run as the compositor's user: input into headless Mutter and screenshots of it. Mutter's
seat has no keyboard or pointer of its own; a RemoteDesktop session gives it both for as
long as the session lives, and a ScreenCast session tied to it hands the monitor's frames to
PipeWire, from which gst-launch takes one as a PNG.
Prints "ready" once the session runs, then reads commands on stdin, each answered by "done"
(or "failed: why"): "key CODE" (a Linux key code pressed and released), "move DX DY",
"button" (a left click), "wheel", "shot PATH".
Usage: mutter_session.py BUS_ADDRESS"""

import subprocess
import sys
import threading
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BTN_LEFT = 0x110

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
mutter = "org.gnome.Mutter"
desktop = dbus.Interface(bus.get_object(mutter + ".RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
                         mutter + ".RemoteDesktop")
session_path = desktop.CreateSession()
session_object = bus.get_object(mutter + ".RemoteDesktop", session_path)
session = dbus.Interface(session_object, mutter + ".RemoteDesktop.Session")
session_id = session_object.Get(mutter + ".RemoteDesktop.Session", "SessionId",
                                dbus_interface="org.freedesktop.DBus.Properties")
cast = dbus.Interface(bus.get_object(mutter + ".ScreenCast", "/org/gnome/Mutter/ScreenCast"), mutter + ".ScreenCast")
cast_session = dbus.Interface(
    bus.get_object(mutter + ".ScreenCast", cast.CreateSession({"remote-desktop-session-id": session_id})),
    mutter + ".ScreenCast.Session")
state = dbus.Interface(bus.get_object(mutter + ".DisplayConfig", "/org/gnome/Mutter/DisplayConfig"),
                       mutter + ".DisplayConfig").GetCurrentState()
connector = state[1][0][0][0]  # the first monitor's connector
no_options = dbus.Dictionary({}, signature="sv")  # typed: an empty dict's type cannot be guessed
stream = dbus.Interface(bus.get_object(mutter + ".ScreenCast", cast_session.RecordMonitor(connector, no_options)),
                        mutter + ".ScreenCast.Stream")
node = []
stream.connect_to_signal("PipeWireStreamAdded", lambda n: node.append(int(n)))
session.Start()
loop = GLib.MainLoop()
threading.Thread(target=loop.run, daemon=True).start()
for _ in range(200):
    if node:
        break
    time.sleep(0.05)
if not node:
    sys.exit("mutter_session: no PipeWire stream from the screen cast")


def shot(path):
    out = subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={node[0]}", "num-buffers=1", "!",
                          "videoconvert", "!", "pngenc", "!", "filesink", f"location={path}"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=20)
    if out.returncode != 0:
        raise RuntimeError(out.stdout.strip().replace("\n", " ")[-300:])


# A monitor plugged in: Mutter makes a virtual one for a screen cast of its own once the
# cast's consumer has taken the stream's size, and takes it away when that cast stops.
plugged = []


def plug(width, height):
    other = dbus.Interface(bus.get_object(mutter + ".ScreenCast", cast.CreateSession(no_options)),
                           mutter + ".ScreenCast.Session")
    virtual = dbus.Interface(bus.get_object(mutter + ".ScreenCast", other.RecordVirtual(no_options)),
                             mutter + ".ScreenCast.Stream")
    added = []
    virtual.connect_to_signal("PipeWireStreamAdded", lambda n: added.append(int(n)))
    other.Start()
    for _ in range(400):
        if added:
            break
        time.sleep(0.05)
    if not added:
        raise RuntimeError("no PipeWire stream for the virtual monitor")
    consumer = subprocess.Popen(["gst-launch-1.0", "-q", "pipewiresrc", f"path={added[0]}", "!",
                                 f"video/x-raw,width={width},height={height},max-framerate=60/1", "!", "fakesink"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    plugged.append((other, consumer))


def unplug():
    other, consumer = plugged.pop()
    other.Stop()
    consumer.terminate()
    consumer.wait(5)


def command(words):
    what = words[0]
    if what == "key":
        for pressed in (True, False):
            session.NotifyKeyboardKeycode(dbus.UInt32(int(words[1])), pressed)
    elif what == "move":
        session.NotifyPointerMotionRelative(float(words[1]), float(words[2]))
    elif what == "button":
        for pressed in (True, False):
            session.NotifyPointerButton(BTN_LEFT, pressed)
    elif what == "wheel":
        session.NotifyPointerAxisDiscrete(dbus.UInt32(0), 1)
    elif what == "shot":
        shot(words[1])
    elif what == "plug":
        plug(int(words[1]), int(words[2]))
    elif what == "unplug":
        unplug()


# The seat gains its keyboard and pointer with the first input of each: give both once, so
# that a client started after "ready" finds them there.
session.NotifyKeyboardKeycode(dbus.UInt32(42), True)  # left shift, pressed and released
session.NotifyKeyboardKeycode(dbus.UInt32(42), False)
session.NotifyPointerMotionRelative(0.0, 0.0)
time.sleep(0.5)
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    try:
        command(words)
        print("done", flush=True)
    except Exception as e:  # noqa: BLE001 (the test reads why)
        print("failed: " + str(e).replace("\n", " "), flush=True)
session.Stop()
