#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up and memory with a realistic library, in a private Xvfb desktop (tests/e2e/harness.py).
Libraries: the default Space (no spaces file: one empty "Default") and 1, 10 and 50 Spaces of 200
resources each (files and links mixed, names in several scripts). Figures, each line with its
target where it has one:
- library.<lib>.start_to_tray_ms: process start to the icon sitting in the tray (median), for the
  default Space and 50 × 200, and their ratio;
- library.<lib>.start_to_first_frame_ms: process start to the panel's first frame on a first
  launch (which shows the panel by itself), for the default Space and 50 × 200;
- library.<lib>.toggle_to_first_frame_ms: from running `stowly toggle` against a Stowly that
  started quietly to the panel's first frame (median), for the default Space and 50 × 200;
- library.<lib>.rss_before_show_mb / rss_after_show_mb: resident memory at rest after a quiet
  start, and once the first show has settled, for every library; the differences the targets
  name, and the cost of one resource after the show.
With STOWLY_BASELINE set to another build's binary, the default Space's toggle figure is taken
from it too, in the same run, as the figure not to be slower than.
There is no network in the desktop, so every favicon fails, as it does offline.
"""

import glob
import json
import os
import re
import shutil
import signal
import statistics
import sys
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from shell_bench import settled_rss_mb  # noqa: E402

LIBRARIES = (("default", 0), ("1x200", 1), ("10x200", 10), ("50x200", 50))
# The libraries whose start-up and first frame are timed.
TIMED = ("default", "50x200")
RESOURCES = 200
STARTS = 5
FRAME = re.compile(r"^Stowly timing: panel key_to_frame_ms=[0-9.]+ frame_ns=(\d+)$", re.M)
COLORS = ("graphite", "blue", "indigo", "violet", "pink", "red", "orange", "yellow", "green", "teal")
WORDS = ("Résumé", "Übersicht", "計画", "Отчёт", "Ελληνικά", "naïve café", "شجرة", "Ünïcødé",
         "Budget 2027", "notes")


def bench(name, value, unit, target=None):
    line = f"BENCH {name} {value:.2f} {unit}"
    if target:
        line += f"  (target: {target})"
    print(line, flush=True)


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


def set_launched(session, launched):
    """With `launched` false the next start is a first launch, which shows the panel by itself."""
    try:
        os.remove(session.settings_path)
    except FileNotFoundError:
        pass
    if launched:
        session.mark_launched()


def launch(session):
    """Starts Stowly; returns the start's time in monotonic nanoseconds."""
    env = session.env(STOWLY_TRACE_TIMING="1")
    started_ns = time.monotonic_ns()
    if getattr(session, "before_autostart", False):
        # A build from before `--autostart` started quietly without it.
        session.launch_command([session.stowly_binary], env=env)
    else:
        session.launch(env=env)
    return started_ns


def wait_for_frame(session, seen=0):
    """Waits for the panel's next first frame after `seen` earlier ones; returns its time (ns)."""
    def frames():
        session._check_stowly_alive("the panel's first frame")
        found = FRAME.findall(session.log())
        return found[seen:] or None

    frame_ns = int(harness.wait_until(frames, 300, "the panel's first frame")[0])
    session.wait_for_window("^Stowly$")
    return frame_ns


def wait_for_tray(session, started_ns):
    """Polls for the tray icon as tightly as the X queries allow; returns ms since the start."""
    while not session.tray_icons():
        session._check_stowly_alive("the tray icon")
        if time.monotonic_ns() - started_ns > harness.START_TIMEOUT * 1e9:
            raise harness.HarnessError("no tray icon")
        time.sleep(0.001)
    return (time.monotonic_ns() - started_ns) / 1e6


def stop(session):
    session.signal_stowly(signal.SIGTERM)
    # A large library takes its time to save, more so on a loaded machine.
    session.wait_for_exit(timeout=300)


def measure(session, label, timed):
    """The figures of the library in place: {name: value}."""
    figures = {}
    # A first launch: the panel shows by itself. The first of them also tags the library's files.
    set_launched(session, False)
    launch(session)
    wait_for_frame(session)
    stop(session)
    if timed:
        frames = []
        for _ in range(STARTS):
            set_launched(session, False)
            started_ns = launch(session)
            frames.append((wait_for_frame(session) - started_ns) / 1e6)
            stop(session)
        figures["start_to_first_frame_ms"] = statistics.median(frames)

    # Quiet starts, then `stowly toggle`.
    set_launched(session, True)
    trays, toggles = [], []
    for attempt in range(STARTS if timed else 1):
        started_ns = launch(session)
        trays.append(wait_for_tray(session, started_ns))
        last = attempt == (STARTS if timed else 1) - 1
        if last:
            figures["rss_before_show_mb"] = settled_rss_mb(session.stowly.pid)
        else:
            session.wait_until_running()
        toggled_ns = time.monotonic_ns()
        session.run_stowly("toggle")
        toggles.append((wait_for_frame(session) - toggled_ns) / 1e6)
        if last:
            figures["rss_after_show_mb"] = settled_rss_mb(session.stowly.pid)
        stop(session)
    if timed:
        figures["start_to_tray_ms"] = statistics.median(trays)
        figures["toggle_to_first_frame_ms"] = statistics.median(toggles)
    return figures


def put_library(session, name, spaces):
    """Makes `spaces` Spaces the library, alone in the home: the files of an earlier library still
    carry tags of the same names, and would join this one's Spaces when the crawl finds them."""
    for earlier in glob.glob(os.path.join(session.home, "Library *")):
        shutil.rmtree(earlier)
    os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
    if spaces == 0:
        try:
            os.remove(session.spaces_path)
        except FileNotFoundError:
            pass
        return
    root = os.path.join(session.home, f"Library {name}")
    with open(session.spaces_path, "w", encoding="utf-8") as f:
        json.dump(library(root, spaces), f, ensure_ascii=False)


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} <stowly binary>", file=sys.stderr)
        return 2
    baseline = os.environ.get("STOWLY_BASELINE")
    results = {}
    with harness.Session(sys.argv[1], name="library") as session:
        for name, spaces in LIBRARIES:
            put_library(session, name, spaces)
            results[name] = measure(session, name, name in TIMED)
    before = None
    if baseline:
        with harness.Session(baseline, name="library-baseline") as session:
            helped = session.run_stowly("--help")
            session.before_autostart = "--autostart" not in helped.stdout + helped.stderr
            put_library(session, "default", 0)
            before = measure(session, "default", True)

    d, big = results["default"], results["50x200"]
    bench("library.default.start_to_tray_ms", d["start_to_tray_ms"], "ms")
    bench("library.50x200.start_to_tray_ms", big["start_to_tray_ms"], "ms")
    bench("library.50x200.start_to_tray_over_default", big["start_to_tray_ms"] / d["start_to_tray_ms"],
          "x", "<= 1.15")
    bench("library.default.start_to_first_frame_ms", d["start_to_first_frame_ms"], "ms")
    bench("library.50x200.start_to_first_frame_ms", big["start_to_first_frame_ms"], "ms")
    if before:
        bench("library.default.toggle_to_first_frame_before_ms",
              before["toggle_to_first_frame_ms"], "ms")
        bench("library.default.toggle_to_first_frame_ms", d["toggle_to_first_frame_ms"], "ms",
              f"<= {before['toggle_to_first_frame_ms']:.2f} (before)")
        bench("library.default.toggle_to_first_frame_over_before",
              d["toggle_to_first_frame_ms"] / before["toggle_to_first_frame_ms"], "x", "<= 1.00")
    else:
        bench("library.default.toggle_to_first_frame_ms", d["toggle_to_first_frame_ms"], "ms",
              "no slower than before the change; set STOWLY_BASELINE to compare")
    bench("library.50x200.toggle_to_first_frame_ms", big["toggle_to_first_frame_ms"], "ms")
    for name, _ in LIBRARIES:
        bench(f"library.{name}.rss_before_show_mb", results[name]["rss_before_show_mb"], "MB")
    bench("library.1x200.rss_before_show_over_default_mb",
          results["1x200"]["rss_before_show_mb"] - d["rss_before_show_mb"], "MB", "<= 1")
    for name, _ in LIBRARIES:
        bench(f"library.{name}.rss_after_show_mb", results[name]["rss_after_show_mb"], "MB")
    one = results["1x200"]["rss_after_show_mb"]
    bench("library.10x200.rss_after_show_over_1x200_mb",
          results["10x200"]["rss_after_show_mb"] - one, "MB")
    bench("library.50x200.rss_after_show_over_1x200_mb", big["rss_after_show_mb"] - one, "MB",
          "<= 6")
    bench("library.rss_per_resource_bytes",
          (big["rss_after_show_mb"] - one) * 1024 * 1024 / ((50 - 1) * RESOURCES), "B")
    return 0


if __name__ == "__main__":
    sys.exit(main())
