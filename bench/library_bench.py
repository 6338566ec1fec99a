#!/usr/bin/env python3
"""The panel with a realistic library, in a private Xvfb desktop (tests/e2e/harness.py): for 1, 10
and 50 Spaces of 200 resources each (files and links mixed, names in several scripts):
- library.<n>x200.startup_ms: from starting the process to the panel's first frame (a first
  launch shows the panel by itself), median of a few starts;
- library.<n>x200.first_show_rss_mb: resident memory once that first show has settled;
- library.<n>x200.rss_over_1_space_mb: the same minus the 1-Space figure of this run.
There is no network in the desktop, so every favicon fails, as it does offline.
"""

import json
import os
import re
import signal
import statistics
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from shell_bench import bench, settled_rss_mb  # noqa: E402

SPACE_COUNTS = (1, 10, 50)
RESOURCES = 200
STARTS = 3
FRAME = re.compile(r"^Stowly timing: panel key_to_frame_ms=[0-9.]+ frame_ns=(\d+)$", re.M)
COLORS = ("graphite", "blue", "indigo", "violet", "pink", "red", "orange", "yellow", "green", "teal")
WORDS = ("Résumé", "Übersicht", "計画", "Отчёт", "Ελληνικά", "naïve café", "شجرة", "Ünïcødé",
         "Budget 2027", "notes")


def library(root, spaces):
    """A Snapshot of `spaces` Spaces, with the files of its file resources made in `root`."""
    snapshot = {"activeIndex": 0, "spaces": []}
    for s in range(spaces):
        name = f"{WORDS[s % len(WORDS)]} {s + 1}"
        folder = os.path.join(root, f"Space {s + 1} – {WORDS[s % len(WORDS)]}")
        os.makedirs(folder, exist_ok=True)
        resources = []
        for r in range(RESOURCES):
            word = WORDS[(s + r) % len(WORDS)]
            if r % 2 == 0:
                path = os.path.join(folder, f"{word} {r:03d}.pdf")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(word)
                resources.append({"id": str(uuid.uuid4()).upper(), "kind": "file",
                                  "name": os.path.basename(path), "value": path,
                                  "fromFinderTag": False})
            else:
                host = f"site{(s * 7 + r) % 40}.example.org" if r % 3 else "例え.jp"
                resources.append({"id": str(uuid.uuid4()).upper(), "kind": "link",
                                  "name": f"{word} — page {r}",
                                  "value": f"https://{host}/{word.replace(' ', '-')}/{r}",
                                  "fromFinderTag": False})
        snapshot["spaces"].append({
            "id": str(uuid.uuid4()).upper(), "name": name, "finderTag": name,
            "color": COLORS[s % len(COLORS)], "appearanceOpacity": 0.55, "note": "",
            "resources": resources, "todos": []})
    return snapshot


def forget_launch(session):
    """Drops the "has launched" flag, so that the next start shows the panel by itself."""
    try:
        os.remove(session.settings_path)
    except FileNotFoundError:
        pass


def first_show(session):
    """Starts Stowly as on a first launch; returns (ms to the panel's first frame, process)."""
    forget_launch(session)
    started_ns = time.monotonic_ns()
    session.launch(env=session.env(STOWLY_TRACE_TIMING="1"))
    match = harness.wait_until(lambda: FRAME.search(session.log()), 300,
                               "the panel's first frame")
    session.wait_for_window("^Stowly$")
    return (int(match.group(1)) - started_ns) / 1e6


def stop(session):
    session.signal_stowly(signal.SIGTERM)
    # A large library takes its time to save, more so on a loaded machine.
    session.wait_for_exit(timeout=300)


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} <stowly binary>", file=sys.stderr)
        return 2
    with harness.Session(sys.argv[1], name="library") as session:
        baseline = None
        for spaces in SPACE_COUNTS:
            root = os.path.join(session.home, f"Library {spaces}")
            os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
            with open(session.spaces_path, "w", encoding="utf-8") as f:
                json.dump(library(root, spaces), f, ensure_ascii=False)
            # The first start tags the files, as an upgrade from an older list would once.
            first_show(session)
            stop(session)

            times = []
            for attempt in range(STARTS):
                times.append(first_show(session))
                if attempt < STARTS - 1:
                    stop(session)
            rss = settled_rss_mb(session.stowly.pid)
            stop(session)
            label = f"library.{spaces}x{RESOURCES}"
            bench(f"{label}.startup_ms", statistics.median(times), "ms")
            bench(f"{label}.first_show_rss_mb", rss, "MB")
            if baseline is None:
                baseline = rss
            bench(f"{label}.rss_over_1_space_mb", rss - baseline, "MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
