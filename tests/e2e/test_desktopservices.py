#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Clipboard, open and reveal through the real desktop: xclip reads what a copy offers, xdg-open
hands opened things to the session's recording handler, and reveal talks to a file manager on
the session bus (or opens the folder when there is none)."""

import os
import sys
from urllib.parse import quote

import harness


def driver_path(stowly):
    return os.path.join(os.path.dirname(os.path.abspath(stowly)), "stowly-desktopdriver")


# Stands in for xdg-open on PATH: records each call's arguments, one "arg" line each, then "end".
RECORDING_OPENER = """#!/bin/sh
{{ for arg in "$@"; do printf 'arg %s\\n' "$arg"; done; printf 'end\\n'; }} >> "{log}"
"""


def opener_on_path(session, script):
    """Puts an xdg-open with this script first on PATH; returns the environment to run with."""
    folder = os.path.join(session.root, "bin")
    os.makedirs(folder, exist_ok=True)
    opener = os.path.join(folder, "xdg-open")
    with open(opener, "w") as f:
        f.write(script)
    os.chmod(opener, 0o755)
    return session.env(PATH=folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))


def opener_calls(session):
    """The argument lists xdg-open was called with, complete calls only."""
    try:
        with open(os.path.join(session.root, "xdg-open.log")) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    calls, current = [], []
    for line in lines:
        if line == "end":
            calls.append(current)
            current = []
        else:
            current.append(line[len("arg "):])
    return calls


def session_for(stowly):
    return harness.Session(driver_path(stowly), tray=False, name="desktop")


def run_driver(session, *args, env=None):
    """Starts the driver for one request and waits until it has made it."""
    session.launch(*args, env=env)
    session.wait_for_log(r"^done$")


def make_file(session, *parts):
    path = os.path.join(session.home, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("x")
    return path


def file_uri(path):
    return "file://" + quote(path)


def test_copy_file_offers_every_flavour(stowly):
    with session_for(stowly) as session:
        path = make_file(session, "Work docs", "Report draft é.txt")
        run_driver(session, "copy-file", path)
        uri = file_uri(path)
        expected = {
            "text/uri-list": uri,
            "x-special/gnome-copied-files": "copy\n" + uri,
            "x-special/mate-copied-files": "copy\n" + uri,
            "application/x-kde-cutselection": "0",
            "UTF8_STRING": path,
        }
        for target, want in expected.items():
            got = session.clipboard(target)
            assert got is not None, f"{target} not offered; targets: {session.clipboard_targets()}"
            assert got.strip("\r\n") == want, f"{target}: {got!r} != {want!r}"


def test_copy_link_is_plain_text(stowly):
    with session_for(stowly) as session:
        link = "https://example.com/a path?q=1&r=é"
        run_driver(session, "copy-text", link)
        assert session.clipboard() == link
        targets = session.clipboard_targets()
        assert "text/uri-list" not in targets, targets
        assert "x-special/gnome-copied-files" not in targets, targets


def test_open_goes_to_the_default_handler(stowly):
    with session_for(stowly) as session:
        path = make_file(session, "notes.txt")
        cases = [
            (file_uri(path), path),
            ("https://example.com/page?x=1", "https://example.com/page?x=1"),
            ("mailto:someone@example.com", "mailto:someone@example.com"),
        ]
        for number, (url, recorded) in enumerate(cases, 1):
            run_driver(session, "open", url)
            harness.wait_until(lambda: len(session.opened()) >= number, what=f"opening {url}")
            assert session.opened()[-1] == recorded, session.opened()


def test_only_absolute_addresses_that_run_nothing_are_opened(stowly):
    # Scripts, inline content and values that a launcher would take for an option never reach
    # it; a file named like an option goes as a file URL, which no launcher reads as one.
    with session_for(stowly) as session:
        env = opener_on_path(session, RECORDING_OPENER.format(
            log=os.path.join(session.root, "xdg-open.log")))
        refused = ["--version", "file:--version", "javascript:alert(1)", "JavaScript:alert(2)",
                   "data:text/html,<script>alert(3)</script>", "vbscript:msgbox(4)"]
        for value in refused:
            run_driver(session, "open", value, env=env)
        path = make_file(session, "--version")
        link = "https://example.com/page?x=1"
        for value in (file_uri(path), link):
            run_driver(session, "open", value, env=env)
        harness.wait_until(lambda: len(opener_calls(session)) >= 2, what="two calls of xdg-open")
        assert opener_calls(session) == [[file_uri(path)], [link]], opener_calls(session)


def test_a_failed_launch_keeps_the_address_out_of_the_log(stowly):
    # An xdg-open that cannot run: Qt's own report would name the whole address.
    with session_for(stowly) as session:
        env = opener_on_path(session, "#!/nonexistent/interpreter\n")
        run_driver(session, "open", "https://example.com/reset?token=s3cr3t-t0ken", env=env)
        session.wait_for_log(r"^Stowly: could not hand a https address to the desktop to open$")
        assert "s3cr3t" not in session.log(), session.log()
        path = make_file(session, "private", "diary.txt")
        run_driver(session, "open", file_uri(path), env=env)
        session.wait_for_log(r"^Stowly: could not hand a file address to the desktop to open$")
        assert "diary" not in session.log(), session.log()


def test_reveal_asks_the_file_manager(stowly):
    with session_for(stowly) as session:
        calls = os.path.join(session.root, "show-items.log")
        session._spawn("file-manager", [driver_path(stowly), "file-manager", calls])
        harness.wait_until(lambda: session.bus_name_owned("org.freedesktop.FileManager1"),
                           what="the file manager on the bus")
        path = make_file(session, "Projects", "plan #1.txt")
        run_driver(session, "reveal", path)

        def first_call():
            # The file appears before the line in it is complete.
            if not os.path.exists(calls):
                return None
            with open(calls) as f:
                text = f.read()
            return text.split("\n")[0] if "\n" in text else None

        harness.wait_until(first_call, what="a ShowItems call")
        uri, startup_id = first_call().split(" ")
        assert uri == file_uri(path), uri
        assert startup_id, "no startup id"
        assert session.opened() == [], "the folder was opened although a file manager answered"


def test_reveal_without_file_manager_opens_the_folder(stowly):
    # The session bus has no file manager: the folder that holds the file is opened instead,
    # or the nearest one that still exists when the file's own folder is gone.
    with session_for(stowly) as session:
        path = make_file(session, "Projects", "plan.txt")
        gone = os.path.join(session.home, "Old", "Sub", "lost.txt")
        cases = [(path, os.path.dirname(path)), (gone, session.home)]
        for number, (target, folder) in enumerate(cases, 1):
            run_driver(session, "reveal", target)
            harness.wait_until(lambda: len(session.opened()) >= number,
                               what=f"the folder of {target} to open")
            assert session.opened()[-1] == folder, session.opened()


if __name__ == "__main__":
    sys.exit(harness.main_for([
        test_copy_file_offers_every_flavour,
        test_copy_link_is_plain_text,
        test_open_goes_to_the_default_handler,
        test_only_absolute_addresses_that_run_nothing_are_opened,
        test_a_failed_launch_keeps_the_address_out_of_the_log,
        test_reveal_asks_the_file_manager,
        test_reveal_without_file_manager_opens_the_folder,
    ]))
