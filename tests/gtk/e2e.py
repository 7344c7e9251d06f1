#!/usr/bin/python3
# End-to-end tests of the Linux programs: drives the real unzipview and unzipdemo
# through the accessibility interface (AT-SPI) as a user would, with keystrokes and
# clicks from xdotool where a user would type or click. Needs a display and an
# accessibility bus (tests/gtk/run.sh provides both).
# Usage: e2e.py BUILD_DIR
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

import pyatspi

from checks import check, failures, wait_for, x_window, xdotool

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1])
BIN = os.path.join(BUILD, "bin")
SHOTS = os.path.join(BUILD, "screenshots")
WORK = tempfile.mkdtemp(prefix="quillon-e2e-")






# ---- the accessibility tree -------------------------------------------------

def walk(acc, skip=()):
    """acc and its descendants, without looking into those whose role is in skip."""
    try:
        yield acc
        if acc.getRoleName() in skip:
            return
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                yield from walk(child, skip)
    except Exception:
        return


def find(root, role, name=None):
    return [a for a in walk(root) if a.getRoleName() == role and (name is None or a.name == name)]


# The rows of a long list are thousands of objects: controls are found around them.
ROWS = ("list", "tree table")


def find_control(root, role, name=None):
    return [a for a in walk(root, ROWS) if a.getRoleName() == role and (name is None or a.name == name)]


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def labels(acc):
    return [text_of(a) for a in find(acc, "label")]


def app_of(process):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == process.pid:
            return app
    return None


def window(app, title):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title:
            return w
    return None


# ---- X: window ids, focus, close, screenshots -------------------------------



class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def close_window(wid):
    """What a window manager's close button sends: WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    event = XClientMessage()
    event.type = 33  # ClientMessage
    event.window = int(wid)
    event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFlush(display)
    x11.XCloseDisplay(display)




def screenshot(title, name):
    os.makedirs(SHOTS, exist_ok=True)
    path = os.path.join(SHOTS, name)
    subprocess.run(["import", "-window", x_window(title), path], check=True)
    print("      screenshot " + path, flush=True)


def centre(acc):
    # No window manager: the window sits at the screen's origin, so window
    # coordinates are screen coordinates.
    e = acc.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return str(e.x + e.width // 2), str(e.y + e.height // 2)


# ---- the programs -----------------------------------------------------------

class Program:
    def __init__(self, name, *args, env=None):
        self.name = name
        # settings of its own unless the test gives some: each start is a first start
        fresh = {"XDG_CONFIG_HOME": tempfile.mkdtemp(prefix="config-", dir=WORK)}
        self.process = subprocess.Popen([os.path.join(BIN, name), *args], cwd=WORK,
                                        env={**os.environ, **fresh, **(env or {})})
        self.app = wait_for(name + " on the accessibility bus", lambda: app_of(self.process))
        self.main = wait_for(name + "'s window", lambda: window(self.app, "Quillon v1.0"))
        wait_for(name + "'s X window", lambda: x_window("Quillon v1.0"))

    def status(self):
        canvas = self.main.getChildAtIndex(0)
        for i in range(canvas.childCount):
            child = canvas.getChildAtIndex(i)
            if child.getRoleName() == "label":
                return text_of(child)
        return None

    def list_items(self):
        return labels(self.list_view())

    def list_view(self):
        return find_control(self.main, "list", "Entries")[0]

    def table_rows(self):
        return [[text_of(l) for l in find(row, "label")] for row in self.table_row_widgets()]

    def table_row_widgets(self):
        # The rows in sight, top to bottom: the view keeps a few more out of sight,
        # and a row drawn again may come last in the tree.
        view = find_control(self.main, "tree table", "Entry details")[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        shown = []
        body = find(find_control(self.main, "tree table", "Entry details")[0], "list", "GtkColumnListView")[0]
        for row in find(body, "table row"):
            e = row.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            if e.height > 0 and e.y >= view.y and e.y + e.height <= view.y + view.height + 1:
                shown.append((e.y, row))
        return [row for _, row in sorted(shown, key=lambda item: item[0])]

    def memo(self):
        return text_of(find_control(self.main, "text", "Preview")[0])

    def select(self, index):
        """Picks the name at index alone, as a click does (the list picks several
        with Ctrl and Shift)."""
        selection = self.list_view().querySelection()
        selection.clearSelection()
        selection.selectChild(index)

    def button(self, caption):
        return find_control(self.main, "push button", caption)[0]

    def entries(self):
        # the archive's path box, then the destination box
        return [find_control(self.main, "text", name)[0] for name in ("Archive path", "Destination folder")]

    def set_destination(self, path):
        """Types path into the destination box once the default has come (a timer
        fills it shortly after start, over what is there)."""
        box = self.entries()[1]
        wait_for("the default destination", lambda: text_of(box) != "")
        box.queryEditableText().setTextContents(path)
        wait_for("the typed destination", lambda: text_of(box) == path)
        time.sleep(0.3)

    def close(self, timeout=10):
        """Closes the window; the exit code. Sets gone_in, the seconds from the close
        request until the window is off the screen, and closed_in, until the process
        has ended."""
        wid = x_window("Quillon v1.0")
        sent = time.time()
        close_window(wid)
        while x_window("Quillon v1.0") == wid and time.time() < sent + timeout:
            pass
        self.gone_in = time.time() - sent
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = None
        self.closed_in = time.time() - sent
        return code


def focused(acc):
    return acc.getState().contains(pyatspi.STATE_FOCUSED)


def drag_file(path, to):
    """Drags path from a file window (drag_source.py) and drops it on the centre of
    the accessible to, with the mouse as a user would."""
    x, y = centre(to)
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "drag_source.py"), x, y, path], check=True, timeout=60)


# ---- archives ---------------------------------------------------------------

HELLO = b"Hello from Quillon.\r\nA second line.\r\n"
CONTENTS = {
    "hello.txt": HELLO,
    "docs/readme.txt": b"Read me first.\r\n" * 40,
    "docs/zero.bin": b"before\0after",
    "na\u00efve.txt": "UTF-8 name: na\u00efve".encode("utf-8"),
    "cafX.txt": b"A name in code page 437.\r\n",
}


def summary_counts(program, files):
    return ("FileCount-%d" % files) in (program.status() or "").replace(" ", "")


def make_small_archive(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in CONTENTS.items():
            z.writestr(name, data)
    # "cafX.txt" becomes "caf\x82.txt": 0x82 is e-acute in code page 437, and the
    # entry has no UTF-8 flag, as old archivers wrote names.
    raw = open(path, "rb").read().replace(b"cafX.txt", b"caf\x82.txt")
    open(path, "wb").write(raw)


def expected_on_disk():
    """The files that extraction writes: every name in UTF-8, the code page 437 one
    decoded ("caf\x82.txt" is written as "café.txt")."""
    out = {}
    for name, data in CONTENTS.items():
        key = name.replace("cafX", "caf\u00e9").encode("utf-8")
        out[key] = data
    return out


def files_below(root):
    found = {}
    for folder, _, names in os.walk(os.fsencode(root)):
        for n in names:
            p = os.path.join(folder, n)
            found[os.path.relpath(p, os.fsencode(root))] = open(p, "rb").read()
    return found


def make_large_archive(path, count, size):
    line = b"The quick brown fox jumps over the lazy dog, entry %05d, line %05d.\n"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for i in range(count):
            data = b"".join(line % (i, k) for k in range(size // 64))
            z.writestr("part%02d/file%05d.txt" % (i % 10, i), data)


# ---- the tests --------------------------------------------------------------

def edit_row(view, index, text, key, by_keyboard=False):
    """Opens the edit boxes of a table row (a double-click, or a click and Enter),
    types text into its first box and presses key."""
    x, y = centre(view.table_row_widgets()[index])
    if by_keyboard:
        xdotool("mousemove", x, y, "click", "1")
        time.sleep(0.3)
        xdotool("key", "Return")
    else:
        xdotool("mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1")
    wait_for("the edit boxes", lambda: [len(find(r, "text", "GtkEntry")) for r in view.table_row_widgets()].count(5) == 1)
    time.sleep(0.3)  # the first box takes the focus once it is drawn
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "10", text)
    xdotool("key", key)


def choose_in_open_dialog(view, path):
    """Clicks "Load ZIP archive", types path into the open dialog and confirms it."""
    view.button("Load ZIP archive").queryAction().doAction(0)
    wait_for("the open dialog", lambda: window(view.app, "Open Dialog"))
    dialog = wait_for("the open dialog's X window", lambda: x_window("Open Dialog"))
    xdotool("windowfocus", "--sync", dialog)
    xdotool("type", "--delay", "10", path)
    xdotool("key", "Return")


def test_browser():
    archive = os.path.join(WORK, "sample.zip")
    make_small_archive(archive)
    view = Program("unzipview")

    # Choosing the archive in the open dialog.
    choose_in_open_dialog(view, archive)
    wait_for("the summary", lambda: summary_counts(view, 5))
    status = view.status()
    check(status.endswith(archive), "status bar ends with the archive's path: " + status)

    # The list and the table.
    names = ["hello.txt", "docs/readme.txt", "docs/zero.bin", "na\u00efve.txt", "caf\u00e9.txt"]
    check(view.list_items() == names, "list shows the names in archive order: %r" % view.list_items())
    rows = view.table_rows()
    check(len(rows) >= 2 and len(rows[0]) == 5, "table rows have five cells")
    check(rows[0][4] == "hello.txt" and rows[1][4] == "docs/readme.txt", "table rows follow the list: %r" % rows[:2])
    check(rows[0][1] == "37 Byte", "size cell: %r" % rows[0][1])

    # Selecting names shows their content.
    view.select(0)
    wait_for("hello.txt in the memo", lambda: view.memo().startswith("Hello from Quillon."))
    check(view.memo().replace("\r\n", "\n") == HELLO.decode().replace("\r\n", "\n"), "memo shows hello.txt")
    view.select(2)
    wait_for("zero.bin in the memo", lambda: view.memo().startswith("00000000  62 65 66 6f 72 65 00 61"))
    check("|before.after|" in view.memo(), "binary data shows as a hex view: %r" % view.memo())
    view.select(4)
    wait_for("the CP437-named entry", lambda: view.memo().startswith("A name in code page 437."))
    check(True, "an entry with a code page 437 name opens")
    view.select(3)
    wait_for("the UTF-8-named entry", lambda: view.memo().startswith("UTF-8 name"))
    check(True, "an entry with a UTF-8 name opens")
    view.select(0)
    wait_for("hello.txt again", lambda: view.memo().startswith("Hello"))
    screenshot("Quillon v1.0", "unzipview.png")

    # Editing a table row in place: a double-click or Enter opens one box per cell;
    # Enter writes the texts back; Escape leaves the row as it was.
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    before = view.table_rows()
    edit_row(view, 0, "edited", "Return")
    wait_for("the edited row", lambda: view.table_rows()[0][0] == "edited")
    after = view.table_rows()
    check(after[0] == ["edited"] + before[0][1:], "Enter writes the first cell back: %r" % after[0])
    check(after[1:] == before[1:], "other rows unchanged")
    check(view.list_items() == names, "the list is unchanged by the edit")
    edit_row(view, 1, "thrown away", "Escape", by_keyboard=True)
    wait_for("the row without boxes", lambda: not [n for r in view.table_row_widgets() for n in find(r, "text", "GtkEntry")])
    check(view.table_rows()[1] == before[1], "Escape leaves the row as it was: %r" % view.table_rows()[1])

    # Typing a destination and extracting everything.
    destination = os.path.join(WORK, "out folder")
    dest_box = view.entries()[1]
    dest_box.queryEditableText().setTextContents(destination)
    time.sleep(0.3)
    view.button("UnZipAll to folder").queryAction().doAction(0)
    expected = expected_on_disk()
    wait_for("the extracted files", lambda: files_below(destination) == expected)
    check(files_below(destination) == expected, "extract all writes every entry with its content")

    code = view.close()
    check(code == 0, "unzipview closes and ends with 0 (got %r)" % code)


def test_close_during_extraction():
    archive = os.path.join(WORK, "large.zip")
    count = 6000
    make_large_archive(archive, count, 8192)
    view = Program("unzipview", archive)  # the archive as the first argument
    wait_for("the summary", lambda: summary_counts(view, count), timeout=30)
    check(view.list_items()[0] == "part00/file00000.txt", "the argument's archive is listed at start")
    destination = os.path.join(WORK, "interrupted")
    view.set_destination(destination)
    view.button("UnZipAll to folder").queryAction().doAction(0)
    wait_for("the first files", lambda: sum(len(f) for _, _, f in os.walk(destination)) >= 50)
    code = view.close(timeout=10)
    check(code == 0, "closing during an extraction ends the program (code %r, after %.0f ms)"
          % (code, view.closed_in * 1000))
    check(view.gone_in < 0.1, "the window is gone within 100 ms of the close (%.0f ms)" % (view.gone_in * 1000))
    written = files_below(destination)
    print("      %d of %d files were written" % (len(written), count), flush=True)
    with zipfile.ZipFile(archive) as z:
        bad = [n for n, data in written.items() if z.read(n.decode().replace(os.sep, "/")) != data]
    check(not bad, "no partial file is left behind (%d incomplete)" % len(bad))


def bytes_below(root):
    return sum(os.path.getsize(os.path.join(folder, n)) for folder, _, names in os.walk(root) for n in names)


def make_big_archive(path):
    """One entry of 2,000 MiB, deflated zeros: an extraction long enough to act on
    while it runs (200 MB takes a third of a second here), from a small archive."""
    chunk = bytes(1 << 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        with z.open("big.bin", "w") as f:
            for _ in range(2000):
                f.write(chunk)


def test_open_dialog():
    # The dialog proposes no name and offers the ZIP-based formats, then every
    # file; typing the path of a .jar and confirming opens it.
    jar = os.path.join(WORK, "library.jar")
    make_small_archive(jar)
    view = Program("unzipview")
    view.button("Load ZIP archive").queryAction().doAction(0)
    dialog = wait_for("the open dialog", lambda: window(view.app, "Open Dialog"))
    wait_for("the open dialog's X window", lambda: x_window("Open Dialog"))
    time.sleep(0.5)
    screenshot("Open Dialog", "unzipview-open-dialog.png")
    texts = [a.name for a in walk(dialog)] + labels(dialog)
    zip_filter = [t for t in texts if t.startswith("ZIP archives (*.zip, *.jar")]
    check(zip_filter and zip_filter[0].endswith("*.xpi, *.cbz)"), "the first filter names the ZIP-based formats: %r"
          % zip_filter[:1])
    name_boxes = [a for a in find(dialog, "text") if a.getState().contains(pyatspi.STATE_EDITABLE)]
    check(all(text_of(a) in ("", None) for a in name_boxes), "no file name is proposed")
    # The list of file types, opened as a user would: the ZIP-based formats, then all files.
    x, y = centre(find(dialog, "combo box")[0])
    xdotool("mousemove", x, y, "click", "1")

    def app_labels():
        return [t for i in range(view.app.childCount) for t in labels(view.app.getChildAtIndex(i))]

    shown = wait_for("the list of file types", lambda: "All files (*)" in app_labels() and app_labels())
    time.sleep(0.3)
    subprocess.run(["import", "-window", "root", os.path.join(SHOTS, "unzipview-file-types.png")], check=True)
    print("      screenshot " + os.path.join(SHOTS, "unzipview-file-types.png"), flush=True)
    types = [t for t in shown if t.startswith("ZIP archives (") or t == "All files (*)"]
    check(types[-1] == "All files (*)" and types[0].startswith("ZIP archives ("),
          "the file types: the ZIP-based formats, then all files: %r" % [t[:16] for t in types])
    xdotool("key", "Escape")  # closes the list
    time.sleep(0.3)
    # Cancelled: nothing changes.
    xdotool("windowfocus", "--sync", x_window("Open Dialog"))
    xdotool("key", "Escape")
    wait_for("the dialog to close", lambda: x_window("Open Dialog") is None)
    check(text_of(view.entries()[0]) == "" and view.list_items() == [], "cancelling the dialog changes nothing")
    choose_in_open_dialog(view, jar)
    wait_for("the jar's summary", lambda: summary_counts(view, 5))
    check(text_of(view.entries()[0]) == jar, "a typed .jar path opens: the path box shows it")
    check(view.close() == 0, "the program ends when closed")


def test_memo_and_drop():
    archive = os.path.join(WORK, "dropped.zip")
    make_small_archive(archive)
    view = Program("unzipview")
    memo = find_control(view.main, "text", "Preview")[0]
    check(not memo.getState().contains(pyatspi.STATE_EDITABLE), "the text pane is read-only")

    # A file dropped on the text pane opens; the pane does not take its name.
    drag_file(archive, memo)
    try:
        wait_for("the dropped archive's summary", lambda: summary_counts(view, 5), timeout=10)
        dropped = True
    except AssertionError:
        dropped = False
    check(dropped, "a ZIP dropped on the window opens")
    check(text_of(view.entries()[0]) == archive, "the path box shows the dropped archive: %r" % text_of(view.entries()[0]))
    check(archive not in view.memo(), "the text pane does not take the dropped file's name: %r" % view.memo()[:80])

    # Typing does nothing in the pane; Tab moves the focus on.
    view.select(0)
    wait_for("hello.txt in the memo", lambda: view.memo().startswith("Hello from Quillon."))
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    x, y = centre(memo)
    xdotool("mousemove", x, y, "click", "1")
    wait_for("the focus in the text pane", lambda: focused(memo), timeout=5)
    xdotool("type", "--delay", "20", "typed")
    xdotool("key", "Return", "BackSpace", "Delete")
    time.sleep(0.3)
    check(view.memo().startswith("Hello from Quillon."), "typing does not change the text pane")
    xdotool("key", "Tab")
    time.sleep(0.3)
    check(not focused(memo), "Tab moves the focus out of the text pane")
    screenshot("Quillon v1.0", "unzipview-dropped.png")
    check(view.close() == 0, "the program ends when closed")


def test_cancel_extraction():
    archive = os.path.join(WORK, "big.zip")
    make_big_archive(archive)
    view = Program("unzipview", archive)
    wait_for("the summary", lambda: summary_counts(view, 1), timeout=30)
    # A hidden control is not on the accessibility bus.
    def cancel_button():
        shown = find_control(view.main, "push button", "Cancel")
        return shown[0] if shown else None

    check(cancel_button() is None, "Cancel is hidden before an extraction")
    destination = os.path.join(WORK, "cancelled")
    view.set_destination(destination)
    bar = find_control(view.main, "progress bar")[0]

    def extract():
        view.button("UnZipAll to folder").queryAction().doAction(0)
        wait_for("Cancel shown", cancel_button, timeout=10)
        wait_for("the bar moving", lambda: bar.queryValue().currentValue > 0, timeout=10)

    def stopped():
        wait_for("Cancel hidden again", lambda: cancel_button() is None, timeout=10)
        time.sleep(0.3)
        return files_below(destination) == {}  # the entry's file and its temporary name are gone

    # The button.
    extract()
    screenshot("Quillon v1.0", "unzipview-extracting.png")
    cancel_button().queryAction().doAction(0)
    check(stopped(), "Cancel stops the extraction and leaves no partial file")
    screenshot("Quillon v1.0", "unzipview-cancelled.png")
    print("      status after Cancel: %r" % view.status(), flush=True)

    # Escape in a table row's edit boxes closes them and leaves the extraction running;
    # Escape once more cancels it.
    xdotool("windowfocus", "--sync", x_window("Quillon v1.0"))
    edit_row(view, 0, "x", "End")  # the boxes open and keep the focus
    extract()
    xdotool("key", "Escape")
    wait_for("the row without boxes", lambda: not [n for r in view.table_row_widgets() for n in find(r, "text", "GtkEntry")])
    time.sleep(0.2)
    check(cancel_button() is not None and bytes_below(destination) < (2000 << 20),
          "Escape in a row's edit boxes closes them and does not cancel")
    xdotool("key", "Escape")
    check(stopped(), "Escape in the window cancels the extraction")
    check(view.close() == 0, "the program ends when closed")


def test_close_during_big_extraction():
    # One 2,000 MiB entry: the worker is inside the entry when the window closes.
    archive = os.path.join(WORK, "big.zip")
    if not os.path.exists(archive):
        make_big_archive(archive)
    view = Program("unzipview", archive)
    wait_for("the summary", lambda: summary_counts(view, 1), timeout=30)
    destination = os.path.join(WORK, "closed-big")
    view.set_destination(destination)
    view.button("UnZipAll to folder").queryAction().doAction(0)
    wait_for("the entry being written", lambda: bytes_below(destination) > (20 << 20))
    code = view.close(timeout=10)
    check(view.gone_in < 0.1, "closing inside a 2,000 MiB entry: the window is gone within 100 ms (%.0f ms)"
          % (view.gone_in * 1000))
    check(code == 0, "and the program ends (code %r, after %.0f ms)" % (code, view.closed_in * 1000))
    check(files_below(destination) == {}, "the entry it was writing leaves no file")


def test_second_archive():
    # A large archive from the argument, then a small one through the dialog: the
    # small one replaces it in the list, the table and the status bar.
    large = os.path.join(WORK, "second-large.zip")
    make_large_archive(large, 3000, 16)
    small = os.path.join(WORK, "second-small.zip")
    make_small_archive(small)
    view = Program("unzipview", large)
    wait_for("the large archive's summary", lambda: summary_counts(view, 3000), timeout=30)
    choose_in_open_dialog(view, small)
    wait_for("the small archive's summary", lambda: summary_counts(view, 5))
    check(len(view.list_items()) == 5, "the list holds only the second archive's names")
    # the table shows the rows in sight: those of the second archive, from its first
    names = view.list_items()
    wait_for("the table's rows of the second archive",
             lambda: [r[4] for r in view.table_rows()] == names[:len(view.table_rows())] != [])
    check(True, "the table shows the second archive's rows from its first")
    screenshot("Quillon v1.0", "unzipview-second.png")
    check(view.close() == 0, "the program ends when closed")


def test_failed_load():
    # After a good archive, a file that is no archive: nothing of the first stays on
    # screen, the text pane says what the file is, and "UnZipAll to folder" says so
    # again without making a folder.
    good = os.path.join(WORK, "failed-good.zip")
    make_small_archive(good)
    notes = os.path.join(WORK, "notes.txt")
    with open(notes, "w") as f:
        f.write("these are not the bytes of an archive\n")
    view = Program("unzipview", good)
    wait_for("the good archive's summary", lambda: summary_counts(view, 5))
    choose_in_open_dialog(view, notes)
    wait_for("the failure in the text pane", lambda: "not a ZIP archive" in view.memo())
    check(view.memo() == "Error Accessing file: %s: not a ZIP archive" % notes, "the pane names the file and why")
    check(view.list_items() == [], "the list is empty")
    check(view.table_rows() == [], "the table is empty")
    check((view.status() or "") == "", "the status line is empty")
    out = view.entries()[1]
    check(text_of(out) != "", "the destination box holds a folder")
    view.button("UnZipAll to folder").queryAction().doAction(0)
    time.sleep(0.5)
    check(view.memo() == "Error Accessing file: %s: not a ZIP archive" % notes, "UnZipAll gives the same reason")
    screenshot("Quillon v1.0", "unzipview-failed-load.png")
    check(view.close() == 0, "the program ends when closed")


def test_password():
    # An archive that 7-Zip encrypted with AES-256, with a UTF-8 name beside: the
    # name shows as written; clicking the encrypted entry opens the password dialog,
    # a wrong password brings it back, the right one shows the text, and "UnZipAll"
    # writes every entry without asking again.
    src = os.path.join(WORK, "password-src")
    os.makedirs(src, exist_ok=True)
    contents = {"secret.txt": b"The decrypted text.\n", "\u20ac_for_Dollar.txt": b"A euro sign in the name.\n"}
    for name, data in contents.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    archive = os.path.join(WORK, "secret.zip")
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mem=AES256", "-pright", archive, "secret.txt", "\u20ac_for_Dollar.txt"],
                   cwd=src, check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, LANG="C.UTF-8"))
    view = Program("unzipview", archive)
    wait_for("the summary", lambda: summary_counts(view, 2))
    check(sorted(view.list_items()) == sorted(contents), "the names show as written: %r" % view.list_items())

    def click_name(name):
        item = [l for l in find(view.list_view(), "label") if l.name == name][0]
        x, y = centre(item)
        xdotool("mousemove", x, y, "click", "1")

    def answer_dialog(password, shot=None):
        # the dialog's X window: after a wrong answer, the next dialog is another one
        wid = wait_for("the password dialog", lambda: x_window("Password"))
        time.sleep(0.5)
        if shot:
            screenshot("Password", shot)
        xdotool("type", "--delay", "20", password)
        xdotool("key", "Return")
        wait_for("the dialog to close", lambda: x_window("Password") != wid)

    click_name("secret.txt")
    answer_dialog("wrong", "unzipview-password.png")
    answer_dialog("right", "unzipview-password-again.png")
    wait_for("the decrypted text", lambda: view.memo() == "The decrypted text.\n")
    check(True, "the right password shows the decrypted text")
    screenshot("Quillon v1.0", "unzipview-decrypted.png")

    destination = os.path.join(WORK, "password-out")
    view.entries()[1].queryEditableText().setTextContents(destination)
    time.sleep(0.3)
    view.button("UnZipAll to folder").queryAction().doAction(0)
    expected = {n.encode("utf-8"): d for n, d in contents.items()}
    wait_for("the extracted files", lambda: files_below(destination) == expected)
    check(x_window("Password") is None, "extract all takes the password known")
    check(files_below(destination) == expected, "extract all writes both entries under their names")
    check(view.close() == 0, "the program ends when closed")


def test_demo():
    demo = Program("unzipdemo")
    wait_for("the summary", lambda: "FileCount - " in (demo.status() or ""))
    items = demo.list_items()
    check(len(items) > 3, "unzipdemo lists its embedded archive at start: %r" % items[:4])
    rows = demo.table_rows()
    check(rows and rows[0][4] == items[0], "its table follows its list")
    demo.select(0)
    wait_for("the first entry's text", lambda: len(demo.memo()) > 100)
    check(True, "selecting a name shows the entry's text")
    screenshot("Quillon v1.0", "unzipdemo.png")

    # Dragging the splitter right of the list widens the list by as much.
    def list_width():
        return find_control(demo.main, "scroll pane")[0].queryComponent().getExtents(pyatspi.WINDOW_COORDS).width
    before = list_width()
    bar = find_control(demo.main, "separator")[0]
    x, y = centre(bar)
    xdotool("mousemove", x, y, "mousedown", "1")
    for step in range(1, 6):
        xdotool("mousemove", str(int(x) + 12 * step), y)
        time.sleep(0.05)
    xdotool("mouseup", "1")
    wait_for("the wider list", lambda: list_width() == before + 60, timeout=5)
    check(list_width() == before + 60, "dragging the splitter 60 pixels widens the list from %d to %d" % (before, list_width()))

    code = demo.close()
    check(code == 0, "unzipdemo closes (code %r)" % code)


def test_info_box():
    process = subprocess.Popen([os.path.join(BIN, "unzipview"), "/ih"], cwd=WORK)
    app = wait_for("unzipview /ih", lambda: app_of(process))
    box = wait_for("the information box", lambda: window(app, "Weaver Info"))
    check("Сделано в Weaver." in labels(box), "/ih shows the information text: %r" % labels(box))
    check(window(app, "Quillon v1.0") is None, "/ih opens no main window")
    find(box, "push button")[0].queryAction().doAction(0)
    check(process.wait(timeout=10) == 0, "the program ends when the box is closed")


def main():
    import browse  # the browsing tests use this module's helpers
    import dragout

    try:
        tests = (test_browser, browse.test_browse, browse.test_browse_actions, browse.test_settings, dragout.test_drag_out, test_open_dialog, test_memo_and_drop, test_cancel_extraction, test_second_archive, test_failed_load,
                 test_password,
                 test_close_during_extraction, test_close_during_big_extraction, test_demo, test_info_box)
        only = os.environ.get("E2E_ONLY")  # a comma-separated choice of tests, while working on them
        for test in tests:
            if only and test.__name__ not in only.split(","):
                continue
            print("== " + test.__name__, flush=True)
            try:
                test()
            except Exception as e:
                check(False, "%s: %s" % (test.__name__, e))
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
