#!/usr/bin/python3
# A window that files can be dragged from, as from a file manager: the end-to-end
# tests press the mouse on it and release it over the program under test, so the
# program receives a real drop (XDND, the file as text/uri-list). It closes itself
# once the drop has finished, or after a minute.
# Usage: drag_source.py PATH...
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

TITLE = "Drag source"


def main(paths):
    uris = "".join(Gio.File.new_for_path(p).get_uri() + "\r\n" for p in paths).encode()
    loop = GLib.MainLoop()
    win = Gtk.Window(title=TITLE)
    win.set_default_size(160, 60)
    label = Gtk.Label(label="drag me")
    label.set_hexpand(True)
    label.set_vexpand(True)
    win.set_child(label)

    source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
    source.connect("prepare", lambda *_: Gdk.ContentProvider.new_for_bytes("text/uri-list", GLib.Bytes.new(uris)))

    def ended(_source, _drag, _delete):
        print("drag ended", flush=True)
        GLib.timeout_add(200, loop.quit)

    source.connect("drag-end", ended)
    label.add_controller(source)
    win.connect("close-request", lambda *_: loop.quit() or False)
    win.present()
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()


if __name__ == "__main__":
    main(sys.argv[1:])
