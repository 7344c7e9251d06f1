#!/usr/bin/python3
# The GTK backend's password dialog, driven with xdotool as a user would: the typed
# text shows as dots, "Show password" shows it and hides it again, Enter answers OK
# with what was typed, Escape cancels. password_check writes the answers it got.
# Screenshots go to BUILD_DIR/screenshots. Needs a display (tests/gtk/run.sh).
# Usage: password.py BUILD_DIR
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

from checks import check, failures, wait_for, x_window, xdotool

BUILD = os.path.abspath(sys.argv[1])
SHOTS = os.path.join(BUILD, "screenshots")
TYPED = "Пароль 1€"










def shot(wid, name):
    time.sleep(0.5)  # the last frame is drawn
    subprocess.run(["import", "-window", wid, os.path.join(SHOTS, name)], check=True)


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def dialog_of(process):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == process.pid:
            for k in range(app.childCount):
                w = app.getChildAtIndex(k)
                if w is not None and w.name == "Encrypted entry":
                    return w
    return None


def show_box(dialog):
    return next(a for a in walk(dialog) if a.getRoleName() == "check box")


def checked(box):
    return box.getState().contains(pyatspi.STATE_CHECKED)


def main():
    os.makedirs(SHOTS, exist_ok=True)
    answers = os.path.join(tempfile.mkdtemp(prefix="quillon-password-"), "answers.txt")
    program = subprocess.Popen([os.path.join(BUILD, "bin", "password_check"), answers])
    try:
        wid = wait_for("the password dialog", lambda: x_window("Encrypted entry"))
        dialog = wait_for("the dialog's accessible", lambda: dialog_of(program))
        labels = [a.name for a in walk(dialog) if a.getRoleName() == "label"]
        check("Password for секрет.txt in 文档.zip:" in labels,
              "the prompt names the entry and the archive (labels: %r)" % labels)
        xdotool("windowfocus", "--sync", wid)
        xdotool("type", "--delay", "30", TYPED)
        shot(wid, "password-masked.png")
        box = show_box(dialog)
        check(not checked(box), "\"Show password\" starts unticked")
        # Alt+S: the check box's mnemonic, as a user would press it
        xdotool("key", "alt+s")
        check(wait_for("the box ticked", lambda: checked(box), 5), "Alt+S ticks \"Show password\"")
        shot(wid, "password-shown.png")
        xdotool("key", "alt+s")
        check(wait_for("the box unticked", lambda: not checked(box), 5), "Alt+S again hides the text")
        # a click back into the entry, where Enter is OK
        entry = next(a for a in walk(dialog) if a.getRoleName() in ("password text", "text", "entry"))
        e = entry.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        xdotool("mousemove", "--window", wid, str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1")
        time.sleep(0.3)
        xdotool("key", "Return")
        wait_for("the first dialog gone", lambda: x_window("Encrypted entry") != wid, 10)

        second = wait_for("the second dialog", lambda: x_window("Encrypted entry"))
        xdotool("windowfocus", "--sync", second)
        xdotool("type", "--delay", "30", "x")
        xdotool("key", "Escape")
        check(program.wait(timeout=20) == 0, "Escape closes the second dialog and the program ends")
        with open(answers, encoding="ascii") as f:
            got = f.read().split("\n")[:-1]
        check(got == ["password " + TYPED.encode("utf-8").hex(), "cancelled"],
              "Enter sent the typed text as UTF-8, Escape sent cancel (got %r)" % got)
    finally:
        if program.poll() is None:
            program.kill()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
    print("all password dialog checks passed")


main()
