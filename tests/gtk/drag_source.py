#!/usr/bin/python3
# A window that files can be dragged from, as from a file manager, and the hand
# that drags them: the window shows at the screen's origin (no window manager
# runs on the test displays), then the mouse presses on it, moves to X,Y in steps
# and lets go there, so the window under X,Y receives a real drop (XDND, the
# files as text/uri-list). Ends once the drag has ended, or after 30 s.
# Usage: drag_source.py X Y PATH...
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

START = (60, 25)  # inside the window


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)


def drag(x, y):
    time.sleep(0.5)  # the window is mapped and drawn
    xdotool("mousemove", "--sync", *START)
    xdotool("mousedown", 1)
    for step in range(1, 11):
        xdotool("mousemove", START[0] + (x - START[0]) * step // 10, START[1] + (y - START[1]) * step // 10)
        time.sleep(0.05)
    time.sleep(0.3)  # the target has answered the last position
    xdotool("mouseup", 1)


def main(x, y, paths):
    uris = "".join(Gio.File.new_for_path(p).get_uri() + "\r\n" for p in paths).encode()
    loop = GLib.MainLoop()
    win = Gtk.Window(title="Drag source")
    win.set_default_size(160, 60)
    label = Gtk.Label(label="drag me")
    label.set_hexpand(True)
    label.set_vexpand(True)
    win.set_child(label)

    source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
    source.connect("prepare", lambda *_: Gdk.ContentProvider.new_for_bytes("text/uri-list", GLib.Bytes.new(uris)))
    source.connect("drag-end", lambda *_: GLib.timeout_add(200, loop.quit))
    label.add_controller(source)
    win.present()
    threading.Thread(target=drag, args=(x, y), daemon=True).start()
    GLib.timeout_add_seconds(30, loop.quit)
    loop.run()


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:])
