#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stowly starts in a private desktop, runs, and saves the spaces file when it is asked to end."""

import os
import shutil
import signal
import sys
import time

import harness


def test_signals_quit_and_save(stowly):
    # The data folder is removed while Stowly runs, so only the quit path can bring the file
    # back: a process that dies on the signal leaves nothing.
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        with harness.Session(stowly, name="startup") as session:
            session.mark_launched()
            session.launch()
            session.wait_until_running()
            shutil.rmtree(os.path.dirname(session.spaces_path), ignore_errors=True)

            session.signal_stowly(signum)
            status = session.wait_for_exit()

            name = signal.Signals(signum).name
            assert status == 0, f"{name}: exit status {status}\n{session.log()}"
            spaces = session.read_spaces()
            assert spaces is not None, f"{name}: no spaces file after quitting\n{session.log()}"
            assert [s["name"] for s in spaces["spaces"]] == ["Default"], spaces


def test_restart_hands_over(stowly):
    # `kill <stowly>; stowly`, as an update or a session restart does it: the new one must not
    # give up on the old one that is ending, and the old one must not take its request on the
    # way out. Each round ends with exactly one Stowly running, the new one.
    with harness.Session(stowly, name="restart") as session:
        session.mark_launched()
        session.write_spaces(["Kept"])
        session.launch()
        session.wait_until_running()
        for gap_ms in (0, 0.5, 1, 2, 3, 4, 5, 6, 0, 2):
            old = session.stowly
            old.send_signal(signal.SIGTERM)
            time.sleep(gap_ms / 1000)
            new = session.launch()
            old_status = old.wait(harness.WAIT_TIMEOUT)
            assert old_status == 0, f"gap {gap_ms} ms: the old Stowly ended with {old_status}"
            try:
                session.wait_until_running()
            except harness.HarnessError as error:
                raise AssertionError(f"gap {gap_ms} ms: no Stowly after the restart: "
                                     f"{error}") from None
            assert new.poll() is None
            spaces = session.read_spaces()
            assert [s["name"] for s in spaces["spaces"]] == ["Kept"], spaces


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
