#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The settings window: opened from the tray and the command line, recording the global hot key
with real key presses, starting at login, reordering and deleting Spaces with the mouse, and
following the desktop's colour scheme. Controls are found the way a screen reader finds them,
through the accessibility bus, and then used with the real pointer and keyboard."""

import ctypes
import os
import re
import shutil
import subprocess
import time

import atspi
import harness

SETTINGS = "^Stowly Settings$"
PANEL = "^Stowly$"
MENU = "^Stowly Menu$"
PANES = ["general", "spaces", "shortcuts"]

# The window's ground in the light and the dark scheme.
LIGHT_GROUND = (245, 245, 247)
DARK_GROUND = (30, 30, 32)


def start(session, spaces=None, env=None):
    session.mark_launched()
    if spaces:
        session.write_spaces(spaces)
    session.launch(env=env or atspi.launch_env(session))
    session.wait_until_running()


def open_settings(session):
    result = session.run_stowly("settings")
    assert result.returncode == 0, f"stowly settings: {result.returncode} {result.stderr}"
    assert result.stdout == "" and result.stderr == "", (result.stdout, result.stderr)
    return session.wait_for_window(SETTINGS)


def screen_size(session):
    out = session.xdotool("getdisplaygeometry").stdout.split()
    return int(out[0]), int(out[1])


def assert_centred_and_focused(session, window):
    width, height = screen_size(session)
    harness.wait_until(lambda: session.active_window() == window, what="the settings' focus")
    x, y, w, h = session.window_geometry(window)
    assert (w, h) == (680, 560), f"size {w} × {h}"
    # The frame's title bar may push the content down by its height.
    assert abs(x + w / 2 - width / 2) <= 4, f"not centred across: x {x} on {width}"
    assert abs(y + h / 2 - height / 2) <= 40, f"not centred down: y {y} on {height}"


def click_at(session, x, y):
    session.xdotool("mousemove", "--sync", str(int(x)), str(int(y)))
    session.xdotool("click", "1")


def click_pane(session, window, pane):
    del window  # the sidebar row is found on the bus
    click_control(session, control(session, pane.capitalize(), "page tab"))


def control(session, name, role=None, pick=0):
    """The control named `name` that takes an action (not its label), found on the bus."""
    def found():
        nodes = [n for n in atspi.find(session, name, role, timeout=2)
                 if n["role"] not in ("label", "heading") and n["actions"]
                 and n["width"] > 0 and "showing" in n["states"]]
        return nodes if len(nodes) > pick else None
    return harness.wait_until(found, what=f"a control named {name!r}")[pick]


def click_control(session, node):
    click_at(session, node["x"] + node["width"] / 2, node["y"] + node["height"] / 2)


def pixel(session, x, y):
    """The colour of one pixel of the screen, as (r, g, b)."""
    lib = session.x.lib
    lib.XGetImage.restype = ctypes.c_void_p
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetPixel.restype = ctypes.c_ulong
    lib.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    lib.XDestroyImage.argtypes = [ctypes.c_void_p]
    image = lib.XGetImage(session.x.display, session.x.root, int(x), int(y), 1, 1, 0xFFFFFFFF, 2)
    try:
        value = lib.XGetPixel(image, 0, 0)
    finally:
        lib.XDestroyImage(image)
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def ground(session, window):
    x, y, w, _ = session.window_geometry(window)
    # Above the heading, right of the sidebar.
    return pixel(session, x + w - 40, y + 12)


def close_settings(session, window):
    session.x.request_close(window)
    session.wait_for_no_window(SETTINGS)


def prefs_text(session):
    try:
        with open(session.settings_path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def space_names(session):
    data = session.read_spaces() or {}
    return [s["name"] for s in data.get("spaces", [])]


def assert_no_panel_for_a_while(session, seconds=1.5):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        assert not session.find_windows(PANEL), "the panel came up"
        time.sleep(0.2)


# --- the window ----------------------------------------------------------------------------------

def test_tray_and_command_line_open_one_centred_focused_window(stowly):
    with harness.Session(stowly, name="settings-open") as session:
        session.mark_launched()
        session._spawn("xmessage", ["xmessage", "-title", "Other window", "another application"])
        other = session.wait_for_window("^Other window$")
        harness.wait_until(lambda: session.active_window() == other, what="the other's focus")
        session.launch(env=atspi.launch_env(session))
        session.wait_until_running()
        # From the tray's menu.
        session.click_window(session.wait_for_tray_icon())
        session.wait_for_window(MENU)
        session.key("ctrl+comma")
        window = session.wait_for_window(SETTINGS)
        assert_centred_and_focused(session, window)
        # Moved away, then the focus given back to the other application: `stowly settings`
        # brings the same window back to the centre and the front.
        session.xdotool("windowmove", str(window), "10", "10")
        session.xdotool("windowactivate", str(other))
        harness.wait_until(lambda: session.active_window() == other, what="the other's focus")
        open_settings(session)
        harness.wait_until(lambda: session.find_windows(SETTINGS) == [window],
                           what=f"the one settings window {window}, not "
                           f"{session.find_windows(SETTINGS)}")
        assert_centred_and_focused(session, window)
        # Closed and opened again: the same window, kept hidden meanwhile, on the pane it showed.
        click_pane(session, window, "shortcuts")
        close_settings(session, window)
        open_settings(session)
        harness.wait_until(lambda: session.find_windows(SETTINGS) == [window],
                           what="the same window again")
        assert_centred_and_focused(session, window)
        # Still on the pane it showed: its tab selected, its recorders there.
        control(session, "Alt+Space")
        harness.wait_until(
            lambda: "selected" in control(session, "Shortcuts", "page tab")["states"],
            what="the Shortcuts tab still selected")


def test_settings_command_starts_stowly(stowly):
    with harness.Session(stowly, name="settings-cold") as session:
        session.mark_launched()
        session.launch("settings")
        window = session.wait_for_window(SETTINGS)
        assert_centred_and_focused(session, window)
        result = session.run_stowly("--help")
        assert "  settings " in result.stdout, result.stdout


# --- the global binding --------------------------------------------------------------------------

def record_toggle(session, window, keys, shown="Alt+Space"):
    click_pane(session, window, "shortcuts")
    click_control(session, control(session, shown))
    control(session, "Press keys…")
    session.key(keys)


def test_recording_a_new_hot_key(stowly):
    with harness.Session(stowly, name="settings-hotkey") as session:
        start(session)
        window = open_settings(session)
        record_toggle(session, window, "ctrl+alt+k")
        # Ctrl (1048576) and Alt (524288) with K (40).
        harness.wait_until(lambda: "1572864" in prefs_text(session), what="the new binding saved")
        control(session, "Ctrl+Alt+K")
        close_settings(session, window)

        for _ in range(2):
            session.key("ctrl+alt+k")
            session.wait_for_window(PANEL)
            session.key("ctrl+alt+k")
            session.wait_for_no_window(PANEL)
        session.key("alt+space")
        assert_no_panel_for_a_while(session)

        # It survives a restart.
        session.signal_stowly(15)
        assert session.wait_for_exit() == 0
        session.launch()
        session.wait_until_running()
        session.key("ctrl+alt+k")
        session.wait_for_window(PANEL)


def test_recording_the_current_hot_key_again(stowly):
    with harness.Session(stowly, name="settings-same") as session:
        start(session)
        window = open_settings(session)
        assert "prefs=" not in prefs_text(session)
        # While recording the grab is let go, so Alt+Space reaches the recorder and not the
        # panel.
        record_toggle(session, window, "alt+space")
        harness.wait_until(lambda: "prefs=" in prefs_text(session), what="the binding saved")
        control(session, "Alt+Space")
        assert not session.find_windows(PANEL), "Alt+Space toggled the panel while recording"
        close_settings(session, window)
        # And the hot key is back.
        session.key("alt+space")
        session.wait_for_window(PANEL)


def test_show_stowly_row_says_when_the_hot_key_is_taken(stowly):
    with harness.Session(stowly, name="settings-taken") as session:
        session.x.grab_key("space", 8)  # Alt+Space, as many window managers hold it
        start(session)
        window = open_settings(session)
        click_pane(session, window, "shortcuts")
        message = ("Alt+Space is taken by another program. Choose another shortcut, or bind "
                   "“stowly toggle” in your desktop's keyboard settings.")
        harness.wait_until(lambda: message in atspi.texts(session), what="the row's message")
        # A binding that registers clears it.
        record_toggle(session, window, "ctrl+alt+k")
        harness.wait_until(lambda: message not in atspi.texts(session)
                           and "Works anywhere on your desktop" in atspi.texts(session),
                           what="the description back")


# --- Launch at Login, through the accessibility bus ----------------------------------------------

def validate(session, path):
    result = session.run(["desktop-file-validate", path], check=False)
    assert result.returncode == 0 and not result.stdout.strip(), result.stdout + result.stderr


def test_launch_at_login_as_a_screen_reader_uses_it(stowly):
    with harness.Session(stowly, name="settings-login") as session:
        start(session)
        open_settings(session)
        entry = os.path.join(session.config_home, "autostart", "io.stowly.Stowly.desktop")
        switch = control(session, "Launch at Login", "check box")
        assert "checked" not in switch["states"], switch
        atspi.act(session, "Launch at Login", switch["role"])
        harness.wait_until(lambda: os.path.exists(entry), what="the autostart entry")
        validate(session, entry)
        with open(entry, encoding="utf-8") as f:
            text = f.read()
        assert f"\nExec={session.stowly_binary}\n" in text, text
        harness.wait_until(
            lambda: "checked" in control(session, "Launch at Login", "check box")["states"],
            what="the switch on")

        atspi.act(session, "Launch at Login", switch["role"])
        harness.wait_until(lambda: not os.path.exists(entry), what="the entry removed")

        # An autostart folder that cannot be made: the message, and the switch stays off.
        shutil.rmtree(os.path.dirname(entry), ignore_errors=True)
        with open(os.path.dirname(entry), "w") as f:
            f.write("not a folder")
        atspi.act(session, "Launch at Login", switch["role"])
        message = "Couldn't change this — Stowly could not update its autostart entry."
        harness.wait_until(lambda: message in atspi.texts(session), what="the failure message")
        assert "checked" not in control(session, "Launch at Login", "check box")["states"]


# --- Spaces --------------------------------------------------------------------------------------

def test_dragging_a_space_changes_what_ctrl_1_shows(stowly):
    with harness.Session(stowly, name="settings-drag") as session:
        start(session, spaces=["One", "Two", "Three"])
        window = open_settings(session)
        click_pane(session, window, "spaces")
        first = control(session, "One, 0 items")
        third = control(session, "Three, 0 items")
        x = third["x"] + third["width"] // 2
        y = third["y"] + third["height"] // 2
        session.xdotool("mousemove", "--sync", str(x), str(y))
        session.xdotool("mousedown", "1")
        target = first["y"] + first["height"] // 2
        for step in range(1, 11):
            session.xdotool("mousemove", "--sync", str(x), str(y + (target - y) * step // 10))
        session.xdotool("mouseup", "1")
        harness.wait_until(lambda: space_names(session) == ["Three", "One", "Two"],
                           what="the new order saved")
        close_settings(session, window)
        session.key("alt+space")
        session.wait_for_window(PANEL)
        session.key("ctrl+1")
        harness.wait_until(lambda: (session.read_spaces() or {}).get("activeIndex") == 0
                           and space_names(session)[0] == "Three", what="Ctrl+1 on Three")


def test_deleting_a_space_through_its_confirmation(stowly):
    with harness.Session(stowly, name="settings-delete") as session:
        start(session, spaces=["One", "Two", "Three"], env=None)
        window = open_settings(session)
        click_pane(session, window, "spaces")
        click_control(session, control(session, "Two, 0 items"))
        # The button is further down the pane: scroll to it with the wheel.
        for _ in range(10):
            session.xdotool("click", "5")
        click_control(session, control(session, "Delete Space"))
        # The confirmation's own button.
        harness.wait_until(lambda: "Delete Two?" in atspi.texts(session), what="the confirmation")
        click_control(session, control(session, "Delete Space", pick=1))
        harness.wait_until(lambda: space_names(session) == ["One", "Three"],
                           what="Two deleted and saved")


# --- colour scheme -------------------------------------------------------------------------------

def start_portal(session, value):
    portal = subprocess.Popen([atspi.SYSTEM_PYTHON, os.path.join(os.path.dirname(
        os.path.abspath(__file__)), "fakeportal.py"), str(value)], env=session.env(),
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
        preexec_fn=harness._die_with_harness)
    session._children.append(("fakeportal", portal))
    assert portal.stdout.readline().strip() == "ready"
    return portal


def set_scheme(portal, value):
    portal.stdin.write(f"{value}\n")
    portal.stdin.flush()
    assert portal.stdout.readline().strip() == "changed"


def test_colour_scheme_followed_live_with_screenshots(stowly):
    with harness.Session(stowly, name="settings-scheme") as session:
        portal = start_portal(session, 2)
        start(session, spaces=["Work", "Home", "Reading"])
        window = open_settings(session)
        harness.wait_until(lambda: ground(session, window) == LIGHT_GROUND,
                           what=f"the light ground (now {ground(session, window)})")
        for scheme, colour in (("light", LIGHT_GROUND), ("dark", DARK_GROUND)):
            if scheme == "dark":
                set_scheme(portal, 1)
                harness.wait_until(lambda: ground(session, window) == colour,
                                   what=f"the dark ground (now {ground(session, window)})")
            for pane in PANES:
                click_pane(session, window, pane)
                time.sleep(0.5)
                session.xdotool("mousemove", "--sync", "0", "0")
                time.sleep(0.3)
                session.screenshot(f"settings-{pane}-{scheme}")
        # Back to light while open.
        set_scheme(portal, 2)
        harness.wait_until(lambda: ground(session, window) == LIGHT_GROUND,
                           what="the light ground again")


if __name__ == "__main__":
    raise SystemExit(harness.main(globals()))
