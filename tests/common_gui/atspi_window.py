#!/usr/bin/python3
"""atspi_window.py PROGRAM - a tester's real window as a screen reader meets it.

Runs PROGRAM (sertester2 or usbtester) on a desktop session with the accessibility bus
(with_xvfb.sh, with_a11y_bus.sh) and reads its window through at-spi2-core with its Python
bindings (python3-pyatspi), as a screen reader does: every control is there with its role,
the name a user hears and a description; only the command and copies boxes take typing; and
pressing Read Buffer through the reader's action announces the new log line as text
inserted into "Messages". Exit status 0 when all holds, 1 with the first fault on standard
error. The program is run so that Read Buffer adds a line at once (a serial port that cannot
open, no USB printer).
"""
import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

# Each program's window title, and the role and name of each control in the order the
# window lists them.
WINDOWS = {
    "sertester2": ("Zarvo Systems Serial Printer Port Tester V 2.0", [
        ("label", "Enter String (or Ascii Decimal Value)  Here"),
        ("text", "Enter String (or Ascii Decimal Value)  Here"),
        ("label", "# of File Copies"),
        ("combo box", "Choose Procedure"),
        ("text", "# of File Copies"),
        ("push button", "Clear Screen"),
        ("push button", "Read Buffer"),
        ("label", " Current"),
        ("label", "Baud          Parity  #DB"),
        ("text", "Current Baud"),
        ("text", "Current Parity"),
        ("text", "Current #DB"),
        ("push button", "Change Baud"),
        ("text", "Messages"),
    ]),
    "usbtester": ("Zarvo Systems USB Printer Test Tool V 3.0", [
        ("label", "Enter String (or Ascii Decimal Value)  Here"),
        ("text", "Enter String (or Ascii Decimal Value)  Here"),
        ("label", "# of Copies"),
        ("combo box", "Choose Procedure"),
        ("text", "# of Copies"),
        ("push button", "Clear Screen"),
        ("push button", "Read Buffer"),
        ("push button", "Pick A Printer"),
        ("push button", "Scan for Printers"),
        ("push button", "USB Timeout"),
        ("push button", "USB Status"),
        ("text", "Messages"),
    ]),
}
TIME_LIMIT_S = 40


class Check:
    def __init__(self, program):
        self.program = program
        self.name = os.path.basename(program)
        self.title, self.expected = WINDOWS[self.name]
        self.fault = "the window did not come up within %d s" % TIME_LIMIT_S
        self.messages = None
        self.pressed = False
        self.loop = GLib.MainLoop()

    def fail(self, fault):
        self.fault = fault
        self.loop.quit()

    def window(self):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == self.name:
                for frame in app:
                    if frame is not None and frame.name == self.title and frame.childCount > 0:
                        return frame
        return None

    def look(self):
        """Called on a timer until the window is there; then checks it and presses."""
        frame = self.window()
        if frame is None:
            return True
        controls = [frame[i] for i in range(frame.childCount)]
        heard = [(c.getRoleName(), c.name) for c in controls]
        if heard != self.expected:
            self.fail("the window lists %r,\nnot %r" % (heard, self.expected))
            return False
        for control in controls:
            if not control.description:
                self.fail("%s %r has no description" % (control.getRoleName(), control.name))
                return False
        editable = [c.name for c in controls
                    if c.getRoleName() == "text"
                    and not c.getState().contains(pyatspi.STATE_READ_ONLY)]
        if editable != [self.expected[1][1], self.expected[4][1]]:
            self.fail("the editable controls are %r, not the command and copies boxes "
                      "(the log and the boxes that only show are read-only)" % editable)
            return False
        self.messages = controls[-1]
        read = next(c for c in controls if c.name == "Read Buffer").queryAction()
        self.fault = "no text inserted into Messages after Read Buffer"
        self.pressed = True
        read.doAction(0)
        return False

    def on_insert(self, event):
        if self.pressed and event.source == self.messages and event.any_data:
            self.fault = None
            self.loop.quit()

    def run(self):
        child = subprocess.Popen([self.program])
        try:
            pyatspi.Registry.registerEventListener(self.on_insert,
                                                   "object:text-changed:insert")
            GLib.timeout_add(200, self.look)
            GLib.timeout_add_seconds(TIME_LIMIT_S, self.loop.quit)
            self.loop.run()
        finally:
            child.terminate()
            child.wait(10)
        if self.fault:
            print("atspi_window: " + self.fault, file=sys.stderr)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(Check(sys.argv[1]).run())
