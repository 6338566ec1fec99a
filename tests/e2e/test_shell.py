#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The shell: tray icon and menu, first launch, the command line and the single instance."""

import ctypes
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import harness

PANEL = "^Stowly$"
MENU = "^Stowly Menu$"
SETTINGS = "^Stowly Settings$"


def start(session, first_launch=False):
    if not first_launch:
        session.mark_launched()
    session.launch()
    session.wait_until_running()


def open_tray_menu(session):
    session.click_window(session.wait_for_tray_icon())
    return session.wait_for_window(MENU)


def toggle(session):
    result = session.run_stowly("toggle")
    assert result.returncode == 0, f"stowly toggle: {result.returncode} {result.stderr}"
    assert result.stdout == "" and result.stderr == "", (result.stdout, result.stderr)


# --- the tray ------------------------------------------------------------------------------------

def expect_panel(session):
    session.wait_for_window(PANEL)


def expect_settings(session):
    session.wait_for_window(SETTINGS)


def expect_data_shown(session):
    # Saved first (which recreates the deleted folder), then shown: nobody owns the file
    # manager's D-Bus name in this session, so its folder is opened instead.
    harness.wait_until(lambda: session.read_spaces(), what="the spaces file")
    folder = os.path.dirname(session.spaces_path)
    harness.wait_until(lambda: folder in session.opened(), what=f"{folder} to be opened")
    assert session.stowly.poll() is None, "Stowly ended"


def expect_quit(session):
    assert session.wait_for_exit() == 0, session.log()
    assert session.read_spaces() is not None, "quit without saving"


MENU_CASES = [
    # name, keys pressed in the open menu, what follows
    ("open", ["Down", "Return"], expect_panel),
    ("open by its key", ["alt+space"], expect_panel),
    ("settings", ["Down", "Down", "Return"], expect_settings),
    ("settings by its key", ["ctrl+comma"], expect_settings),
    ("show data", ["Down", "Down", "Down", "Return"], expect_data_shown),
    ("quit", ["Down", "Down", "Down", "Down", "Return"], expect_quit),
    ("quit by its key", ["ctrl+q"], expect_quit),
]


def test_tray_menu_entries(stowly):
    for name, keys, expect in MENU_CASES:
        with harness.Session(stowly, name="tray") as session:
            start(session)
            # Every entry must work on a missing data folder too.
            shutil.rmtree(os.path.dirname(session.spaces_path), ignore_errors=True)
            open_tray_menu(session)
            assert not session.find_windows(PANEL), f"{name}: clicking the icon showed the panel"
            session.key(*keys)
            try:
                expect(session)
            except AssertionError as error:
                raise AssertionError(f"menu entry '{name}': {error}") from None
            session.wait_for_no_window(MENU)


def test_settings_hides_the_panel(stowly):
    with harness.Session(stowly, name="settings") as session:
        start(session)
        toggle(session)
        session.wait_for_window(PANEL)
        open_tray_menu(session)
        session.key("ctrl+comma")
        session.wait_for_window(SETTINGS)
        session.wait_for_no_window(PANEL)


def test_closing_settings_saves(stowly):
    with harness.Session(stowly, name="settings-close") as session:
        start(session)
        open_tray_menu(session)
        session.key("ctrl+comma")
        window = session.wait_for_window(SETTINGS)
        shutil.rmtree(os.path.dirname(session.spaces_path), ignore_errors=True)
        session.x.request_close(window)
        session.wait_for_no_window(SETTINGS)
        harness.wait_until(session.read_spaces, what="the spaces file")
        assert session.stowly.poll() is None, "closing the settings ended Stowly"


# --- the hot key ---------------------------------------------------------------------------------

def test_hot_key_toggles_the_panel(stowly):
    with harness.Session(stowly, name="hotkey") as session:
        start(session)
        for _ in range(2):
            session.key("alt+space")
            session.wait_for_window(PANEL)
            session.key("alt+space")
            session.wait_for_no_window(PANEL)


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2


def viewable(x, window):
    """Whether `window` and all its ancestors are mapped, asked of the server directly (fast
    enough to poll a hundred shows)."""
    attributes = XWindowAttributes()
    x.lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(XWindowAttributes)]
    if not x.lib.XGetWindowAttributes(x.display, window, ctypes.byref(attributes)):
        return False
    return attributes.map_state == IS_VIEWABLE


def change_spare_key(x, keysym_name):
    """Binds a key code that has no symbol to `keysym_name`, as xdotool does to type a character
    the layout lacks: every client gets a keyboard-mapping notice."""
    x._load_keys()
    lib = x.lib
    lib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    low, high = ctypes.c_int(), ctypes.c_int()
    lib.XDisplayKeycodes(x.display, ctypes.byref(low), ctypes.byref(high))
    lib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    symbols = (ctypes.c_ulong * 1)(lib.XStringToKeysym(keysym_name.encode()))
    lib.XChangeKeyboardMapping(x.display, high.value, 1, symbols, 1)
    lib.XFlush(x.display)


def press_with_new_mapping(x, keysym_name, pause):
    """Alt+Space through XTEST, with the keyboard mapping changed between Alt going down and
    Space: the notice reaches Stowly while the combination is being typed, `pause` seconds
    before Space goes down (xdotool leaves some milliseconds between the keys it presses)."""
    x._load_keys()
    codes = [x.lib.XKeysymToKeycode(x.display, x.lib.XStringToKeysym(name))
             for name in (b"Alt_L", b"space")]
    x._xtest.XTestFakeKeyEvent(x.display, codes[0], 1, 0)
    change_spare_key(x, keysym_name)
    time.sleep(pause)
    for code, down in ((codes[1], 1), (codes[1], 0), (codes[0], 0)):
        x._xtest.XTestFakeKeyEvent(x.display, code, down, 0)
    x.lib.XFlush(x.display)


def busy_loops(session, count):
    """Processes that keep `count` processor cores busy while the session runs."""
    return [session._spawn(f"load-{i}", [sys.executable, "-c", "while True: pass"])
            for i in range(count)]


def test_hot_key_every_press_under_load(stowly):
    # Every press shows or hides the panel, also while the processor is busy and while other
    # programs change the keyboard mapping (xdotool typing a character the layout lacks): the
    # server then tells every client, and the grab must stay in force throughout.
    presses = 100
    with harness.Session(stowly, name="hotkey-load") as session:
        start(session)
        session.key("alt+space")
        panel = session.wait_for_window(PANEL)
        session.key("alt+space")
        harness.wait_until(lambda: not viewable(session.x, panel), what="the panel to hide")
        load = busy_loops(session, os.cpu_count() or 2)
        try:
            for press in range(presses):
                press_with_new_mapping(session.x, "F13" if press % 2 else "F14",
                                       pause=(press % 10) / 1000)
                shown = press % 2 == 0
                harness.wait_until(lambda: viewable(session.x, panel) == shown,
                                   what=f"press {press + 1} of {presses} to "
                                        f"{'show' if shown else 'hide'} the panel")
        finally:
            for process in load:
                process.kill()
                process.wait()
        assert session.stowly.poll() is None, session.log()


def test_hot_key_held_by_another_client(stowly):
    with harness.Session(stowly, name="hotkey-held") as session:
        session.x.grab_key("space", 8)  # Alt+Space, as many window managers hold it
        start(session)
        session.wait_for_log(r"^Stowly: couldn't register Alt\+Space \(status 10\) — another app "
                             r"may own it\.$")
        # Start-up went on: the tray and the command line still reach the panel. The menu's
        # Alt+Space is its own key, not the global one: it works while the menu is open.
        open_tray_menu(session)
        session.key("alt+space")
        session.wait_for_window(PANEL)
        session.wait_for_no_window(MENU)
        toggle(session)
        session.wait_for_no_window(PANEL)


# --- first launch --------------------------------------------------------------------------------

def test_first_launch_shows_the_panel_once(stowly):
    with harness.Session(stowly, name="first") as session:
        start(session, first_launch=True)
        session.wait_for_window(PANEL)
        assert session.has_launched()
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0

        # The harness starts Stowly as the login does: after the first launch, quietly.
        session.launch()
        session.wait_until_running()
        # A toggle shows the panel only if the start left it hidden.
        toggle(session)
        session.wait_for_window(PANEL)


# --- command line and single instance ------------------------------------------------------------

def test_later_starts_reach_the_running_stowly(stowly):
    with harness.Session(stowly, name="instance") as session:
        start(session)
        first = session.stowly

        toggle(session)
        session.wait_for_window(PANEL)
        toggle(session)
        session.wait_for_no_window(PANEL)

        # A plain second start only shows the panel, however often.
        for _ in range(2):
            result = session.run_stowly()
            assert result.returncode == 0, result.stderr
            session.wait_for_window(PANEL)

        # Handed over before any of the application is loaded: no display needed, no Qt.
        env = session.env(LD_DEBUG="libs")
        del env["DISPLAY"], env["QT_QPA_PLATFORM"]
        for expect in (session.wait_for_no_window, session.wait_for_window):
            result = session.run_stowly("toggle", env=env)
            assert result.returncode == 0, result.stderr
            assert "libQt6" not in result.stderr, "the forwarding path loaded Qt"
            expect(PANEL)

        assert first.poll() is None, "the running Stowly ended"
        assert session.bus_name_owned()


def test_toggle_starts_stowly_when_none_runs(stowly):
    with harness.Session(stowly, name="toggle-start") as session:
        session.mark_launched()
        session.launch("toggle")
        session.wait_until_running()
        session.wait_for_window(PANEL)
        # It stays: this is the running Stowly now.
        toggle(session)
        session.wait_for_no_window(PANEL)
        assert session.stowly.poll() is None


def install_service(session, program):
    """A D-Bus service file for Stowly in the private bus's service folder."""
    with open(os.path.join(session.root, "bus-services", f"{harness.BUS_NAME}.service"), "w") as f:
        f.write(f"[D-BUS Service]\nName={harness.BUS_NAME}\nExec={program}\n")


def test_toggle_starts_stowly_itself_when_the_bus_cannot(stowly):
    # The service file names a program that fails: the toggle becomes Stowly, panel shown.
    with harness.Session(stowly, name="activation-fails") as session:
        session.mark_launched()
        install_service(session, shutil.which("false"))
        session.launch("toggle")
        session.wait_until_running()
        session.wait_for_window(PANEL)
        session.wait_for_log(r"^Stowly: the session bus could not start Stowly — ")
        toggle(session)
        session.wait_for_no_window(PANEL)


def test_toggle_names_why_the_bus_could_not_start_stowly(stowly):
    # The bus starts programs without DISPLAY (a session that never passed it on): the Stowly it
    # starts cannot run, and says why to the toggle, which names the cause in one line and then
    # becomes Stowly itself.
    with harness.Session(stowly, name="activation-no-display") as session:
        session.mark_launched()
        install_service(session, f"{shutil.which('env')} -u DISPLAY {session.stowly_binary} "
                                 "--dbus-service")
        session.launch("toggle")
        session.wait_until_running()
        session.wait_for_window(PANEL)
        line = session.wait_for_log(r"^Stowly: the session bus could not start Stowly — ")
        assert line == ("Stowly: the session bus could not start Stowly — no display to show "
                        "Stowly on: the session bus starts programs without DISPLAY or "
                        "WAYLAND_DISPLAY (the desktop session passes them on with "
                        "dbus-update-activation-environment)"), line
        assert "exited with status" not in session.log(), session.log()
        toggle(session)
        session.wait_for_no_window(PANEL)


def test_bus_started_stowly_leaves_the_running_one_be(stowly):
    # Stowly started by hand while the bus was starting another: the latter leaves quietly.
    with harness.Session(stowly, name="activation-late") as session:
        start(session)
        result = session.run_stowly("--dbus-service")
        assert result.returncode == 0 and not result.stderr, (result.returncode, result.stderr)
        assert session.stowly.poll() is None and session.bus_name_owned()
        assert not session.find_windows(PANEL)
        toggle(session)
        session.wait_for_window(PANEL)


def bus_owner_pid(session):
    result = session.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          f"string:{harness.BUS_NAME}"])
    return int(re.search(r"uint32 (\d+)", result.stdout).group(1))


def test_toggle_starts_stowly_through_the_bus(stowly):
    # None runs and the bus knows how to start Stowly: `stowly toggle` has the bus start it (so
    # the caller does not become its parent) and ends; the new Stowly shows its panel.
    with harness.Session(stowly, name="activation") as session:
        session.mark_launched()
        install_service(session, f"{session.stowly_binary} --dbus-service")
        result = session.run_stowly("toggle", timeout=harness.START_TIMEOUT + 10)
        assert result.returncode == 0 and not result.stderr, (result.returncode, result.stderr)
        pid = bus_owner_pid(session)
        try:
            session.wait_for_window(PANEL)
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                assert f.read().split(b"\0")[1:2] == [b"--dbus-service"]
            for command, expect in (("toggle", session.wait_for_no_window),
                                    ("", session.wait_for_window)):
                result = session.run_stowly(*([command] if command else []))
                assert result.returncode == 0 and not result.stderr, result.stderr
                expect(PANEL)
            assert bus_owner_pid(session) == pid
        finally:
            os.kill(pid, signal.SIGTERM)
            harness.wait_until(lambda: not session.bus_name_owned(), what="Stowly to end")


def test_a_stopped_stowly(stowly):
    # The running Stowly is stopped (SIGSTOP, a debugger, a hung disk): later starts give up
    # with one line and a failure status, and what they asked for is not done once it resumes.
    with harness.Session(stowly, name="stopped") as session:
        start(session)
        session.signal_stowly(signal.SIGSTOP)
        try:
            for command in ([], ["toggle"], ["settings"]):
                started = time.monotonic()
                result = session.run_stowly(*command)
                elapsed = time.monotonic() - started
                assert result.returncode == 1, (command, result.returncode, result.stderr)
                assert re.fullmatch(r"stowly: the running Stowly did not answer within 3 "
                                    r"seconds \(is it stopped or hung\?\)\n", result.stderr), \
                    (command, result.stderr)
                # Bounded by the give-up time, not the bus's 25 s or Qt's 70 s; the slack is
                # for a busy machine.
                assert elapsed < 10, (command, elapsed)
        finally:
            session.signal_stowly(signal.SIGCONT)
        # The three stale requests come first in Stowly's queue and are dropped; the next one
        # is served.
        toggle(session)
        session.wait_for_window(PANEL)
        dropped = re.findall(r"^Stowly: dropped a request whose caller had stopped waiting$",
                             session.log(), re.M)
        assert len(dropped) == 3, session.log()
        assert not session.find_windows(SETTINGS), "a stale settings request was carried out"


def test_lock_file_link_is_not_followed(stowly):
    # A symbolic link planted at the lock file's path: Stowly neither creates nor locks its
    # target, says so, and runs.
    with harness.Session(stowly, name="lock-link") as session:
        target = os.path.join(session.root, "planted-target")
        os.symlink(target, os.path.join(session.runtime_dir, "stowly.lock"))
        start(session)
        session.wait_for_log(r"^Stowly: could not open the instance lock .*stowly\.lock — it is "
                             r"a symbolic link$")
        assert not os.path.lexists(target), "the lock followed the link"
        toggle(session)
        session.wait_for_window(PANEL)
        assert not os.path.lexists(target)


USAGE_CASES = [
    # arguments, exit status, where the text goes, text expected
    (["--help"], 0, "stdout", "Usage: stowly"),
    (["-h"], 0, "stdout", "Usage: stowly"),
    (["--version"], 0, "stdout", "stowly "),
    (["-v"], 0, "stdout", "stowly "),
    (["bogus"], 2, "stderr", "stowly: unknown command 'bogus'"),
    (["--bogus"], 2, "stderr", "stowly: unknown option '--bogus'"),
    (["toggle", "now"], 2, "stderr", "stowly: unexpected argument 'now'"),
    ([], 1, "stderr", "stowly: no display to show Stowly on"),
    (["toggle"], 1, "stderr", "stowly: no display to show Stowly on"),
    (["settings"], 1, "stderr", "stowly: no display to show Stowly on"),
    (["--dbus-service"], 1, "stderr", "stowly: no display to show Stowly on"),
    (["--dbus-service", "now"], 2, "stderr", "stowly: unexpected argument 'now'"),
    (["--autostart"], 1, "stderr", "stowly: no display to show Stowly on"),
    (["--autostart", "now"], 2, "stderr", "stowly: unexpected argument 'now'"),
]


def test_command_line_usage(stowly):
    # Answered before any display or bus is needed (and without one, Stowly says so).
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
           "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
    for args, status, stream, text in USAGE_CASES:
        result = subprocess.run([stowly, *args], env=env, capture_output=True, text=True,
                                timeout=harness.WAIT_TIMEOUT)
        output = getattr(result, stream)
        assert result.returncode == status, (args, result.returncode, result.stderr)
        assert text in output, (args, output)
        if status == 2:
            assert "Usage: stowly" in result.stderr and result.stdout == "", args


def unused_display():
    """A local display number no X server listens on."""
    for number in range(1999, 1900, -1):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise AssertionError("no free display number")


def test_display_nobody_answers(stowly):
    # DISPLAY names a local X server that is gone (a session that ended, a stale environment):
    # Stowly says so in one line and fails, rather than ending in Qt's abort.
    number = unused_display()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
           "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
    for display in (f":{number}", f"unix:{number}.0"):
        for args in ([], ["toggle"], ["--autostart"]):
            result = subprocess.run([stowly, *args], env={**env, "DISPLAY": display},
                                    capture_output=True, text=True, timeout=harness.WAIT_TIMEOUT)
            assert result.returncode == 1, (display, args, result.returncode, result.stderr)
            assert result.stderr == (f"stowly: no X server answers at the display {display} "
                                     "(DISPLAY)\n"), (display, args, result.stderr)


def test_without_a_session_bus(stowly):
    with harness.Session(stowly, bus=False, name="nobus") as session:
        start(session)
        session.wait_for_log(r"^Stowly: no D-Bus session bus — `stowly toggle` is unavailable$")

        for command in ([], ["toggle"], ["settings"]):
            second = session.run_stowly(*command)
            assert second.returncode == 1, (command, second.returncode, second.stderr)
            assert second.stderr == ("stowly: Stowly is already running, and without a session "
                                     "bus it cannot be asked to show its panel\n"), second.stderr
        # The login's start asks nothing of it: done, quietly.
        quiet = session.run_stowly("--autostart")
        assert quiet.returncode == 0 and not quiet.stderr, (quiet.returncode, quiet.stderr)
        assert session.stowly.poll() is None, "the running Stowly ended"

        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0
        assert session.read_spaces() is not None


def test_one_stowly_per_user_across_sessions(stowly):
    # Another session of the same user (another bus) already runs Stowly: it holds the lock in
    # the runtime folder, and this one must not write the same spaces file too.
    with harness.Session(stowly, name="lock") as session:
        with open(os.path.join(session.runtime_dir, "stowly.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            result = session.run_stowly()
        assert result.returncode == 1, (result.returncode, result.stderr)
        assert "another Stowly of this user runs in another session" in result.stderr
        assert not os.path.exists(session.spaces_path)


def test_without_a_tray(stowly):
    with harness.Session(stowly, tray=False, name="notray") as session:
        start(session)
        session.wait_for_log(r"^Stowly: no system tray found — run `stowly` or use the hot key to "
                             r"open the panel$")
        result = session.run_stowly()
        assert result.returncode == 0, result.stderr
        session.wait_for_window(PANEL)


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
