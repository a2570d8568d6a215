#!/usr/bin/python3
# Drives the Protocol list of the desktop sheet from the keyboard, as in the terminal:
# F4 opens it (its menu pops up), Down chooses the next entry, Enter takes it and closes
# the list; Space opens it again and Esc closes only the list (the sheet stays open).
# Alt+Down opens it once more and Alt+Down closes it. Each step waits (bounded) for the
# toolkit's menu to show or hide, or its entry to be marked. Ends with Enter on the sheet
# (OK); the caller checks what was saved. Exit status 1 at the first fault.
#
#   list_flow.py   (the sheet of the test's host must be open and have the keyboard)
import subprocess

import pyatspi

from mouse_flow import fail, find, sheet, state_of, wait_for

OPEN_HINTS = "\u2191\u2193 choose \u00b7 Enter or Space take \u00b7 Esc close list"
CLOSED_HINTS = ("Tab next \u00b7 \u2190\u2192 change \u00b7 Space list \u00b7 Enter OK \u00b7 Esc cancel \u00b7 F1 help"
                " \u00b7 F6 page")


def keys(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def menu_of(combo):
    for child in combo:
        if child is not None and child.getRoleName() == "menu":
            return child
    fail("the Protocol box has no list")


def list_open(menu):
    return state_of(menu, pyatspi.STATE_SHOWING)


def expect_list(menu, is_open, after):
    wait_for("the list to " + ("open" if is_open else "close") + " after " + after,
             lambda: list_open(menu) == is_open)


def main():
    window = wait_for("the sheet's window", sheet, 30)
    combo = wait_for("the Protocol box", lambda: find(window, "combo box", "Protocol"))
    menu = menu_of(combo)
    if list_open(menu):
        fail("the list is open before it was asked for")
    keys("alt+p", "F4")
    expect_list(menu, True, "F4")
    # The status line shows the keys of the open list, then those of the closed box.
    wait_for("the open list's key hints", lambda: find(window, "label", OPEN_HINTS))
    keys("Down")
    wait_for("Down to choose APPC", lambda: menu[1].getState().contains(pyatspi.STATE_SELECTED))
    keys("Return")
    expect_list(menu, False, "Enter")
    wait_for("the box's key hints", lambda: find(window, "label", CLOSED_HINTS))
    keys("space")
    expect_list(menu, True, "Space")
    keys("Escape")
    expect_list(menu, False, "Esc")
    keys("alt+Down")
    expect_list(menu, True, "Alt+Down")
    keys("alt+Down")
    expect_list(menu, False, "Alt+Down again")
    if not wait_for("the sheet after Esc closed the list", sheet, 5):
        fail("Esc on the open list closed the sheet")
    keys("Return")


if __name__ == "__main__":
    main()
