#!/usr/bin/env python3
"""Installs through the accessibility bus alone, as a screen reader user would: finds the
installer by its program name and its controls by role and name, never by position.

usage: atspi_install.py INSTALL_NAME START_NAME [CLOSE_NAME NO_NAME]
With CLOSE_NAME and NO_NAME, closing is tried during the run: the question box must come up as
an alert with its controls named, and its No keeps the run going.
Prints each step; ends with 0 once Start was pressed, 1 on a failure (with the reason)."""
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = "wayloft-online-setup"
values = []


def pump(seconds):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.05)


def walk(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from walk(child)


def find(role, name, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name != PROGRAM:
                continue
            for node in walk(app):
                try:
                    if node.getRole() == role and node.name == name and \
                            node.getState().contains(pyatspi.STATE_SHOWING):
                        return node
                except Exception:  # an object that went away meanwhile
                    continue
        pump(0.3)
    return None


def unnamed_controls(app):
    missing = []
    for node in walk(app):
        state = node.getState()
        if state.contains(pyatspi.STATE_SHOWING) and node.parent.getRole() != pyatspi.ROLE_FRAME \
                and not node.name and node.getRole() not in (pyatspi.ROLE_PANEL, pyatspi.ROLE_FILLER):
            missing.append(node.getRoleName())
    return missing


def answer_no_to_closing(close_name, no_name):
    close = find(pyatspi.ROLE_PUSH_BUTTON, close_name, 30)
    if not close:
        print(f"atspi: no push button named {close_name!r} during the run", flush=True)
        return False
    press(close, close_name)
    no = find(pyatspi.ROLE_PUSH_BUTTON, no_name, 30)
    if not no:
        print(f"atspi: no question box with a push button named {no_name!r}", flush=True)
        return False
    box = no
    while box is not None and box.getRole() not in (pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME):
        box = box.parent
    if box is None or box.getRole() != pyatspi.ROLE_ALERT:
        print("atspi: the question box is not an alert", flush=True)
        return False
    missing = unnamed_controls(box)
    if missing:
        print(f"atspi: controls of the question box without a name: {missing}", flush=True)
        return False
    print("atspi: question box shown", flush=True)
    time.sleep(1)  # long enough for the compositor's place of it to be looked at
    press(no, no_name)
    return True


def press(node, what):
    action = node.queryAction()
    if action.nActions < 1 or not action.doAction(0):
        print(f"atspi: {what} could not be pressed", flush=True)
        sys.exit(1)
    print(f"atspi: pressed {what} ({action.getName(0)})", flush=True)


def on_value(event):
    try:
        values.append(event.source.queryValue().currentValue)
    except Exception:
        pass


def main():
    install_name, start_name = sys.argv[1], sys.argv[2]
    pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
    install = find(pyatspi.ROLE_PUSH_BUTTON, install_name, 60)
    if not install:
        print(f"atspi: no push button named {install_name!r}", flush=True)
        return 1
    app = install.getApplication()
    missing = unnamed_controls(app)
    if missing:
        print(f"atspi: controls without a name: {missing}", flush=True)
        return 1
    consent = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_CHECK_BOX]
    if not consent or not consent[0].getState().contains(pyatspi.STATE_CHECKED):
        print("atspi: the licence consent is not a checked check box", flush=True)
        return 1
    press(install, install_name)
    if len(sys.argv) > 4 and not answer_no_to_closing(sys.argv[3], sys.argv[4]):
        return 1
    start = find(pyatspi.ROLE_PUSH_BUTTON, start_name, 240)
    if not start:
        print(f"atspi: no push button named {start_name!r} after the run", flush=True)
        return 1
    distinct = sorted(set(values))
    print(f"atspi: progress values announced: {distinct}", flush=True)
    if len(distinct) < 3:
        print("atspi: the progress bar announced too few values", flush=True)
        return 1
    press(start, start_name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
