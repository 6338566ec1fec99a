#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stowly on a Wayland session: KWin with the desktop portal, and a compositor without a seat."""

import re
import signal
import sys

import harness
import wayland_harness
from harness import HarnessError
from wayland_harness import WaylandSession, WestonSession

# What kglobalaccel stores for Alt+Space: Qt::AltModifier | Qt::Key_Space.
ALT_SPACE = 0x08000000 | 0x20


def start(session, env=None):
    session.write_spaces(["One", "Two"])
    session.mark_launched()
    session.launch(env=env)
    session.wait_until_running()


def toggle(session, env=None):
    result = session.run_stowly("toggle", env=env)
    assert result.returncode == 0, result.stderr


def test_toggle_shows_and_hides_and_quit_saves(stowly):
    with WaylandSession(stowly, name="wl-toggle") as session:
        # The protocol trace shows what the running Stowly does with a launcher's token.
        start(session, env=session.env(WAYLAND_DEBUG="client"))
        assert not session.panel_shown()
        toggle(session, env=session.env(XDG_ACTIVATION_TOKEN="launcher-token-1"))
        session.wait_for_panel()
        # Qt 6.4 traces an object as wl_surface@N, Qt 6.8 as wl_surface#N.
        assert re.search(r'\.activate\("launcher-token-1", wl_surface[@#]', session.log()), \
            session.log()
        toggle(session)
        session.wait_for_no_panel()
        toggle(session)
        session.wait_for_panel()
        shown = [e for e in session.window_events() if e["event"] == "added"]
        # Undecorated (the frame is the panel itself), centred across the 1280-wide screen by
        # KWin, and given the keyboard with the launcher's token.
        assert (shown[-1]["w"], shown[-1]["h"]) == ("380", "340"), shown
        assert abs(float(shown[-1]["x"]) - (1280 - 380) / 2) <= 1, shown
        assert all(e["active"] for e in shown), shown

        # Quitting writes the file in full (the one written above has names only).
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        spaces = session.read_spaces()
        assert [space["name"] for space in spaces["spaces"]] == ["One", "Two"], spaces
        assert all("id" in space and "color" in space for space in spaces["spaces"]), spaces
        assert not wayland_harness.no_opacity_complaints(session.log()), session.log()


def test_portal_shortcut_toggles_the_panel(stowly):
    with WaylandSession(stowly, name="wl-portal") as session:
        start(session)
        # The portal's KDE backend registers the binding with KDE's global shortcut service,
        # under a component named after the session ("stowly"; "token_stowly" from Plasma 6).
        def component():
            return next((path for path in session.global_shortcut_components()
                         if path.rsplit("/", 1)[-1] in ("stowly", "token_stowly")), None)

        path = harness.wait_until(component,
                                  what="Stowly's shortcut in kglobalaccel\n" + session.log())
        assert session.shortcut_names(path) == ["toggle"]
        assert session.shortcut_keys(path, "toggle") == [ALT_SPACE]

        session.invoke_shortcut(path, "toggle")
        session.wait_for_panel()
        session.invoke_shortcut(path, "toggle")
        session.wait_for_no_panel()
        assert "offers no global shortcuts" not in session.log(), session.log()
        assert "couldn't register" not in session.log(), session.log()
        assert not wayland_harness.no_opacity_complaints(session.log()), session.log()

        # The next start finds the binding KDE kept and binds nothing again: Plasma 6.1 to 6.3
        # open System Settings on its shortcuts page for every binding asked for.
        binds = session.portal_calls("BindShortcuts")
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        sessions = session.portal_calls("CreateSession")
        start(session)
        harness.wait_until(lambda: session.portal_calls("CreateSession") > sessions,
                           what="the new start's portal session")

        def shown_by_the_key():
            # Pressed again only while the panel is not up: a press before Stowly has taken
            # the portal's answer does nothing.
            session.invoke_shortcut(path, "toggle")
            try:
                session.wait_for_panel(timeout=5)
                return True
            except HarnessError:
                return False

        harness.wait_until(shown_by_the_key, what="the kept shortcut to show the panel")
        assert session.portal_calls("BindShortcuts") == binds, session.portal_log()
        assert "couldn't register" not in session.log(), session.log()


def test_settings_window_opens_once_and_hides_the_panel(stowly):
    with WaylandSession(stowly, name="wl-settings") as session:
        start(session)
        toggle(session)
        session.wait_for_panel()
        result = session.run_stowly("settings")
        assert result.returncode == 0, result.stderr
        session.wait_for_panel("Stowly Settings")
        session.wait_for_no_panel()
        opened = [e for e in session.window_events()
                  if e["event"] == "added" and e["caption"] == "Stowly Settings"]
        assert len(opened) == 1, opened
        assert int(float(opened[0]["w"])) >= 680 and int(float(opened[0]["h"])) >= 560, opened
        # Decorated by KWin (its Breeze decoration): a border and a title bar above the window.
        assert opened[0]["border"] and float(opened[0]["titlebar"]) >= 16, opened
        # A second request brings back the same window rather than another one.
        result = session.run_stowly("settings")
        assert result.returncode == 0, result.stderr
        assert len([e for e in session.window_events()
                    if e["event"] == "added" and e["caption"] == "Stowly Settings"]) == 1
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        assert not wayland_harness.no_opacity_complaints(session.log()), session.log()


def test_starts_and_toggles_without_a_seat(stowly):
    # weston's headless backend offers no seat: creating a text field crashed Qt's Wayland
    # client there. The panel waits for a seat to build its views and works meanwhile.
    with WestonSession(stowly, name="wl-noseat") as session:
        start(session)
        for _ in range(3):
            toggle(session)
            assert session.stowly.poll() is None, session.log()
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        assert session.read_spaces()["spaces"][0].get("id"), session.read_spaces()


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
