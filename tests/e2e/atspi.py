#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The accessibility bus (at-spi) of an e2e session, read and driven the way a screen reader does.

The bus: `start(session)` runs at-spi-bus-launcher on the session's private D-Bus at once (the
harness does it for a Session made with accessibility=True, and programs started afterwards with
`ENVIRONMENT` join it); `launch_env(session)` is the environment of a Stowly that shows itself
on the bus, which the session bus then starts on demand (org.a11y.Bus), as a desktop's does.

The reading: `tree`, `find`, `texts`, `act` and `set_value` ask this same file, run as a program
by Debian's Python (python3-pyatspi lives there; the interpreter running the tests may be
another one, and libatspi keeps one bus connection per process, so each reading starts afresh in
the right session). `Listener` collects the events a screen reader hears.

Standard library only on the test's side.
"""

import json
import os
import subprocess
import sys
import threading
import time

SYSTEM_PYTHON = "/usr/bin/python3"
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Qt joins the bus at once instead of waiting for a screen reader to flip
# org.a11y.Status.IsEnabled.
ENVIRONMENT = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
APPLICATION = "stowly"
START_TIMEOUT = 60.0
READ_TIMEOUT = 30.0


# --- the bus ---------------------------------------------------------------------------------------

def bus_address(session):
    """The accessibility bus's address as org.a11y.Bus hands it out (starting the bus where its
    service is installed), or "" when there is none."""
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
        address = bus_address(session)
        if address:
            return address
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for the accessibility bus")
        time.sleep(0.05)


def install_bus_service(session):
    """Lets the session's private bus start the accessibility bus on demand, as a desktop's
    does (the harness's bus only activates services from its own folder)."""
    folder = os.path.join(session.root, "bus-services")
    path = os.path.join(folder, "org.a11y.Bus.service")
    if os.path.isdir(folder) and not os.path.exists(path):
        with open(path, "w") as f:
            f.write(f"[D-BUS Service]\nName=org.a11y.Bus\nExec={LAUNCHER}\n")
        # The bus notices new service files by itself; asking it to reload makes it certain.
        session.run(["dbus-send", "--session", "--type=method_call", "--print-reply",
                     "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.ReloadConfig"], check=False)


def launch_env(session, **extra):
    """The environment for a Stowly that shows itself on the accessibility bus."""
    install_bus_service(session)
    env = session.env(**ENVIRONMENT, **extra)
    env.pop("NO_AT_BRIDGE", None)
    return env


# --- reading, from the test's side ---------------------------------------------------------------

def _reader_env(session):
    install_bus_service(session)
    return session.env(AT_SPI_BUS_ADDRESS=bus_address(session))


def _read(session, *args, timeout=READ_TIMEOUT):
    result = subprocess.run([SYSTEM_PYTHON, os.path.abspath(__file__), *args],
                            env=_reader_env(session), capture_output=True, text=True,
                            timeout=timeout, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise AssertionError(f"atspi {' '.join(args)}: {result.stderr.strip()}")
    return json.loads(result.stdout)


def tree(session, application=APPLICATION, timeout=READ_TIMEOUT):
    """The accessible tree of the application (its name, case aside) as nested dicts
    {role, name, description, states, children}, or None while it is not on the bus."""
    return _read(session, "tree", application, timeout=timeout)


def find(session, name, role=None, timeout=20.0, application=APPLICATION):
    """The application's accessible objects named `name` (and of `role`, an at-spi role name
    such as "check box"), each {name, role, description, x, y, width, height, states, actions,
    value}; `value` is {current, minimum, maximum} for objects that have one, else None. Waits
    up to `timeout` for at least one; returns [] when none comes."""
    deadline = time.monotonic() + timeout
    while True:
        found = _read(session, "find", application, name, role or "")
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.3)


def act(session, name, role=None, action=None, application=APPLICATION):
    """Runs the action `action` of the object (by default Toggle, else Press, else its first),
    as a screen reader's user does; a showing object goes before a hidden one of the same name.
    Returns the object as it was found."""
    return _read(session, "act", application, name, role or "", action or "")


def set_value(session, name, value, role="slider", application=APPLICATION):
    """Sets the object's value through its Value interface, as a screen reader may."""
    return _read(session, "set-value", application, name, role or "", repr(float(value)))


def texts(session, application=APPLICATION):
    """Every name of a text, label, heading or alert in the application's windows."""
    return _read(session, "texts", application)


def walk(node, path=()):
    """Every node of a tree from `tree`, depth first, with the nodes above it."""
    if node is None:
        return
    yield node, path
    for child in node["children"]:
        yield from walk(child, path + (node,))


class Listener:
    """What a screen reader hears: the accessibility events of one application (by default the
    focus moving), as dicts {type, detail, role, name, description}, collected while the
    `with` block runs. Popup menus, for one, are reported only this way: they are no child of
    their application in the tree."""

    def __init__(self, session, application=APPLICATION,
                 events=("object:state-changed:focused",)):
        self.session = session
        self.application = application
        self.kinds = list(events)
        self.events = []
        self._process = None
        self._ready = threading.Event()

    def __enter__(self):
        self._process = subprocess.Popen(
            [SYSTEM_PYTHON, os.path.abspath(__file__), "listen", self.application, *self.kinds],
            env=_reader_env(self.session), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            text=True)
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

    def clear(self):
        self.events.clear()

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


# --- the reader, run by the system Python with pyatspi ---------------------------------------------

MAX_DEPTH = 40
MAX_CHILDREN = 400


# at-spi2-core 2.56 (Debian 13) names the push button role "button"; the tests use the older name.
ROLE_ALIASES = {"button": "push button"}


def _role_name(node):
    name = node.getRoleName()
    return ROLE_ALIASES.get(name, name)


def _applications(pyatspi, application):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and (app.name or "").lower() == application.lower():
            yield app


def _children(node):
    for index in range(min(node.childCount, MAX_CHILDREN)):
        try:
            child = node.getChildAtIndex(index)
        except Exception:  # a child gone while walking
            continue
        if child is not None:
            yield child


def _nodes(node, depth=0):
    yield node
    if depth < MAX_DEPTH:
        for child in _children(node):
            yield from _nodes(child, depth + 1)


def _states(pyatspi, node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def _branch(pyatspi, node, depth=0):
    return {"role": _role_name(node), "name": node.name or "",
            "description": node.description or "", "states": _states(pyatspi, node),
            "children": [_branch(pyatspi, child, depth + 1) for child in _children(node)]
            if depth < MAX_DEPTH else []}


def _describe(pyatspi, node):
    try:
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = {"x": extents.x, "y": extents.y, "width": extents.width, "height": extents.height}
    except NotImplementedError:
        box = {"x": 0, "y": 0, "width": 0, "height": 0}
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        v = node.queryValue()
        value = {"current": v.currentValue, "minimum": v.minimumValue, "maximum": v.maximumValue}
    except NotImplementedError:
        value = None
    return dict(box, name=node.name or "", role=_role_name(node),
                description=node.description or "", states=_states(pyatspi, node),
                actions=actions, value=value)


def _matching(pyatspi, application, name, role):
    nodes = [n for app in _applications(pyatspi, application) for n in _nodes(app)
             if (n.name or "") == name and (not role or _role_name(n) == role)]
    # What is on screen first, as a screen reader's user meets it.
    return sorted(nodes, key=lambda n: not n.getState().contains(pyatspi.STATE_SHOWING))


def _act(pyatspi, node, wanted):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if not wanted:
        wanted = next((n for n in ("Toggle", "Press") if n in names), names[0] if names else "")
    if wanted not in names:
        print(f"no action {wanted!r} among {names}", file=sys.stderr)
        return False
    if not action.doAction(names.index(wanted)):
        print(f"action {wanted!r} failed", file=sys.stderr)
        return False
    return True


def _listen(pyatspi, application, kinds):
    from gi.repository import GLib

    def heard(event):
        try:
            if (event.host_application.name or "").lower() != application.lower():
                return
            source = event.source
            print(json.dumps({"type": event.type, "detail": event.detail1,
                              "role": _role_name(source), "name": source.name or "",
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


def _main(argv):
    import pyatspi  # the system Python's

    command, application, args = argv[0], argv[1], argv[2:]
    if command == "tree":
        apps = list(_applications(pyatspi, application))
        print(json.dumps(_branch(pyatspi, apps[0]) if apps else None))
        return 0
    if command == "find":
        print(json.dumps([_describe(pyatspi, n)
                          for n in _matching(pyatspi, application, args[0], args[1])]))
        return 0
    if command in ("act", "set-value"):
        nodes = _matching(pyatspi, application, args[0], args[1])
        if not nodes:
            print(f"no accessible object named {args[0]!r}", file=sys.stderr)
            return 1
        described = _describe(pyatspi, nodes[0])
        if command == "act" and not _act(pyatspi, nodes[0], args[2]):
            return 1
        if command == "set-value":
            nodes[0].queryValue().currentValue = float(args[2])
        print(json.dumps(described))
        return 0
    if command == "texts":
        print(json.dumps([n.name for app in _applications(pyatspi, application)
                          for n in _nodes(app)
                          if _role_name(n) in ("label", "static", "text", "heading", "alert")
                          and n.name]))
        return 0
    if command == "listen":
        _listen(pyatspi, application, args)
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
