#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The accessibility bus of an e2e session, read the way a screen reader reads it.

`start(session)` runs at-spi-bus-launcher on the session's private D-Bus; it starts the
accessibility bus and its registry. Programs started afterwards with `ENVIRONMENT` in theirs put
their interface on that bus (Qt joins it at once instead of waiting for a screen reader to flip
org.a11y.Status.IsEnabled). `tree(session, name)` returns what an assistive technology sees of
one application.

The tree is read by this file run as a program, with the Debian interpreter: python3-pyatspi
lives there (the interpreter running the tests may be another one), and libatspi keeps one bus
connection per process, so each reading starts afresh in the right session.

Self-contained on purpose (standard library only on the harness side): any e2e test that needs a
screen reader's view can use it.
"""

import json
import os
import subprocess
import sys
import threading
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
READER_PYTHON = "/usr/bin/python3"
ENVIRONMENT = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
START_TIMEOUT = 60.0


def _bus_address(session):
    """The accessibility bus's address as org.a11y.Bus hands it out, or "" before it runs."""
    result = session.run(["dbus-send", "--session", "--print-reply=literal",
                          "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                         check=False)
    return result.stdout.strip() if result.returncode == 0 else ""


def start(session):
    """Starts the accessibility bus for `session` (which must have its own D-Bus) and waits
    until it answers. Returns its address."""
    if not session.bus_address:
        raise AssertionError("the accessibility bus needs the session's D-Bus")
    session._spawn("at-spi-bus-launcher", [LAUNCHER, "--launch-immediately"])
    deadline = time.monotonic() + START_TIMEOUT
    while True:
        address = _bus_address(session)
        if address:
            return address
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for the accessibility bus")
        time.sleep(0.05)


def tree(session, application, timeout=30.0):
    """The accessible tree of the application named `application` (case does not matter) as
    nested dicts {role, name, description, states, children}, or None while it is not on the
    bus."""
    env = session.env(AT_SPI_BUS_ADDRESS=_bus_address(session))
    result = session.run([READER_PYTHON, os.path.abspath(__file__), application],
                         env=env, timeout=timeout, check=False)
    if result.returncode != 0:
        raise AssertionError(f"reading the accessibility bus failed: {result.stderr.strip()}")
    return json.loads(result.stdout)


def press(session, application, name, role=None, timeout=30.0):
    """Runs the first action (press) of the showing node named `name` (of `role`, when given) in
    the application, as a screen reader's user does. False when there is no such node."""
    env = session.env(AT_SPI_BUS_ADDRESS=_bus_address(session))
    argv = [READER_PYTHON, os.path.abspath(__file__), application, "--press", name]
    if role:
        argv.append(role)
    result = session.run(argv, env=env, timeout=timeout, check=False)
    if result.returncode not in (0, 1):
        raise AssertionError(f"pressing through the accessibility bus failed: "
                             f"{result.stderr.strip()}")
    return result.returncode == 0


class Listener:
    """What a screen reader hears: the accessibility events of one application (by default the
    focus moving), as dicts {type, detail, role, name, description}, collected while the
    `with` block runs. Popup menus, for one, are reported only this way: they are no child of
    their application in the tree."""

    def __init__(self, session, application, events=("object:state-changed:focused",)):
        self.session = session
        self.application = application
        self.kinds = list(events)
        self.events = []
        self._process = None
        self._ready = threading.Event()

    def __enter__(self):
        env = self.session.env(AT_SPI_BUS_ADDRESS=_bus_address(self.session))
        self._process = subprocess.Popen(
            [READER_PYTHON, os.path.abspath(__file__), self.application, "--listen", *self.kinds],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._collect, daemon=True).start()
        if not self._ready.wait(START_TIMEOUT):
            raise AssertionError("the accessibility event listener did not start")
        return self

    def _collect(self):
        for line in self._process.stdout:
            if line.strip() == "ready":
                self._ready.set()
            elif line.strip():
                self.events.append(json.loads(line))

    def wait_for(self, predicate, timeout=30.0, what="an accessibility event"):
        """Waits until an event satisfies `predicate`; returns it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for event in list(self.events):
                if predicate(event):
                    return event
            time.sleep(0.05)
        raise AssertionError(f"timed out waiting for {what}; heard {self.events}")

    def __exit__(self, *exc):
        if self._process:
            self._process.stdin.close()
            try:
                self._process.wait(10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        return False


def walk(node, path=()):
    """Every node of a tree from `tree`, depth first, with the nodes above it."""
    if node is None:
        return
    yield node, path
    for child in node["children"]:
        yield from walk(child, path + (node,))


# --- the reader, run as a program ----------------------------------------------------------------

MAX_DEPTH = 40
MAX_CHILDREN = 400


def _describe(pyatspi, accessible, depth):
    states = sorted(state.value_nick for state in accessible.getState().getStates())
    node = {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": states,
        "children": [],
    }
    if depth < MAX_DEPTH:
        for index in range(min(accessible.childCount, MAX_CHILDREN)):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                node["children"].append(_describe(pyatspi, child, depth + 1))
    return node


def _application(application):
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and (app.name or "").lower() == application.lower():
            return app
    return None


def _press(app, name, role):
    import pyatspi

    def showing(accessible):
        return accessible.getState().contains(pyatspi.STATE_SHOWING)

    def find(accessible, depth):
        if accessible.name == name and (role is None or accessible.getRoleName() == role) \
                and showing(accessible):
            return accessible
        if depth >= MAX_DEPTH:
            return None
        for index in range(min(accessible.childCount, MAX_CHILDREN)):
            child = accessible.getChildAtIndex(index)
            found = find(child, depth + 1) if child is not None else None
            if found is not None:
                return found
        return None

    target = find(app, 0) if app is not None else None
    if target is None:
        return False
    return bool(target.queryAction().doAction(0))


def _listen(application, kinds):
    import pyatspi
    from gi.repository import GLib

    def heard(event):
        try:
            if (event.host_application.name or "").lower() != application.lower():
                return
            source = event.source
            print(json.dumps({"type": event.type, "detail": event.detail1,
                              "role": source.getRoleName(), "name": source.name or "",
                              "description": source.description or ""}), flush=True)
        except Exception as error:  # a source gone meanwhile: nothing to tell
            print(f"atspi: {error}", file=sys.stderr)

    for kind in kinds:
        pyatspi.Registry.registerEventListener(heard, kind)
    # Ends when the test closes this program's input.
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN,
                      lambda *args: pyatspi.Registry.stop() or False)
    print("ready", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[2] == "--listen":
        _listen(sys.argv[1], sys.argv[3:])
        sys.exit(0)
    if len(sys.argv) >= 4 and sys.argv[2] == "--press":
        found = _press(_application(sys.argv[1]), sys.argv[3],
                       sys.argv[4] if len(sys.argv) > 4 else None)
        sys.exit(0 if found else 1)
    app = _application(sys.argv[1])
    import pyatspi  # noqa: E402 (only the reader needs it)

    print(json.dumps(_describe(pyatspi, app, 0) if app is not None else None))
