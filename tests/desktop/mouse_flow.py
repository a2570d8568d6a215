#!/usr/bin/python3
# Edits the desktop sheet with the mouse, as a person does: a click into the Description
# box (at its right end, so the cursor lands after the text), the Protocol list and its
# entry APPC, the Advanced tab, the check box "Trace the driver's calls", then OK. Controls are found through the accessibility
# bus by the names a screen reader reads; clicks go to their middle through xdotool.
# Each step waits (bounded) for its effect. Exit status 1 at the first fault.
#
#   mouse_flow.py TEXT   (the sheet of the test's host must be opening)
import subprocess
import sys
import time

import pyatspi

SHEET = "HYV Data Source Setup"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, predicate, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = predicate()
        except Exception:  # the tree changes while it is read
            value = None
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what)


def sheet():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "hyvsetup-gui":
            for w in a:
                if w is not None and w.name == SHEET:
                    return w
    return None


def find(window, role, name):
    def walk(a):
        for c in a:
            if c is None:
                continue
            state = c.getState()
            if c.getRoleName() == role and c.name == name and state.contains(pyatspi.STATE_SHOWING):
                return c
            found = walk(c)
            if found:
                return found
        return None
    return walk(window)


def click(accessible, at_right=False):
    e = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = e.x + (e.width - 4 if at_right else e.width // 2)
    subprocess.run(["xdotool", "mousemove", str(x), str(e.y + e.height // 2), "click", "1"], check=True)


def state_of(accessible, state):
    return accessible.getState().contains(state)


def main():
    text = sys.argv[1]
    window = wait_for("the sheet's window", sheet, 30)
    description = wait_for("the Description box", lambda: find(window, "text", "Description"))
    click(description, at_right=True)
    wait_for("the Description box to take the focus", lambda: state_of(description, pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "ctrl+u"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
    wait_for("the typed text", lambda: description.queryText().getText(0, -1) == text)

    # The Protocol list: a click opens it, a click on an entry takes it and closes it.
    protocol = wait_for("the Protocol box", lambda: find(window, "combo box", "Protocol"))
    menu = next(c for c in protocol if c is not None and c.getRoleName() == "menu")
    click(protocol)
    wait_for("the Protocol list to open", lambda: state_of(menu, pyatspi.STATE_SHOWING))
    click(wait_for("the APPC entry", lambda: find(menu, "menu item", "APPC")))
    wait_for("the Protocol list to close", lambda: not state_of(menu, pyatspi.STATE_SHOWING))

    click(wait_for("the Advanced tab", lambda: find(window, "page tab", "Advanced")))
    trace = wait_for("the Trace check box", lambda: find(window, "check box", "Trace the driver's calls"))
    was = state_of(trace, pyatspi.STATE_CHECKED)
    click(trace)
    wait_for("the check box to change", lambda: state_of(trace, pyatspi.STATE_CHECKED) != was)
    click(wait_for("the OK button", lambda: find(window, "push button", "OK")))


if __name__ == "__main__":
    main()
