# End-to-end test of dragging entries out of unzipview as files: picked rows of
# the list, then a row of the table not picked, dragged with the mouse onto another program's
# window (drop_target.py), which reads the files at the drop. Run from e2e.py,
# which provides the display and the accessibility bus.
import glob
import os
import subprocess
import tempfile
import time
import zipfile

import pyatspi

from checks import check, wait_for, x_window, xdotool
from e2e import HERE, SHOTS, Program, centre, find, summary_counts

WORK = tempfile.mkdtemp(prefix="quillon-dragout-")
FILES = {
    "notes.txt": b"n" * 300,
    "docs/guide.txt": b"A guide to the archive.\n" * 50,
    "readme.md": b"# Read me\n",
}
TARGET = (1150, 400)  # the drop target's middle, beside the browser


def drag_folders():
    return set(glob.glob(os.path.join(tempfile.gettempdir(), "quillon-open-*", "drag*")))


def drag(start, end):
    """Presses at start, moves to end in steps and lets go, as a hand would. Checks
    that nothing is written before the drop."""
    before = drag_folders()
    xdotool("mousemove", "--sync", *start)
    xdotool("mousedown", "1")
    x0, y0 = int(start[0]), int(start[1])
    for step in range(1, 13):
        xdotool("mousemove", str(x0 + (end[0] - x0) * step // 12), str(y0 + (end[1] - y0) * step // 12))
        time.sleep(0.05)
    time.sleep(0.4)  # the target has answered the last position
    check(drag_folders() == before, "nothing is written while the drag moves")
    xdotool("mouseup", "1")


def drag_to_target(start, shot):
    """Drags from start onto a fresh drop target window: what it received, as
    {path: bytes}. Takes a screenshot of both windows once the files are in."""
    target = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "drop_target.py")], stdout=subprocess.PIPE,
                              text=True)
    try:
        check(target.stdout.readline().strip() == "ready", "the drop target shows")
        wid = wait_for("the drop target's window", lambda: x_window("Drop target"))
        # no window manager: the window appears at the origin, over the browser
        xdotool("windowmove", wid, str(TARGET[0] - 120), str(TARGET[1] - 100))
        time.sleep(0.5)
        drag(start, TARGET)
        received = {}
        for line in target.stdout:
            if line.strip() == "done":
                break
            path, data = line.rstrip("\n").split("\t")
            received[path] = bytes.fromhex(data)
        time.sleep(0.3)  # the names drawn
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", "-crop", "1280x520+0+0", os.path.join(SHOTS, shot)], check=True)
        print("      screenshot " + os.path.join(SHOTS, shot), flush=True)
        target.wait(timeout=20)
        return received
    finally:
        if target.poll() is None:
            target.kill()


def picked_names(view):
    """The names of the list's picked rows."""
    return [label.name for item in find(view.list_view(), "list item")
            if item.getState().contains(pyatspi.STATE_SELECTED) for label in find(item, "label")]


def test_drag_out():
    archive = os.path.join(WORK, "drag.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for name, data in FILES.items():
            z.writestr(name, data)
    view = Program("unzipview", archive)
    wait_for("the listing", lambda: summary_counts(view, len(FILES)))
    names = view.list_items()

    # two rows picked in the list, dragged by one of them
    selection = view.list_view().querySelection()
    selection.clearSelection()
    for name in ("notes.txt", "docs/guide.txt"):
        selection.selectChild(names.index(name))
    row = [a for a in find(view.list_view(), "label") if a.name == "notes.txt"][0]
    received = drag_to_target(centre(row), "unzipview-drag-out.png")
    by_name = {os.path.basename(p): data for p, data in received.items()}
    check(by_name == {"notes.txt": FILES["notes.txt"], "guide.txt": FILES["docs/guide.txt"]},
          "the two picked entries dropped with their bytes: %r" % sorted(by_name))
    check(all(os.path.isabs(p) and "/quillon-open-" in p and not p.startswith(WORK) for p in received),
          "written in the browser's private folder: %r" % sorted(received))

    # a row of the table that is not picked: the drag picks it alone and takes it
    cells = [a for a in find(find(view.main, "tree table", "Entry details")[0], "label") if a.name == "readme.md"]
    received = drag_to_target(centre(cells[0]), "unzipview-drag-out-table.png")
    check({os.path.basename(p): d for p, d in received.items()} == {"readme.md": FILES["readme.md"]},
          "an unpicked table row dragged drops its own file: %r" % sorted(received))
    check(wait_for("the list's picks", lambda: picked_names(view)) == ["readme.md"],
          "the row dragged is the one picked, in the list too: %r" % picked_names(view))
    check(view.close() == 0, "the browser closes")
    check(not any(os.path.exists(p) for p in received), "the dragged copies go with the browser")
