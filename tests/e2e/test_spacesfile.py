#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The spaces file shared with other writers: an editor writing in place, a sync tool renaming its
copy over the file, a version Stowly cannot read, and a second Stowly (another HOME) using the
same data folder. Stowly takes their changes in, merges them with its own, and never overwrites a
version it did not take in without keeping it."""

import glob
import json
import os
import signal
import sys
import uuid

import harness

PANEL = "^Stowly$"


def canonical_spaces(names):
    """A spaces file as Stowly writes it, every id there (so Stowly has nothing to add)."""
    return {"activeIndex": 0, "spaces": [
        {"appearanceOpacity": 0.55, "color": "blue", "finderTag": name,
         "id": str(uuid.uuid4()).upper(), "name": name, "note": "", "resources": [], "todos": []}
        for name in names]}


def write_json(path, snapshot):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(snapshot, f, indent=2, sort_keys=True)


def start(session, names=("Work", "Home")):
    write_json(session.spaces_path, canonical_spaces(names))
    session.mark_launched()
    session.launch()
    session.wait_until_running()


def show_panel(session):
    result = session.run_stowly("toggle")
    assert result.returncode == 0, result.stderr
    panel = session.wait_for_window(PANEL)
    harness.wait_until(lambda: session.active_window() == panel, what="the panel to take the keys")
    return panel


def hide_panel(session):
    result = session.run_stowly("toggle")
    assert result.returncode == 0, result.stderr
    session.wait_for_no_window(PANEL)


def add_link(session, text):
    """Types a link into the panel's search and adds it with Return (saved 0.3 s later)."""
    session.type_text(text)
    session.key("Return")


def values(snapshot):
    return [r["value"] for s in (snapshot or {}).get("spaces", []) for r in s["resources"]]


def names(snapshot):
    return [s["name"] for s in (snapshot or {}).get("spaces", [])]


def wait_for_file(session, predicate, what):
    def check():
        try:
            return predicate(session.read_spaces())
        except ValueError:  # caught between two writes of an in-place writer
            return False
    harness.wait_until(check, harness.WAIT_TIMEOUT, f"{what}\n--- log ---\n{session.log()}")


def log_count(session, text):
    return session.log().count(text)


def wait_for_more(session, text, before):
    harness.wait_until(lambda: log_count(session, text) > before, harness.WAIT_TIMEOUT,
                       f"another {text!r}\n--- log ---\n{session.log()}")


TOOK_IN = "Stowly: took in the spaces file as another program changed it"


def test_other_programs_writes_are_taken_in(stowly):
    with harness.Session(stowly, name="file-writers") as session:
        start(session)
        path = session.spaces_path

        # Showing and hiding the panel changes nothing, so nothing is written.
        before = os.stat(path)
        show_panel(session)
        hide_panel(session)
        after = os.stat(path)
        assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns), \
            "a close that changed nothing rewrote the file"

        # An editor rewrites the file in place: a Space renamed, one added.
        snapshot = session.read_spaces()
        snapshot["spaces"][1]["name"] = snapshot["spaces"][1]["finderTag"] = "House"
        snapshot["spaces"].append(canonical_spaces(["Edited"])["spaces"][0])
        seen = log_count(session, TOOK_IN)
        with open(path, "r+", encoding="utf-8") as f:
            f.truncate(0)
            json.dump(snapshot, f, indent=4)
        wait_for_more(session, TOOK_IN, seen)
        assert os.stat(path).st_ino == before.st_ino, "Stowly replaced a file it only read"

        # A sync tool renames its copy over the file.
        snapshot["spaces"].append(canonical_spaces(["Synced"])["spaces"][0])
        copy = os.path.join(os.path.dirname(path), ".stowly.json.sync-tmp")
        write_json(copy, snapshot)
        seen = log_count(session, TOOK_IN)
        os.rename(copy, path)
        wait_for_more(session, TOOK_IN, seen)

        # Stowly's next change is made to what the others wrote.
        show_panel(session)
        add_link(session, "example.org")
        wait_for_file(session, lambda s: any("example.org" in v for v in values(s)),
                      "the link in the spaces file")
        assert names(session.read_spaces()) == ["Work", "House", "Edited", "Synced"], \
            session.read_spaces()
        assert not glob.glob(path + ".*-*"), "nothing needed setting aside"


def test_unreadable_version_is_set_aside_and_reported(stowly):
    with harness.Session(stowly, name="file-unreadable") as session:
        start(session)
        path = session.spaces_path
        broken = b'{"activeIndex": 0, "spaces": [ {"name": "half an ed'
        with open(path, "wb") as f:
            f.write(broken)
        session.wait_for_log(r"^Stowly: another program left the spaces file in a form Stowly "
                             r"cannot read")
        # Stowly's Spaces stay; its next save keeps that version aside and says where.
        show_panel(session)
        add_link(session, "example.org")
        line = session.wait_for_log(r"^Stowly: the spaces file could not be read; it was kept as ")
        kept = line.split(" it was kept as ", 1)[1].strip()
        assert os.path.dirname(kept) == os.path.dirname(path), kept
        with open(kept, "rb") as f:
            assert f.read() == broken
        wait_for_file(session, lambda s: names(s) == ["Work", "Home"]
                      and any("example.org" in v for v in values(s)), "Stowly's Spaces saved")


def test_two_stowly_processes_share_one_data_folder(stowly):
    # Two desktops, two HOMEs (preferences, runtime folder, bus of their own), one data folder:
    # as two machines syncing it, or two users sharing it.
    with harness.Session(stowly, name="file-peer-a") as a, \
            harness.Session(stowly, name="file-peer-b") as b:
        b.data_home = a.data_home
        start(a)
        b.mark_launched()
        b.launch()
        b.wait_until_running()
        path = a.spaces_path

        # One after the other: each takes in what the other saved.
        seen = log_count(b, TOOK_IN)
        show_panel(a)
        add_link(a, "example.org")
        hide_panel(a)
        wait_for_file(a, lambda s: any("example.org" in v for v in values(s)), "A's link saved")
        wait_for_more(b, TOOK_IN, seen)

        seen = log_count(a, TOOK_IN)
        show_panel(b)
        add_link(b, "example.com")
        hide_panel(b)
        wait_for_file(a, lambda s: {"https://example.org", "https://example.com"}
                      <= {v.rstrip("/") for v in values(s)}, "both links saved")
        wait_for_more(a, TOOK_IN, seen)

        # At once: B is stopped with a link typed but not yet taken; A saves one meanwhile. When
        # B goes on, it has both its own change and A's file to join.
        show_panel(b)
        b.signal_stowly(signal.SIGSTOP)
        try:
            add_link(b, "example.net")
            show_panel(a)
            add_link(a, "example.edu")
            wait_for_file(a, lambda s: any("example.edu" in v for v in values(s)),
                          "A's second link saved")
        finally:
            b.signal_stowly(signal.SIGCONT)
        wanted = {"https://example.org", "https://example.com", "https://example.net",
                  "https://example.edu"}
        wait_for_file(a, lambda s: wanted <= {v.rstrip("/") for v in values(s)},
                      "all four links in the file")

        # A takes B's merge in: its next save keeps B's link.
        hide_panel(a)
        show_panel(a)
        a.key("ctrl+2")
        hide_panel(a)
        wait_for_file(a, lambda s: s["activeIndex"] == 1, "A's switch saved")
        assert wanted <= {v.rstrip("/") for v in values(a.read_spaces())}, a.read_spaces()
        assert not glob.glob(path + ".*-*"), "no conflicts, nothing set aside"


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
