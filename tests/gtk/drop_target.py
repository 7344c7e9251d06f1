#!/usr/bin/python3
# A window that takes dropped files, as a file manager does: a GTK 4 drop target
# for a file list (text/uri-list from another program). Once files are dropped it
# shows their names, prints one line per file ("path<TAB>hex of its bytes", read at
# once, while the dragging program still holds them), then "done", and ends 1.5 s later, or
# after 60 s without a drop. Prints "ready" once it shows.
# Usage: drop_target.py
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    loop = GLib.MainLoop()
    win = Gtk.Window(title="Drop target")
    win.set_default_size(240, 200)
    label = Gtk.Label(label="drop files here")
    label.set_wrap(True)
    win.set_child(label)

    def dropped(_target, value, _x, _y):
        files = value.get_files()
        lines, names = [], []
        for f in files:
            path = f.get_path()
            with open(path, "rb") as data:
                lines.append(path + "\t" + data.read().hex())
            names.append(f.get_basename())
        label.set_text("dropped:\n" + "\n".join(names))
        print("\n".join(lines + ["done"]), flush=True)
        GLib.timeout_add(1500, loop.quit)
        return True

    target = Gtk.DropTarget.new(Gdk.FileList, Gdk.DragAction.COPY)
    target.connect("drop", dropped)
    win.add_controller(target)
    win.present()
    GLib.timeout_add(300, lambda: print("ready", flush=True) and False)
    GLib.timeout_add_seconds(60, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
    sys.exit(0)
