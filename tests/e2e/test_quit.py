#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Quitting writes a change that is still waiting for its debounced save."""

import signal
import sys

import harness

PANEL = "^Stowly$"


def show_panel_with_two_spaces(session):
    session.write_spaces(["One", "Two"], active=0)
    session.mark_launched()
    session.launch()
    session.wait_until_running()
    result = session.run_stowly("toggle")
    assert result.returncode == 0, result.stderr
    panel = session.wait_for_window(PANEL)
    harness.wait_until(lambda: session.active_window() == panel, what="the panel to take the keys")


def test_quit_right_after_a_change_saves_it(stowly):
    # Ctrl+2 shows the second Space (a change saved 0.3 s later); Ctrl+Q follows it in the same
    # stream of key events, well inside that delay.
    with harness.Session(stowly, name="quit-keys") as session:
        show_panel_with_two_spaces(session)
        session.key("ctrl+2", "ctrl+q")
        assert session.wait_for_exit() == 0, session.log()
        assert session.read_spaces()["activeIndex"] == 1, session.read_spaces()


def test_sigterm_right_after_a_change_saves_it(stowly):
    # Ctrl+, comes after Ctrl+2 in the key stream: once the settings window is up, the change
    # has been made, and SIGTERM follows at once.
    with harness.Session(stowly, name="quit-signal") as session:
        show_panel_with_two_spaces(session)
        session.key("ctrl+2", "ctrl+comma")
        session.wait_for_window("^Stowly Settings$")
        session.signal_stowly(signal.SIGTERM)
        assert session.wait_for_exit() == 0, session.log()
        assert session.read_spaces()["activeIndex"] == 1, session.read_spaces()


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
