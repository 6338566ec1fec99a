#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Resident memory of Stowly right after the panel's first show, on Wayland (a private KWin,
tests/e2e/wayland_harness.py), on GNOME (a private gnome-shell, tests/e2e/gnome_harness.py, with
the platform Stowly chooses there by itself) and on X11 (Xvfb + openbox, tests/e2e/harness.py),
in the same run and with the same empty library:
- memory.first_show_rss_wayland_mb, memory.first_show_rss_gnome_mb,
  memory.first_show_rss_x11_mb, and the ratios of the first two to X11 (GNOME's target: 1.1).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import gnome_harness  # noqa: E402
import harness  # noqa: E402
import wayland_harness  # noqa: E402
from shell_bench import bench, settled_rss_mb  # noqa: E402


def first_show_rss(session, wait_shown):
    session.mark_launched()
    session.launch()
    session.wait_until_running()
    result = session.run_stowly("toggle")
    if result.returncode != 0:
        raise harness.HarnessError(f"stowly toggle failed: {result.stderr}")
    wait_shown()
    return settled_rss_mb(session.stowly.pid)


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} <stowly binary>", file=sys.stderr)
        return 2
    stowly = sys.argv[1]
    with wayland_harness.WaylandSession(stowly, name="bench-wl", portal=False) as session:
        wayland = first_show_rss(session, session.wait_for_panel)
    with gnome_harness.GnomeSession(stowly, name="bench-gnome") as session:
        gnome = first_show_rss(session, lambda: session.wait_for_window("Stowly"))
    with harness.Session(stowly, name="bench-x11") as session:
        x11 = first_show_rss(session, lambda: session.wait_for_window("^Stowly$"))
    bench("memory.first_show_rss_wayland_mb", wayland, "MB")
    bench("memory.first_show_rss_gnome_mb", gnome, "MB")
    bench("memory.first_show_rss_x11_mb", x11, "MB")
    bench("memory.first_show_rss_wayland_vs_x11", wayland / x11, "x")
    bench("memory.first_show_rss_gnome_vs_x11", gnome / x11, "x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
