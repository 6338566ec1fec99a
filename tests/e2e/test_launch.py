#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""How a desktop starts Stowly: the application menu's entry shows the panel, also on later
launches; the autostart entry starts it quietly and leaves a running Stowly as it is; and
"Launch at Login" reads on only while that entry would start an existing program."""

import ctypes
import os
import re
import shlex
import signal
import sys

import atspi
import harness

PANEL = "^Stowly$"
SETTINGS = "^Stowly Settings$"
MENU_ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                          "resources", "io.stowly.Stowly.desktop")
ENTRY_NAME = "io.stowly.Stowly.desktop"

_MAP_NOTIFY = 19
_REPARENT_NOTIFY = 21
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


def entry_values(path):
    """The keys of a desktop entry's main group."""
    values, main = {}, False
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                main = line == "[Desktop Entry]"
            elif main and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
    return values


def entry_exec(path):
    """The command line of a desktop entry's Exec (no field codes or escapes in Stowly's)."""
    return shlex.split(entry_values(path)["Exec"])


def desktop_env(session, **extra):
    """The session's environment with the build's `stowly` on PATH, where an installed one is."""
    folder = os.path.dirname(session.stowly_binary)
    return session.env(PATH=f"{folder}:{os.environ.get('PATH', '/usr/bin:/bin')}", **extra)


def run_ok(session, argv, env=None):
    result = session.run(argv, check=False, env=env)
    assert result.returncode == 0 and not result.stdout and not result.stderr, \
        (argv, result.returncode, result.stdout, result.stderr)


def validate(session, path):
    result = session.run(["desktop-file-validate", path], check=False)
    assert result.returncode == 0 and not result.stdout.strip(), result.stdout + result.stderr


class MapWatch:
    """Every top-level window the X server maps from now on, read on a connection of its own (a
    window that shows for a moment is caught as surely as one that stays)."""

    def __init__(self, session):
        self.x = harness.Xlib(session.display)
        lib = self.x.lib
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XSelectInput(self.x.display, self.x.root, _SUBSTRUCTURE_NOTIFY_MASK)
        lib.XSync(self.x.display, 0)
        self.mapped = set()
        self.frames = {}  # window -> the frames the window manager put it in

    def close(self):
        self.x.close()

    def ever_mapped(self, windows):
        """Whether any of `windows`, or a frame around one, was mapped since the watch began."""
        lib = self.x.lib
        lib.XSync(self.x.display, 0)
        while lib.XPending(self.x.display):
            event = (ctypes.c_long * 24)()
            lib.XNextEvent(self.x.display, event)
            # XMapEvent and XReparentEvent: type, serial, send_event, display, event, window,
            # then (reparent) the new parent.
            kind = ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0]
            if kind == _MAP_NOTIFY:
                self.mapped.add(event[5])
            elif kind == _REPARENT_NOTIFY:
                self.frames.setdefault(event[5], set()).add(event[6])
        watched = set(windows)
        for window in windows:
            watched |= self.frames.get(window, set())
        return bool(watched & self.mapped)


def panel_shown_since(session, watch):
    """Whether the panel was shown at any moment since `watch` began, told once a later request
    has put the settings window on the screen: Stowly's windows are mapped in the order asked."""
    run_ok(session, [session.stowly_binary, "settings"])
    settings = session.wait_for_window(SETTINGS)
    icons = set(session.tray_icons())
    panels = [w for w in session.find_windows(PANEL, visible=False) if w not in icons]
    shown = watch.ever_mapped(panels)
    session.x.request_close(settings)
    session.wait_for_no_window(SETTINGS)
    return shown


def test_menu_entry_shows_the_panel(stowly):
    with harness.Session(stowly, name="menu-entry") as session:
        command = entry_exec(MENU_ENTRY)
        env = desktop_env(session)
        # The first launch, and a later one (Stowly used before): the panel shows both times.
        for launch in ("first", "later"):
            session.launch_command(command, env=env)
            session.wait_until_running()
            try:
                session.wait_for_window(PANEL)
            except harness.HarnessError as error:
                raise AssertionError(f"{launch} launch: {error}") from None
            assert session.has_launched()
            if launch == "first":
                session.signal_stowly(signal.SIGTERM)
                assert session.wait_for_exit() == 0, session.log()

        # Chosen from the menu again while Stowly runs with its panel hidden: the panel shows.
        run_ok(session, [session.stowly_binary, "toggle"])
        session.wait_for_no_window(PANEL)
        run_ok(session, command, env=env)
        session.wait_for_window(PANEL)
        assert session.stowly.poll() is None


def test_autostart_entry_starts_quietly(stowly):
    with harness.Session(stowly, name="autostart-entry") as session:
        session.mark_launched()
        entry = os.path.join(session.config_home, "autostart", ENTRY_NAME)
        # The entry as an older Stowly wrote it, which would show the panel at every login:
        # brought to the current form when Stowly starts.
        os.makedirs(os.path.dirname(entry))
        with open(entry, "w", encoding="utf-8") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Stowly\n"
                    f"Exec={session.stowly_binary}\n")
        session.launch_command([session.stowly_binary], env=desktop_env(session))
        session.wait_until_running()
        harness.wait_until(lambda: "--autostart" in entry_values(entry).get("Exec", ""),
                           what="the entry brought up to date")
        validate(session, entry)
        values = entry_values(entry)
        assert values["TryExec"] == session.stowly_binary, values
        command = entry_exec(entry)
        assert command == [session.stowly_binary, "--autostart"], command
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()

        # The login: Stowly starts with no panel.
        watch = MapWatch(session)
        try:
            session.launch_command(command, env=desktop_env(session))
            session.wait_until_running()
            assert not panel_shown_since(session, watch), "the login start showed the panel"
        finally:
            watch.close()
        running = session.stowly

        # Another login (a second session of the same user) while Stowly runs, its panel hidden
        # after a toggle earlier on: the panel stays hidden, and the same Stowly runs on.
        run_ok(session, [session.stowly_binary, "toggle"])
        session.wait_for_window(PANEL)
        run_ok(session, [session.stowly_binary, "toggle"])
        session.wait_for_no_window(PANEL)
        watch = MapWatch(session)
        try:
            run_ok(session, command)
            assert not panel_shown_since(session, watch), "a login start showed the panel"
        finally:
            watch.close()

        # Its panel open: it stays open (the toggle after it hides it, and nothing shows it again).
        run_ok(session, [session.stowly_binary, "toggle"])
        session.wait_for_window(PANEL)
        watch = MapWatch(session)
        try:
            run_ok(session, command)
            run_ok(session, [session.stowly_binary, "toggle"])
            session.wait_for_no_window(PANEL)
            assert not panel_shown_since(session, watch), "a login start hid the panel"
        finally:
            watch.close()
        assert running.poll() is None and session.stowly is running


def login_switch(session):
    """The "Launch at Login" switch of the open settings window, as a screen reader finds it."""
    def found():
        nodes = [n for n in atspi.find(session, "Launch at Login", "check box", timeout=2)
                 if n["actions"] and n["width"] > 0 and "showing" in n["states"]]
        return nodes[0] if nodes else None
    return harness.wait_until(found, what="the Launch at Login switch")


def test_login_switch_reads_off_for_a_missing_program(stowly):
    with harness.Session(stowly, name="login-switch") as session:
        session.mark_launched()
        entry = os.path.join(session.config_home, "autostart", ENTRY_NAME)
        gone = os.path.join(session.root, "removed-build", "bin", "stowly")
        broken = (f"[Desktop Entry]\nType=Application\nName=Stowly\nTryExec={gone}\n"
                  f"Exec={gone} --autostart\n")
        os.makedirs(os.path.dirname(entry))
        with open(entry, "w", encoding="utf-8") as f:
            f.write(broken)
        # Found at start-up: pointed at the running Stowly, quietly but for a line in the log.
        session.launch(env=atspi.launch_env(session))
        session.wait_until_running()
        harness.wait_until(lambda: entry_exec(entry) == [session.stowly_binary, "--autostart"],
                           what="the entry pointed at this Stowly")
        session.wait_for_log(r"^Stowly: the autostart entry started a program that no longer "
                             rf"exists \({re.escape(gone)}\); it now starts "
                             rf"{re.escape(session.stowly_binary)}$")
        validate(session, entry)

        # Its program removed while Stowly runs: the switch reads off.
        with open(entry, "w", encoding="utf-8") as f:
            f.write(broken)
        run_ok(session, [session.stowly_binary, "settings"])
        session.wait_for_window(SETTINGS)
        switch = login_switch(session)
        assert "checked" not in switch["states"], switch
        # Turned on, the entry starts this Stowly again.
        atspi.act(session, "Launch at Login", switch["role"])
        harness.wait_until(lambda: "checked" in login_switch(session)["states"],
                           what="the switch on")
        assert entry_exec(entry) == [session.stowly_binary, "--autostart"], entry_values(entry)
        validate(session, entry)


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
