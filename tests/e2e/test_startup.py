#!/usr/bin/env python3
"""Stowly starts in a private desktop, runs, and saves the spaces file when it is asked to end."""

import os
import shutil
import signal
import sys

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


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
