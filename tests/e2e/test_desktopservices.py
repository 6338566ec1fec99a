#!/usr/bin/env python3
"""Clipboard, open and reveal through the real desktop: xclip reads what a copy offers, xdg-open
hands opened things to the session's recording handler, and reveal talks to a file manager on
the session bus (or opens the folder when there is none)."""

import os
import sys
from urllib.parse import quote

import harness


def driver_path(stowly):
    return os.path.join(os.path.dirname(os.path.abspath(stowly)), "stowly-desktopdriver")


def session_for(stowly):
    return harness.Session(driver_path(stowly), tray=False, name="desktop")


def run_driver(session, *args):
    """Starts the driver for one request and waits until it has made it."""
    session.launch(*args)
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
        test_reveal_asks_the_file_manager,
        test_reveal_without_file_manager_opens_the_folder,
    ]))
