#!/usr/bin/python3
# Checks the desktop sheet through the accessibility bus, as a screen reader sees it:
# every page, a message box, the help viewer and the translator dialog, each with
#  - no two controls overlapping and none outside its window (the toolkit's own geometry),
#  - every label on its field's row,
#  - every edit box, list and check box named, fields by the words of their label.
# Keys go in through xdotool as a person types them; each step waits (bounded) for what
# it expects. Prints one line per window checked; exit status 1 at the first fault.
#
#   sheet_check.py   (the sheet of the test's host must be opening)
import subprocess

import pyatspi

from mouse_flow import SHEET, fail, wait_for

LEAVES = {"label", "text", "password text", "combo box", "push button", "check box", "radio button",
          "toggle button", "spin button"}
FIELDS = {"text", "password text", "combo box"}
NAMED = FIELDS | {"check box"}


def keys(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "hyvsetup-gui":
            return a
    return None


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def windows():
    a = app()
    return [w for w in a if w is not None and showing(w)] if a else []


def extents(accessible):
    e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def leaves(accessible, out):
    for child in accessible:
        if child is None or not showing(child):
            continue
        role = child.getRoleName()
        if role in LEAVES:
            out.append(child)
        if role not in LEAVES:
            leaves(child, out)
    return out


def labelled_by(accessible):
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0)
    return None


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return min(ax + aw, bx + bw) > max(ax, bx) and min(ay + ah, by + bh) > max(ay, by)


def check(window, what):
    wx, wy, ww, wh = extents(window)
    controls = leaves(window, [])
    if not controls:
        fail(what + ": no controls")
    boxes = [(c, extents(c)) for c in controls]
    for c, (x, y, w, h) in boxes:
        name = "%s '%s'" % (c.getRoleName(), c.name)
        if w <= 0 or h <= 0:
            fail("%s: %s has no size" % (what, name))
        if x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
            fail("%s: %s at %s lies outside its window %s" % (what, name, (x, y, w, h), (wx, wy, ww, wh)))
    for i, (a, ea) in enumerate(boxes):
        for b, eb in boxes[i + 1:]:
            if overlap(ea, eb):
                fail("%s: %s '%s' %s overlaps %s '%s' %s" % (what, a.getRoleName(), a.name, ea, b.getRoleName(),
                                                              b.name, eb))
    named = 0
    for c, (x, y, w, h) in boxes:
        role = c.getRoleName()
        if role not in NAMED:
            continue
        if not c.name:
            fail("%s: a %s has no accessible name" % (what, role))
        if role in FIELDS:
            label = labelled_by(c)
            if label is None:
                fail("%s: %s '%s' has no label" % (what, role, c.name))
            words = label.name.rstrip(": ")
            if c.name != words:
                fail("%s: %s is named '%s', its label reads '%s'" % (what, role, c.name, label.name))
            lx, ly, lw, lh = extents(label)
            middle = ly + lh / 2
            if not (y <= middle < y + h):
                fail("%s: label '%s' %s is not on the row of its field %s" % (what, label.name, (lx, ly, lw, lh),
                                                                              (x, y, w, h)))
        named += 1
    print("ok: %s (%d controls, %d named)" % (what, len(boxes), named))


def sheet():
    for w in windows():
        if w.name == SHEET:
            return w
    return None


def tabs(window):
    for c in leaves_all(window):
        if c.getRoleName() == "page tab list":
            return [t for t in c]
    return []


def leaves_all(accessible):
    out = []
    for child in accessible:
        if child is None:
            continue
        out.append(child)
        out.extend(leaves_all(child))
    return out


def selected_tab(window):
    for i, t in enumerate(tabs(window)):
        if t.getState().contains(pyatspi.STATE_SELECTED):
            return i
    return -1


# The window above the sheet (a message box takes the sheet's caption, so it is told by
# its place: the toolkit lists windows in the order they were made).
def other_window():
    shown = windows()
    return shown[1] if len(shown) == 2 else None


def only_sheet():
    return len(windows()) == 1


def main():
    window = wait_for("the sheet's window", sheet, 30)
    titles = [t.name for t in wait_for("the sheet's tabs", lambda: tabs(window))]
    for page, title in enumerate(titles):
        wait_for("page " + title, lambda: selected_tab(window) == page and leaves(window, []))
        check(window, "page " + title)
        keys("ctrl+Next")
    wait_for("the first page again", lambda: selected_tab(window) == 0)

    keys("F1")
    check(wait_for("the help viewer", other_window), "help viewer")
    keys("Escape")
    wait_for("the help viewer to close", only_sheet)

    keys("alt+2")
    wait_for("the Advanced page", lambda: selected_tab(window) == 1)
    keys("alt+n")
    check(wait_for("the translator dialog", other_window), "translator dialog")
    keys("Escape")
    wait_for("the translator dialog to close", only_sheet)

    keys("alt+1")
    wait_for("the General page", lambda: selected_tab(window) == 0)
    keys("alt+d", "x", "Escape")
    check(wait_for("the question about the edits", other_window), "message box")
    keys("n")
    wait_for("the message box to close", only_sheet)
    keys("Escape")
    wait_for("the question about the edits again", other_window)
    keys("y")


if __name__ == "__main__":
    main()
