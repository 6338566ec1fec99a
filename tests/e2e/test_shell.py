#!/usr/bin/env python3
"""The shell: tray icon and menu, first launch, the command line and the single instance."""

import fcntl
import os
import shutil
import signal
import subprocess
import sys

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
    (["--dbus-service"], 1, "stderr", "stowly: no display to show Stowly on"),
    (["--dbus-service", "now"], 2, "stderr", "stowly: unexpected argument 'now'"),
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


def test_without_a_session_bus(stowly):
    with harness.Session(stowly, bus=False, name="nobus") as session:
        start(session)
        session.wait_for_log(r"^Stowly: no D-Bus session bus — `stowly toggle` is unavailable$")

        second = session.run_stowly()
        assert second.returncode == 1, (second.returncode, second.stderr)
        assert "already running" in second.stderr, second.stderr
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
