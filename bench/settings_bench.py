#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process figures of the settings window, in a private Xvfb desktop:
- settings.first_show_ms: from `stowly settings` reaching the running Stowly to the window's
  first frame, the first time (the window and its views are made then);
- settings.later_show_p50_ms / _max_ms: the same for later shows of the kept window;
- memory.idle_rss_mb and settings.open_close_rss_mb: resident memory at rest before the window
  was ever shown and after it was opened and closed, and settings.rss_above_idle_mb between them.
Stowly measures the times itself (STOWLY_TRACE_TIMING=1).
"""

import os
import re
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from shell_bench import bench, settled_rss_mb  # noqa: E402

SHOWS = 12
SETTINGS = "^Stowly Settings$"
TIMING = re.compile(r"^Stowly timing: settings request_to_frame_ms=([0-9.]+)$")


def timings(session):
    return [float(m.group(1)) for m in map(TIMING.match, session.log().splitlines()) if m]


def show(session):
    seen = len(timings(session))
    session.run_stowly("settings")
    found = harness.wait_until(lambda: timings(session)[seen:], what="the settings' first frame")
    window = session.wait_for_window(SETTINGS)
    return found[0], window


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} <stowly binary>", file=sys.stderr)
        return 2
    with harness.Session(sys.argv[1], name="bench-settings") as session:
        session.mark_launched()
        session.write_spaces(["Work", "Home", "Reading"])
        session.launch(env=session.env(STOWLY_TRACE_TIMING="1"))
        session.wait_until_running()
        idle = settled_rss_mb(session.stowly.pid)

        first, window = show(session)
        later = []
        for _ in range(SHOWS):
            session.x.request_close(window)
            session.wait_for_no_window(SETTINGS)
            ms, window = show(session)
            later.append(ms)
        session.x.request_close(window)
        session.wait_for_no_window(SETTINGS)
        after = settled_rss_mb(session.stowly.pid)

        bench("settings.first_show_ms", first, "ms")
        bench("settings.later_show_p50_ms", statistics.median(later), "ms")
        bench("settings.later_show_max_ms", max(later), "ms")
        bench("memory.idle_rss_mb", idle, "MB")
        bench("settings.open_close_rss_mb", after, "MB")
        bench("settings.rss_above_idle_mb", after - idle, "MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
