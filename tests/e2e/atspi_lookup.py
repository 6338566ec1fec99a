#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives Stowly the way a screen reader does: through the accessibility bus (at-spi).

Imported by a test (any Python): `launch_env(session)` is the environment that makes Qt publish
its widgets on the bus, and `find`, `act` and `texts` ask this same file, run by Debian's Python
with python3-pyatspi, to look at the tree of the running Stowly. The accessibility bus itself is
started on demand by the session bus (org.a11y.Bus), which the harness already runs privately.
"""

import json
import os
import subprocess
import sys
import time

SYSTEM_PYTHON = "/usr/bin/python3"


BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def _install_bus_service(session):
    """Lets the session's private bus start the accessibility bus on demand, as a desktop's
    does (the harness's bus only activates services from its own folder)."""
    folder = os.path.join(session.root, "bus-services")
    path = os.path.join(folder, "org.a11y.Bus.service")
    if os.path.isdir(folder) and not os.path.exists(path):
        with open(path, "w") as f:
            f.write(f"[D-BUS Service]\nName=org.a11y.Bus\nExec={BUS_LAUNCHER}\n")
        # The bus notices new service files by itself; asking it to reload makes it certain.
        session.run(["dbus-send", "--session", "--type=method_call", "--print-reply",
                     "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.ReloadConfig"], check=False)


def launch_env(session, **extra):
    """The environment for a Stowly that shows itself on the accessibility bus."""
    _install_bus_service(session)
    env = session.env(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra)
    env.pop("NO_AT_BRIDGE", None)
    return env


def _ask(session, *args, timeout=30):
    result = subprocess.run([SYSTEM_PYTHON, os.path.abspath(__file__), *args],
                            env=launch_env(session), capture_output=True, text=True,
                            timeout=timeout, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise AssertionError(f"atspi {' '.join(args)}: {result.stderr.strip()}")
    return json.loads(result.stdout)


def find(session, name, role=None, timeout=20):
    """The accessible objects of Stowly named `name` (and of `role`, an at-spi role name such as
    "check box"), each {name, role, x, y, width, height, states, actions}; waits until there is
    at least one."""
    deadline = time.monotonic() + timeout
    while True:
        found = _ask(session, "find", name, role or "")
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.3)


def act(session, name, role=None, action=None):
    """Runs the object's action `action` (by default Toggle, else Press, else its first), as a
    screen reader's user would; returns the object as it was found."""
    return _ask(session, "act", name, role or "", action or "")


def texts(session):
    """Every name of a text or label in Stowly's windows."""
    return _ask(session, "texts")


# --- run by the system Python, with pyatspi ------------------------------------------------------

def _stowly_apps(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == "stowly":
            yield app


def _walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # a child gone while walking
            continue
        yield from _walk(child, depth + 1)


def _describe(pyatspi, node):
    try:
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = {"x": extents.x, "y": extents.y, "width": extents.width, "height": extents.height}
    except NotImplementedError:
        box = {"x": 0, "y": 0, "width": 0, "height": 0}
    states = node.getState()
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    return dict(box, name=node.name or "", role=node.getRoleName(),
                states=[pyatspi.stateToString(s) for s in states.getStates()], actions=actions)


def _matches(node, name, role):
    return (node.name or "") == name and (not role or node.getRoleName() == role)


def _main(argv):
    import pyatspi  # noqa: the system Python's

    command = argv[0]
    if command in ("find", "act"):
        name, role = argv[1], argv[2]
        nodes = [n for app in _stowly_apps(pyatspi) for n in _walk(app) if _matches(n, name, role)]
        if command == "find":
            print(json.dumps([_describe(pyatspi, n) for n in nodes]))
            return 0
        if not nodes:
            print(f"no accessible object named {name!r}", file=sys.stderr)
            return 1
        node = nodes[0]
        described = _describe(pyatspi, node)
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        wanted = argv[3] if len(argv) > 3 and argv[3] else None
        if not wanted:
            # What a screen reader's user means by activating it.
            wanted = next((n for n in ("Toggle", "Press") if n in names), names[0])
        index = names.index(wanted)
        if not action.doAction(index):
            print(f"action {names[index]!r} of {name!r} failed", file=sys.stderr)
            return 1
        print(json.dumps(described))
        return 0
    if command == "texts":
        found = []
        for app in _stowly_apps(pyatspi):
            for node in _walk(app):
                if node.getRoleName() in ("label", "static", "text", "alert") and node.name:
                    found.append(node.name)
        print(json.dumps(found))
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
