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
        assert f"\nExec={session.stowly_binary} --autostart\n" in text, text
        assert f"\nTryExec={session.stowly_binary}\n" in text, text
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


# --- by keyboard alone ---------------------------------------------------------------------------

# The focus ring's colour (the settings' accent), as drawn on the screen.
FOCUS_RING = (41, 125, 240)


def region(session, x, y, width, height):
    """The screen's pixels in a rectangle, as rows of (r, g, b)."""
    lib = session.x.lib
    XImage = harness.XImage
    lib.XGetImage.restype = ctypes.POINTER(XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    image = lib.XGetImage(session.x.display, session.x.root, int(x), int(y), int(width),
                          int(height), 0xFFFFFFFF, 2)
    assert image, "XGetImage failed"
    try:
        info = image.contents
        raw = ctypes.string_at(info.data, info.bytes_per_line * int(height))
        return [[(raw[r * info.bytes_per_line + 4 * c + 2], raw[r * info.bytes_per_line + 4 * c + 1],
                  raw[r * info.bytes_per_line + 4 * c]) for c in range(int(width))]
                for r in range(int(height))]
    finally:
        lib.XDestroyImage(image)


def has_ring(session, node, tolerance=12):
    """Whether the focus ring is drawn around the control (within 4 pixels of its bounds)."""
    pixels = region(session, node["x"] - 4, node["y"] - 4, node["width"] + 8, node["height"] + 8)
    near = sum(1 for row in pixels for p in row
               if all(abs(a - b) <= tolerance for a, b in zip(p, FOCUS_RING)))
    return near >= min(node["width"], node["height"])


def focused(session, name, role=None):
    """The control named `name` when it has the keyboard focus, else None."""
    for node in atspi.find(session, name, role, timeout=0):
        if "focused" in node["states"]:
            return node
    return None


def wait_focused(session, name, role=None):
    return harness.wait_until(lambda: focused(session, name, role),
                              what=f"the focus on {name!r}")


def press_until_focused(session, name, role=None, key="Tab", limit=30):
    """Presses `key` until the control named `name` has the focus; returns it."""
    for _ in range(limit):
        session.key(key)
        node = focused(session, name, role)
        if node:
            return node
    raise AssertionError(f"{limit} × {key} never reached {name!r}")


def in_window(session, window, node):
    """Whether the control lies wholly in the window's visible content."""
    x, y, width, height = session.window_geometry(window)
    return (node["x"] >= x and node["y"] >= y and node["x"] + node["width"] <= x + width
            and node["y"] + node["height"] <= y + height)


def test_settings_by_keyboard_alone(stowly):
    with harness.Session(stowly, name="settings-keys") as session:
        start(session, spaces=["One", "Two", "Three"])
        window = open_settings(session)
        harness.wait_until(lambda: session.active_window() == window, what="the settings' focus")
        # The sidebar: Down walks it; the focused row is ringed apart from its selection.
        press_until_focused(session, "General", "page tab")
        session.key("Down")
        tab = wait_focused(session, "Spaces", "page tab")
        harness.wait_until(lambda: "selected" in control(session, "Spaces", "page tab")["states"],
                           what="the Spaces pane selected")
        harness.wait_until(lambda: has_ring(session, tab), what="the ring on the sidebar row")
        session.screenshot("settings-keys-sidebar-light")

        # Alt+Down moves the focused row, and the focus stays on it.
        press_until_focused(session, "One, 0 items")
        session.key("alt+Down")
        harness.wait_until(lambda: space_names(session) == ["Two", "One", "Three"],
                           what="the new order saved")
        row = wait_focused(session, "One, 0 items")
        assert has_ring(session, row), row

        # Far down the pane: each control reached is scrolled into sight, with its ring.
        violet = press_until_focused(session, "Violet theme")
        assert in_window(session, window, violet), (violet, session.window_geometry(window))
        harness.wait_until(lambda: has_ring(session, focused(session, "Violet theme")),
                           what="the ring on the Violet swatch")
        session.screenshot("settings-keys-spaces-light")

        # The delete question opens on a ringed Cancel; closed, the focus is back on the button.
        delete = press_until_focused(session, "Delete Space", "push button")
        assert in_window(session, window, delete), delete
        session.key("Return")
        cancel = wait_focused(session, "Cancel")
        harness.wait_until(lambda: has_ring(session, cancel), what="the ring on Cancel")
        session.screenshot("settings-keys-dialog-light")
        session.key("Escape")
        wait_focused(session, "Delete Space", "push button")
        assert space_names(session) == ["Two", "One", "Three"]

        # A refused name: its reason in sight, whole.
        press_until_focused(session, "New Space name")
        session.type_text("A,B")
        session.key("Return")
        reason = ("A Space name can't contain a comma: it is also a file tag, and file tags are "
                  "separated by commas.")
        node = harness.wait_until(lambda: next(iter(atspi.find(session, reason, timeout=0)), None),
                                  what="the reason for the refusal")
        assert in_window(session, window, node), (node, session.window_geometry(window))
        session.screenshot("settings-keys-create-error-light")

        # "Add" pressed by Return.
        session.key("ctrl+a", "BackSpace")
        session.type_text("Four")
        press_until_focused(session, "Add", "push button")
        session.key("Return")
        harness.wait_until(lambda: space_names(session) == ["Two", "One", "Three", "Four"],
                           what="Four added by Return")

        # Another pane opens at its top, however far down this one was.
        press_until_focused(session, "Shortcuts", "page tab")
        session.key("Return")
        recorder = harness.wait_until(lambda: next(iter(atspi.find(session, "Alt+Space",
                                                                   timeout=0)), None),
                                      what="the Shortcuts pane")
        heading = control_heading(session, "Shortcuts")
        assert in_window(session, window, heading) and in_window(session, window, recorder)

        # A recorder by Return, then "Restore Defaults" by the keypad's Enter, scrolled to.
        press_until_focused(session, "Alt+Space")
        session.key("Return")
        wait_focused(session, "Press keys…")
        session.key("ctrl+alt+k")
        harness.wait_until(lambda: "1572864" in prefs_text(session), what="the new binding saved")
        restore = press_until_focused(session, "Restore Defaults", "push button")
        assert in_window(session, window, restore), restore
        harness.wait_until(lambda: has_ring(session, focused(session, "Restore Defaults",
                                                                 "push button")),
                           what="the ring on Restore Defaults")
        session.screenshot("settings-keys-shortcuts-light")
        session.key("KP_Enter")
        harness.wait_until(lambda: "1572864" not in prefs_text(session),
                           what="the defaults restored")
        control(session, "Alt+Space")


def control_heading(session, name):
    return harness.wait_until(
        lambda: next((n for n in atspi.find(session, name, "heading", timeout=0)
                      if n["width"] > 0), None), what=f"the heading {name!r}")


# --- a large scale factor --------------------------------------------------------------------------

def frame_extents(session, window):
    """(left, right, top, bottom) of the window manager's frame around the window."""
    out = session.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False).stdout
    found = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in found.groups()) if found else (0, 0, 0, 0)


def test_scale_two_keeps_the_window_on_screen(stowly):
    with harness.Session(stowly, name="settings-scale2", screen="1920x1080") as session:
        start(session, spaces=["Work", "עבודה", "العمل", "Reading"],
              env=atspi.launch_env(session, QT_SCALE_FACTOR="2"))
        window = open_settings(session)

        def placed():
            x, y, width, height = session.window_geometry(window)
            left, right, top, bottom = frame_extents(session, window)
            return (x - left >= 0 and y - top >= 0 and x + width + right <= 1920
                    and y + height + bottom <= 1080 and top > 0)
        harness.wait_until(placed, what=f"the window and its frame on the screen "
                           f"({session.window_geometry(window)}, {frame_extents(session, window)})")
        _, _, width, height = session.window_geometry(window)
        # Twice its size in logical pixels, made shorter to fit, never below the minimum.
        assert width == 1360 and 840 <= height < 1120, (width, height)
        press_until_focused(session, "General", "page tab")
        session.key("Down")
        control(session, "עבודה, 0 items")
        session.xdotool("mousemove", "--sync", "0", "0")
        time.sleep(0.5)
        session.screenshot("settings-scale2-rtl-names")
        # The minimum size holds on this screen too.
        session.xdotool("windowsize", str(window), "200", "200")
        harness.wait_until(lambda: session.window_geometry(window)[2:] == (1240, 840),
                           what=f"the minimum size ({session.window_geometry(window)})")
        # Shown again: where it fits, whole.
        close_settings(session, window)
        open_settings(session)
        harness.wait_until(placed, what="the window on the screen again")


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
                # The focus ring on the pane's row, as the keyboard puts it there.
                tab = press_until_focused(session, pane.capitalize(), "page tab")
                harness.wait_until(lambda: has_ring(session, tab),
                                   what=f"the ring on {pane} ({scheme})")
                session.screenshot(f"settings-{pane}-{scheme}")
        # Back to light while open.
        set_scheme(portal, 2)
        harness.wait_until(lambda: ground(session, window) == LIGHT_GROUND,
                           what="the light ground again")


if __name__ == "__main__":
    raise SystemExit(harness.main(globals()))
