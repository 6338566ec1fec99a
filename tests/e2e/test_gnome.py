#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stowly on GNOME (gnome-shell on Wayland, as Debian starts it): the panel placed, kept above,
out of Alt+Tab, focused and typed into on every show, raised by `stowly toggle` when another
window has covered it; the settings window with the shell's own title bar and no minimise button;
and the hot key set up in GNOME's keyboard settings from the Shortcuts pane, fired by a real key
press through GNOME's media-keys daemon, without touching the user's own shortcuts."""

import os
import shutil
import signal
import sys

import atspi
import harness
from gnome_harness import GnomeSession, shell_version
from test_panel import make_files, write_spaces

PANEL = "Stowly"
SETTINGS = "Stowly Settings"
OTHER = "Other window"
MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys"
CUSTOM = MEDIA_KEYS + ".custom-keybinding"
BASE = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"


def start(session, env=None):
    paths = make_files(session)
    write_spaces(session, paths)
    session.mark_launched()
    session.launch(env=env)
    harness.wait_until(lambda: session._check_stowly_alive("the bus name")
                       or session.bus_name_owned(), harness.START_TIMEOUT, "Stowly on the bus")
    # The bus name comes early in the start; a request sent while a busy machine is still
    # building the windows could expire. Without a tray host, the last line of the start says so.
    if len(session.extensions) == 1:
        session.wait_for_log(r"^Stowly: no system tray found", harness.START_TIMEOUT)
    return paths


def toggle(session):
    result = session.run_stowly("toggle")
    assert result.returncode == 0, result.stderr


def other_window(session):
    """Another application's window, with the focus."""
    session._spawn("xmessage", ["xmessage", "-title", OTHER, "-geometry", "500x300+40+80",
                                "some other application"])
    window = harness.wait_until(
        lambda: next((w for w in session.all_windows() if w["title"] == OTHER and w["focus"]),
                     None), what="the other window with the focus")
    return window


def stacking(session):
    return [w["title"] for w in session.all_windows() if not w["hidden"]]


def test_panel_on_gnome(stowly):
    with GnomeSession(stowly, name="gnome-panel") as session:
        # What the programs Stowly opens find of its choice of platform.
        with open(os.path.join(session.root, "open-handler"), "a") as f:
            f.write(f'printf "%s\\n" "${{QT_QPA_PLATFORM-unset}}" >> "{session.root}/qpa.log"\n')
        other = other_window(session)
        paths = start(session)
        toggle(session)
        panel = session.wait_for_window(PANEL, focused=True)

        # Through XWayland, placed as on X11: centred across, its top where 56 % of the work
        # area's height puts its centre.
        assert not panel["wayland"], panel
        area = session.work_area()
        assert (panel["width"], panel["height"]) == (380, 340), panel
        assert abs(panel["x"] - round(area["x"] + area["width"] / 2 - 190)) <= 1, (panel, area)
        bottom_gap = round(0.56 * area["height"] - 170)
        assert abs(panel["y"] - (area["y"] + area["height"] - bottom_gap - 340)) <= 1, \
            (panel, area)
        assert panel["above"] and panel["skipTaskbar"], panel
        assert PANEL not in session.tab_list(), session.tab_list()
        assert session.focus_app() in (None, "xmessage", "Xmessage"), session.focus_app()

        # Typing goes to the panel's search; Return opens the match. (Keys typed before XWayland
        # has moved the focus would still reach the other window.)
        harness.wait_until(lambda: session.x_focus() == PANEL, what="XWayland's focus on the panel")
        session.type_text("rep")
        session.keys("Return")
        qpa_log = os.path.join(session.root, "qpa.log")
        # The handler notes the platform after the file it was given.
        def noted():
            try:
                with open(qpa_log) as f:
                    return f.read().endswith("\n")
            except FileNotFoundError:
                return False

        harness.wait_until(lambda: session.opened() and noted(), what="a file to be opened")
        assert session.opened() == [paths["Report notes.txt"]], session.opened()
        with open(qpa_log) as f:
            assert f.read() == "unset\n", "an opened program inherited Stowly's platform"

        # A click on the other window takes the focus there; the panel stays above it.
        session.click(other["x"] + other["width"] / 2, other["y"] + other["height"] / 2)
        harness.wait_until(lambda: not session.window(PANEL)["focus"],
                           what="the other window to take the focus")
        order = stacking(session)
        assert order.index(PANEL) > order.index(OTHER), order
        # Pressed now, the key brings the panel back to the keyboard rather than hiding it.
        toggle(session)
        session.wait_for_window(PANEL, focused=True)
        toggle(session)
        session.wait_for_no_window(PANEL)
        # And shown again later, it is in front with the keyboard once more.
        toggle(session)
        session.wait_for_window(PANEL, focused=True)

        # No portal in this session: the log says where GNOME's global shortcuts come from.
        session.wait_for_log(r"^Stowly: the desktop portal offers no global shortcuts here "
                             r"\(GNOME's comes with its portal backend, xdg-desktop-portal-gnome"
                             if session.version >= 48 else
                             r"^Stowly: GNOME lets apps register global shortcuts only from "
                             r"GNOME 48 on")
        assert "another app may own it" not in session.log(), session.log()
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()


def test_settings_window_on_gnome(stowly):
    with GnomeSession(stowly, name="gnome-settings") as session:
        start(session)
        result = session.run_stowly("settings")
        assert result.returncode == 0, result.stderr
        window = session.wait_for_window(SETTINGS, focused=True)
        # The shell's own title bar, with a close button and no minimise button.
        assert window["decorated"] and window["canClose"], window
        assert not window["canMinimize"], window
        assert not window["wayland"], window
        assert SETTINGS in session.tab_list(), session.tab_list()

        # A platform the user chose wins over Stowly's own choice.
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        session.launch(env=session.env(QT_QPA_PLATFORM="wayland"))
        harness.wait_until(lambda: session._check_stowly_alive("the bus name")
                           or session.bus_name_owned(), harness.START_TIMEOUT, "Stowly")
        # A Stowly still building its windows on a busy machine may let a request expire.
        harness.wait_until(lambda: session.run_stowly("settings").returncode == 0,
                           harness.START_TIMEOUT, "the settings window asked for")
        window = session.wait_for_window(SETTINGS)
        assert window["wayland"], window

        # No X server at DISPLAY after all (XWayland missing or failing): natively, not an abort.
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        free = next(n for n in range(1999, 1900, -1) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        session.launch(env=session.env(DISPLAY=f":{free}"))
        harness.wait_until(lambda: session._check_stowly_alive("the bus name")
                           or session.bus_name_owned(), harness.START_TIMEOUT, "Stowly")
        harness.wait_until(lambda: session.run_stowly("settings").returncode == 0,
                           harness.START_TIMEOUT, "the settings window asked for")
        assert session.wait_for_window(SETTINGS)["wayland"], session.log()


def contrast(a, b):
    """The WCAG contrast ratio of two sRGB colours given as 0…255 triples."""
    def luminance(rgb):
        def channel(value):
            c = value / 255
            return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
        r, g, b = (channel(v) for v in rgb)
        return 0.2126 * r + 0.7152 * g + 0.0722 * b
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def test_tray_icon_on_gnome(stowly):
    # Debian's AppIndicator extension shows status notifier items in GNOME's dark top bar.
    with GnomeSession(stowly, name="gnome-tray",
                      extensions=["ubuntu-appindicators@ubuntu.com"]) as session:
        # Stowly installed: its symbolic icon in the icon theme.
        icons = os.path.join(session.data_home, "icons", "hicolor", "symbolic", "apps")
        os.makedirs(icons)
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                              "resources", "icons", "io.stowly.Stowly-symbolic.svg")
        shutil.copy(source, icons)
        start(session)

        def loaded(icon):
            # The extension loads the icon a moment after the item appears: GNOME 43's as the
            # file it found in the theme, GNOME 48's as a themed icon by name.
            return icon["file"] or icon["names"][:1] == ["io.stowly.Stowly-symbolic"]

        def shown():
            colors = session.eval("stowlyTest.trayColors()")
            return colors if any(loaded(icon) for icon in colors["icons"]) else None

        colors = harness.wait_until(shown, harness.START_TIMEOUT, "Stowly's icon in the top bar")
        icon = next(icon for icon in colors["icons"] if loaded(icon))
        # The bar draws the symbolic icon in its own text colour.
        assert (icon["file"] or "/io.stowly.Stowly-symbolic.svg").endswith(
            "/io.stowly.Stowly-symbolic.svg"), icon
        assert contrast(icon["color"], colors["bar"]) >= 3, colors


def click(session, name, role):
    """Clicks a control found on the accessibility bus with the shell's own pointer."""
    def found():
        nodes = [n for n in atspi.find(session, name, role, timeout=2)
                 if n["width"] > 0 and "showing" in n["states"]]
        return nodes[0] if nodes else None

    node = harness.wait_until(found, what=f"a control named {name!r}")
    session.click(node["x"] + node["width"] / 2, node["y"] + node["height"] / 2)


def custom(session, path, key):
    return session.gsettings("get", f"{CUSTOM}:{path}", key)


def test_hot_key_set_up_in_gnome_keyboard_settings(stowly):
    with GnomeSession(stowly, name="gnome-shortcut") as session:
        # The user's own shortcut, which must stay as it is.
        mine = BASE + "custom0/"
        session.gsettings("set", f"{CUSTOM}:{mine}", "name", "'Terminal'")
        session.gsettings("set", f"{CUSTOM}:{mine}", "command", "'true'")
        session.gsettings("set", f"{CUSTOM}:{mine}", "binding", "'<Super>t'")
        session.gsettings("set", MEDIA_KEYS, "custom-keybindings", f"['{mine}']")
        session.start_media_keys()
        start(session, env=atspi.launch_env(session))
        result = session.run_stowly("settings")
        assert result.returncode == 0, result.stderr
        session.wait_for_window(SETTINGS, focused=True)
        click(session, "Shortcuts", "page tab")

        # Alt+Space is GNOME's window-menu key: the pane says so and proposes another.
        def row_text():
            return next((t for t in atspi.texts(session) if "GNOME's own key" in t), None)

        text = harness.wait_until(row_text, what="the clash explained in the pane")
        assert "Alt+Space is GNOME's own key for “Activate the window menu”" in text, text
        assert "Ctrl+Alt+Space is free" in text, text
        click(session, "Use Ctrl+Alt+Space", "push button")

        def stowly_entry():
            paths = eval(session.gsettings("get", MEDIA_KEYS, "custom-keybindings")
                         .replace("@as ", ""))
            return paths if len(paths) == 2 else None

        paths = harness.wait_until(stowly_entry, what="Stowly's entry in GNOME's settings")
        assert paths[0] == mine, paths
        ours = paths[1]
        assert ours == BASE + "custom1/", paths
        assert custom(session, ours, "binding") == "'<Control><Alt>space'"
        assert custom(session, ours, "command") == f"'{os.path.abspath(stowly)} toggle'"
        # Nothing of the user's or of GNOME's own changed.
        assert custom(session, mine, "binding") == "'<Super>t'"
        assert custom(session, mine, "command") == "'true'"
        assert session.gsettings("get", "org.gnome.desktop.wm.keybindings",
                                 "activate-window-menu") == "['<Alt>space']"

        # A real Ctrl+Alt+Space, through the shell and gsd-media-keys, toggles the panel, once
        # gsd-media-keys has had the shell grab the new entry's key.
        harness.wait_until(lambda: session.grabbed(65, control=True, alt=True),
                           what="gsd-media-keys to grab Ctrl+Alt+Space")
        session.keys("Control_L", "Alt_L", "space")
        session.wait_for_window(PANEL, focused=True)
        session.keys("Control_L", "Alt_L", "space")
        session.wait_for_no_window(PANEL)

        # Restore Defaults takes Stowly's entry away, and only it.
        assert session.run_stowly("settings").returncode == 0
        session.wait_for_window(SETTINGS, focused=True)
        click(session, "Shortcuts", "page tab")
        # Below the fold of the pane: given the focus as a screen reader does, then pressed.
        atspi.act(session, "Restore Defaults", "push button", "SetFocus")
        session.keys("space")
        harness.wait_until(
            lambda: session.gsettings("get", MEDIA_KEYS, "custom-keybindings") == f"['{mine}']",
            what="Stowly's entry removed: "
            + session.gsettings("get", MEDIA_KEYS, "custom-keybindings"))
        assert custom(session, mine, "binding") == "'<Super>t'"
        assert session.gsettings("get", "org.gnome.desktop.wm.keybindings",
                                 "activate-window-menu") == "['<Alt>space']"


PROVIDER = "gnome-control-center-global-shortcuts-provider"


def install_desktop_entry(session, stowly):
    """Stowly's desktop entry where an installed Stowly has it, running this build: the portal
    knows an application outside a sandbox only by its entry."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src",
                          "resources", "io.stowly.Stowly.desktop")
    with open(source) as f:
        entry = f.read().replace("Exec=stowly", f"Exec={os.path.abspath(stowly)}")
    folder = os.path.join(session.data_home, "applications")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "io.stowly.Stowly.desktop"), "w") as f:
        f.write(entry)


def confirm_shortcut_dialog(session, combination):
    """Presses Add in GNOME's dialog that asks whether to give Stowly its shortcut, once it
    shows `combination`."""
    def asking():
        nodes = atspi.find(session, combination, "label", timeout=2, application=PROVIDER)
        return nodes or None

    harness.wait_until(asking, what=f"GNOME's shortcut dialog asking for {combination}")
    atspi.act(session, "Add", "push button", "click", application=PROVIDER)


def test_hot_key_through_the_portal_on_gnome(stowly):
    # GNOME 48 on: the desktop portal's global shortcuts, confirmed in GNOME's own dialog.
    version = shell_version()
    if version < 48:
        raise harness.Skip(f"GNOME {version} has no global shortcuts portal")
    with GnomeSession(stowly, name="gnome-portal", portal=True, accessibility=True) as session:
        install_desktop_entry(session, stowly)
        start(session, env=atspi.launch_env(session))
        confirm_shortcut_dialog(session, "Alt+Space")
        # GNOME keeps Alt+Space for its window menu, and the portal does not say so: the pane
        # does, and offers to take the key from GNOME (only on the user's word).
        assert session.run_stowly("settings").returncode == 0
        session.wait_for_window(SETTINGS, focused=True)
        click(session, "Shortcuts", "page tab")
        text = harness.wait_until(
            lambda: next((t for t in atspi.texts(session) if "desktop portal's shortcut" in t),
                         None), what="the clash explained in the pane")
        assert text.startswith("Alt+Space is GNOME's own key for “Activate the window menu”"), \
            text
        assert not session.grabbed(65, alt=True)
        assert session.gsettings("get", "org.gnome.desktop.wm.keybindings",
                                 "activate-window-menu") == "['<Alt>space']"
        click(session, "Take Alt+Space from GNOME", "push button")
        # The portal binds it again, and this time the shell grabs it.
        harness.wait_until(lambda: session.grabbed(65, alt=True),
                           what="the portal to have the shell grab Alt+Space")
        assert "<Alt>space" not in session.gsettings("get", "org.gnome.desktop.wm.keybindings",
                                                     "activate-window-menu")
        # Nothing was written to GNOME's custom shortcuts: the portal is the way.
        assert session.gsettings("get", MEDIA_KEYS, "custom-keybindings") in ("@as []", "[]")
        # A real Alt+Space, through the shell and the portal, toggles the panel.
        session.keys("Alt_L", "space")
        session.wait_for_window(PANEL, focused=True)
        session.keys("Alt_L", "space")
        session.wait_for_no_window(PANEL)
        assert "did not bind" not in session.log(), session.log()


def test_shortcut_left_in_gnome_settings_beside_the_portal(stowly):
    # Upgraded from GNOME 43, where the user took Alt+Space from the window menu for the entry
    # Stowly added to GNOME's keyboard settings. On GNOME 48 the portal asks for the same key:
    # one press still toggles the panel once, and removing the old entry hands the key to the
    # portal.
    version = shell_version()
    if version < 48:
        raise harness.Skip(f"GNOME {version} has no global shortcuts portal")
    with GnomeSession(stowly, name="gnome-leftover", portal=True, accessibility=True) as session:
        ours = BASE + "custom0/"
        session.gsettings("set", "org.gnome.desktop.wm.keybindings", "activate-window-menu", "[]")
        session.gsettings("set", f"{CUSTOM}:{ours}", "name", "'Show Stowly'")
        session.gsettings("set", f"{CUSTOM}:{ours}", "command",
                          f"'{os.path.abspath(stowly)} toggle'")
        session.gsettings("set", f"{CUSTOM}:{ours}", "binding", "'<Alt>space'")
        session.gsettings("set", MEDIA_KEYS, "custom-keybindings", f"['{ours}']")
        session.start_media_keys()
        media_keys = session.name_owner("org.gnome.SettingsDaemon.MediaKeys")
        harness.wait_until(lambda: session.grabber(65, alt=True) == media_keys,
                           what="gsd-media-keys to grab Alt+Space")
        install_desktop_entry(session, stowly)
        start(session, env=atspi.launch_env(session))
        confirm_shortcut_dialog(session, "Alt+Space")

        for _ in range(2):  # a press that toggled twice would leave the panel hidden
            session.keys("Alt_L", "space")
            session.wait_for_window(PANEL, focused=True)
            session.keys("Alt_L", "space")
            session.wait_for_no_window(PANEL)

        assert session.run_stowly("settings").returncode == 0
        session.wait_for_window(SETTINGS, focused=True)
        click(session, "Shortcuts", "page tab")
        harness.wait_until(
            lambda: any(t.startswith("Set in GNOME's keyboard settings: Alt+Space")
                        for t in atspi.texts(session)), what="the row to say which way is used")
        click(session, "Remove from GNOME", "push button")
        harness.wait_until(
            lambda: session.gsettings("get", MEDIA_KEYS, "custom-keybindings") in ("@as []", "[]"),
            what="Stowly's entry removed")
        portal = session.name_owner("org.freedesktop.impl.portal.desktop.gnome")
        harness.wait_until(lambda: session.grabber(65, alt=True) == portal,
                           what="the portal to have the shell grab Alt+Space")
        session.keys("Alt_L", "space")
        session.wait_for_window(PANEL, focused=True)
        session.keys("Alt_L", "space")
        session.wait_for_no_window(PANEL)


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
