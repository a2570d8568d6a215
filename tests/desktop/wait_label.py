#!/usr/bin/python3
# Waits (bounded) until the desktop sheet shows a label with exactly TEXT (its status
# line, for one), as a screen reader reads it. Exit status 1 when it does not come.
#
#   wait_label.py TEXT
import sys

from mouse_flow import find, sheet, wait_for


def main():
    window = wait_for("the sheet's window", sheet, 30)
    wait_for("the text '" + sys.argv[1] + "'", lambda: find(window, "label", sys.argv[1]), 30)


if __name__ == "__main__":
    main()
