# End-to-end tests of unzipview's browsing, driven as a user would: the archive
# given as the program's argument, header clicks that sort, the find box, the folder
# view and the context menu. Run from e2e.py, which provides the display and the
# accessibility bus.
import datetime
import os
import re
import struct
import subprocess
import tempfile
import time
import zipfile
import zlib

from checks import check, wait_for, x_window, xdotool
from e2e import SHOTS, Program, centre, find_control, screenshot, summary_counts, text_of, walk

WORK = tempfile.mkdtemp(prefix="quillon-browse-")
COLUMNS = ["Date/Time", "FileSize", "CompSize", "Ratio", "FileName"]


def tiny_png(width=24, height=16):
    """A PNG of a red and blue check pattern."""
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(b"\xd0\x20\x20" if (x // 4 + y // 4) % 2 else b"\x20\x40\xd0" for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


# name, data, compressed, date: every column differs from entry to entry, except
# the ratio of the stored ones (equal cells keep the archive's order, both ways)
ENTRIES = [
    ("notes10.txt", b"n" * 300, False, (2020, 1, 5, 10, 0, 0)),
    ("docs/guide.txt", b"A guide to the archive.\n" * 90, True, (2021, 3, 1, 8, 30, 0)),
    ("Notes2.txt", b"Second notes, " * 80, True, (2019, 7, 7, 12, 0, 0)),
    ("docs/img/logo.png", tiny_png(320, 200), False, (2022, 2, 2, 9, 15, 0)),
    ("zeta.bin", bytes(range(256)) * 3, False, (2018, 1, 1, 0, 0, 0)),
]


def make_browse_archive(path):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, deflate, date in ENTRIES:
            info = zipfile.ZipInfo(name, date)
            info.compress_type = zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED
            z.writestr(info, data)
    with zipfile.ZipFile(path) as z:
        return {i.filename: i for i in z.infolist()}


def natural_key(name):
    return [int(p) if p.isdigit() else p.lower() for p in re.split(r"(\d+)", name)]


def sort_keys(infos):
    def ratio(i):
        return 0 if i.file_size == 0 else int(100 - i.compress_size * 100 / i.file_size)

    return [lambda n: infos[n].date_time, lambda n: infos[n].file_size, lambda n: infos[n].compress_size,
            lambda n: ratio(infos[n]), natural_key]


def header(view, caption):
    for label in walk(view.main, ("list",)):  # the headers, not the rows
        if label.getRoleName() == "label" and label.name == caption:
            return label
    raise AssertionError("no column header " + caption)


def click(acc, button="1", repeat=1):
    x, y = centre(acc)
    xdotool("mousemove", x, y, "click", "--repeat", str(repeat), "--delay", "80", button)


def test_browse():
    archive = os.path.join(WORK, "browse.zip")
    infos = make_browse_archive(archive)
    listed = [e[0] for e in ENTRIES]
    view = Program("unzipview", archive)  # the archive as the argument, as "Open with" passes it
    wait_for("the listing", lambda: summary_counts(view, len(ENTRIES)))
    check(view.list_items() == listed, "the argument's archive is listed: %r" % view.list_items())
    check(view.entries()[0] and view.status().endswith(archive), "the status bar names it")
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))

    # Each header sorts, a second click the other way; the list follows the table.
    for column, key in enumerate(sort_keys(infos)):
        up = sorted(listed, key=key)
        down = sorted(listed, key=key, reverse=True)
        if column == 3:  # equal ratios keep the archive's order either way
            down = sorted(listed, key=lambda n: -key(n))
        click(header(view, COLUMNS[column]))
        wait_for(COLUMNS[column] + " up", lambda: view.list_items() == up, timeout=5)
        check(True, "%s sorts up: %r" % (COLUMNS[column], up))
        time.sleep(0.6)  # two clicks, not a double-click
        click(header(view, COLUMNS[column]))
        wait_for(COLUMNS[column] + " down", lambda: view.list_items() == down, timeout=5)
        check(True, "%s sorts down: %r" % (COLUMNS[column], down))
    first = view.table_rows()[0]
    check(first[4] == "zeta.bin", "the table's first row is the list's first: %r" % first)

    # Ctrl+F shows the find box, which narrows list and table as the user types.
    time.sleep(0.6)
    click(header(view, "FileSize"))  # by size, smallest first
    by_size = sorted(listed, key=sort_keys(infos)[1])
    wait_for("by size", lambda: view.list_items() == by_size)
    xdotool("key", "ctrl+f")
    box = wait_for("the find box", lambda: find_control(view.main, "text", "Find entries"))[0]
    wait_for("the focus in the find box", lambda: box.getState().contains(pyatspi_focused()))
    xdotool("type", "--delay", "40", "NOTES")
    wait_for("the found names", lambda: view.list_items() == ["notes10.txt", "Notes2.txt"], timeout=5)
    check(view.status().startswith("2 of 5 entries"), "the status says what is shown: %r" % view.status())
    check([r[4] for r in view.table_rows()] == ["notes10.txt", "Notes2.txt"], "the table shows the same rows")
    view.select(0)
    wait_for("the found entry shown", lambda: view.memo().startswith("nnnn"))
    screenshot("Quillon v1.0", "unzipview-find.png")
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "40", "*.png")
    wait_for("the pattern's match", lambda: view.list_items() == ["docs/img/logo.png"], timeout=5)
    check(True, "a '*' pattern finds across folders")
    xdotool("key", "Escape")
    wait_for("the find box gone", lambda: not find_control(view.main, "text", "Find entries"))
    check(len(view.list_items()) == 5, "Escape shows every entry again")
    check(view.status().startswith("Folder count - 2"), "and the plain summary: %r" % view.status())

    # The folder view: Ctrl+D, into a folder by a double-click, out by BackSpace.
    xdotool("key", "ctrl+d")
    # folders first, then the folder's files in the order in effect (by size)
    wait_for("the top folder", lambda: view.list_items() == ["docs/", "notes10.txt", "zeta.bin", "Notes2.txt"])
    check(view.status().startswith("Folder /   3 of 5 entries"), "the status names the folder: %r" % view.status())
    docs = [a for a in walk(view.list_view()) if a.getRoleName() == "label" and a.name in ("docs/",)]
    click(docs[0] if docs else view.list_view(), repeat=2)
    wait_for("inside docs", lambda: view.list_items() == ["..", "docs/img/", "docs/guide.txt"])
    check(view.status().startswith("Folder docs/"), "the status shows the folder's path: %r" % view.status())
    screenshot("Quillon v1.0", "unzipview-folders.png")
    xdotool("key", "BackSpace")
    wait_for("back at the top", lambda: view.list_items()[0] == "docs/")
    check(True, "BackSpace goes up one folder")
    xdotool("key", "ctrl+d")
    wait_for("the flat view", lambda: len(view.list_items()) == 5)
    check(True, "Ctrl+D again shows every entry")

    # The context menu of the list.
    click(view.list_view(), button="3")
    menu = wait_for("the context menu", lambda: [a for a in walk(view.app) if a.getRoleName() == "menu item"])
    names = [a.name for a in menu]
    check("Extract selected…" in names and "Properties" in names, "the menu offers the browser's commands: %r" % names)
    # the menu is a window of its own: the whole screen shows it beside the main one
    subprocess.run(["import", "-window", "root", "-crop", "1024x400+0+0", os.path.join(SHOTS, "unzipview-menu.png")],
                   check=True)
    xdotool("key", "Escape")

    code = view.close()
    check(code == 0, "unzipview closes and ends with 0 (got %r)" % code)


def pyatspi_focused():
    import pyatspi
    return pyatspi.STATE_FOCUSED


def stand_in_application(root):
    """A default application for text files that the test installs for itself: it
    copies the file it is given to root/opened.txt. The XDG folders to run with."""
    data = os.path.join(root, "data")
    config = os.path.join(root, "config")
    os.makedirs(os.path.join(data, "applications"), exist_ok=True)
    os.makedirs(config, exist_ok=True)
    marker = os.path.join(root, "opened.txt")
    with open(os.path.join(data, "applications", "quillon-standin.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Stand-in viewer\nMimeType=text/plain;\n"
                "Exec=/bin/cp %%f %s\n" % marker)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/plain=quillon-standin.desktop\n")
    return {"XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config}, marker


def dialog_text(view, title):
    box = wait_for("the dialog " + title, lambda: [w for w in walk(view.app, ("list", "tree table"))
                                                   if w.getRoleName() in ("dialog", "alert", "frame") and w.name == title])
    return box[0], " ".join(a.name for a in walk(box[0]) if a.getRoleName() == "label")


def press_button(dialog, caption):
    """Clicks the button whose label is caption, as a user would."""
    for a in walk(dialog):
        if a.getRoleName() == "label" and a.name == caption:
            click(a)
            return
    raise AssertionError("no button " + caption)


def test_browse_actions():
    archive = os.path.join(WORK, "actions.zip")
    infos = make_browse_archive(archive)
    env, marker = stand_in_application(os.path.join(WORK, "standin"))
    view = Program("unzipview", archive, env=env)
    wait_for("the listing", lambda: summary_counts(view, len(ENTRIES)))
    names = view.list_items()

    # The browser as people use it: sorted by size (largest first), found, a picture.
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    click(header(view, "FileSize"))
    time.sleep(0.6)
    click(header(view, "FileSize"))
    xdotool("key", "ctrl+f")
    wait_for("the find box", lambda: find_control(view.main, "text", "Find entries"))
    xdotool("type", "--delay", "40", "docs")
    by_size_down = [n for n in sorted(infos, key=lambda n: -infos[n].file_size) if "docs" in n]
    wait_for("the found, sorted names", lambda: view.list_items() == by_size_down)
    view.select(by_size_down.index("docs/img/logo.png"))
    wait_for("the picture", lambda: [a for a in walk(view.main, ("list", "tree table")) if a.name == "Picture preview"])
    check(view.status().startswith("2 of 5 entries"), "sorted, found and a picture shown: %r" % view.status())
    screenshot("Quillon v1.0", "unzipview-browse.png")
    xdotool("key", "Escape")
    wait_for("every entry", lambda: len(view.list_items()) == 5)
    names = view.list_items()

    # Preview: a PNG is drawn in the text pane's place, binary data as hex.
    view.select(names.index("docs/img/logo.png"))
    wait_for("the picture", lambda: [a for a in walk(view.main, ("list", "tree table")) if a.name == "Picture preview"])
    check(True, "a PNG entry shows as a picture")
    screenshot("Quillon v1.0", "unzipview-preview-png.png")
    view.select(names.index("zeta.bin"))
    wait_for("the hex view", lambda: view.memo().startswith("00000000  00 01 02 03"))
    check(True, "binary data shows as a hex view")
    screenshot("Quillon v1.0", "unzipview-preview-hex.png")

    # A double-click opens a text entry with the system's default application.
    x, y = centre([a for a in walk(view.list_view()) if a.getRoleName() == "label" and a.name == "notes10.txt"][0])
    xdotool("mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1")
    wait_for("the stand-in application", lambda: os.path.exists(marker) and os.path.getsize(marker) == 300)
    check(open(marker, "rb").read() == b"n" * 300, "a double-click opens the entry with the default application")

    # Extract three picked entries; a file already there asks once.
    out = os.path.join(WORK, "picked")
    os.makedirs(os.path.join(out, "docs"))
    open(os.path.join(out, "docs", "guide.txt"), "wb").write(b"mine")
    view.set_destination(out)
    selection = view.list_view().querySelection()
    selection.clearSelection()
    for name in ("notes10.txt", "docs/guide.txt", "zeta.bin"):
        selection.selectChild(names.index(name))
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    xdotool("key", "ctrl+e")
    chooser = wait_for("the folder dialog", lambda: x_window("Extract selected to folder"))
    xdotool("windowfocus", "--sync", chooser)
    time.sleep(0.5)
    xdotool("key", "alt+s")  # "Select": the folder it starts in, the destination box's
    ask, text = dialog_text(view, "Replace file?")
    check("guide.txt" in text and out in text, "the question names the file and the folder: %r" % text)
    # the question over the window, as the user sees it
    subprocess.run(["import", "-window", "root", "-crop", "1024x400+0+0", os.path.join(SHOTS, "unzipview-replace.png")],
                   check=True)
    press_button(ask, "Replace all")
    wait_for("the picked files", lambda: sorted(files(out)) == ["docs/guide.txt", "notes10.txt", "zeta.bin"])
    check(open(os.path.join(out, "docs", "guide.txt"), "rb").read() == ENTRIES[1][1], "Replace all replaced it")

    # Test and Properties answer in dialogs.
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    xdotool("key", "ctrl+t")
    report, text = dialog_text(view, "Test archive")
    check(text.startswith("No errors: 5 entries of actions.zip tested."), "the test's result: %r" % text)
    screenshot("Test archive", "unzipview-test.png")
    xdotool("key", "Return")
    wait_for("the test dialog closed", lambda: not x_window("Test archive"))
    view.select(names.index("docs/guide.txt"))
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    xdotool("key", "alt+Return")
    props, text = dialog_text(view, "Properties")
    check("Deflated" in text and "CRC-32" in text and "guide.txt" in text, "the entry's properties: %r" % text[:200])
    screenshot("Properties", "unzipview-properties.png")
    xdotool("key", "Return")

    code = view.close()
    check(code == 0, "unzipview closes and ends with 0 (got %r)" % code)


def files(root):
    return [os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names]


def window_size():
    out = subprocess.run(["xdotool", "getwindowgeometry", x_window("Quillon v1.0")], capture_output=True,
                         text=True).stdout
    return tuple(int(v) for v in re.search(r"Geometry: (\d+)x(\d+)", out).groups())


def test_settings():
    archive = os.path.join(WORK, "remembered.zip")
    make_browse_archive(archive)
    config = os.path.join(WORK, "config")
    env = {"XDG_CONFIG_HOME": config}
    destination = os.path.join(WORK, "remembered out")

    view = Program("unzipview", archive, env=env)
    wait_for("the listing", lambda: summary_counts(view, len(ENTRIES)))
    first = window_size()
    xdotool("windowsize", "--sync", x_window("Quillon v1.0"), "1100", "560")
    view.set_destination(destination)
    check(view.close() == 0, "the first run ends")
    saved = open(os.path.join(config, "quillon", "unzipview.conf")).read()
    check("destination=" + destination in saved, "the settings file keeps the destination")

    view = Program("unzipview", env=env)
    check(window_size() == (1100, 560), "the window comes back at its size: %r (first %r)" % (window_size(), first))
    box = view.entries()[1]
    wait_for("the remembered destination", lambda: text_of(box) == destination)
    check(True, "the destination box shows the last destination")
    click(view.entries()[0], button="3")  # the path box's menu: the recent archives
    time.sleep(1)
    # the box's own menu (cut, copy, paste) with the archives below: a picture to look
    # at, then a click on its last item, where the theme puts it (the box's menu is
    # no accessible of its own)
    subprocess.run(["import", "-window", "root", "-crop", "1100x560+0+0", os.path.join(SHOTS, "unzipview-recent.png")],
                   check=True)
    x, y = centre(view.entries()[0])
    xdotool("mousemove", str(int(x) + 140), str(int(y) + 184), "click", "1")
    wait_for("the recent archive listed", lambda: summary_counts(view, len(ENTRIES)))
    check(True, "choosing it opens it")
    check(view.close() == 0, "the second run ends")

    # A damaged settings file: the first view, as if there were none.
    open(os.path.join(config, "quillon", "unzipview.conf"), "wb").write(b"\x00\xff window.width=zz\n" * 1000)
    view = Program("unzipview", env=env)
    check(window_size() == first, "a damaged settings file gives the first view's size: %r" % (window_size(),))
    check(view.close() == 0, "and the program runs and ends as usual")
