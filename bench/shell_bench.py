#!/usr/bin/env python3
"""Whole-process figures of the shell, in a private Xvfb desktop (tests/e2e/harness.py):
- panel.key_to_frame_app_*: from the hot key press reaching Stowly to the panel's first frame
  (Stowly measures it itself with STOWLY_TRACE_TIMING=1);
- panel.key_to_frame_xdotool_*: from the synthetic press leaving the test client (XTEST, as
  xdotool sends it) to that frame;
- startup.to_tray_ms: from starting the process to its icon sitting in the tray (median);
- memory.idle_rss_mb: resident memory once the panel was shown and hidden again, at rest.
"""

import os
import re
import signal
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

PRESSES = 30
STARTS = 7
TIMING = re.compile(r"^Stowly timing: panel key_to_frame_ms=([0-9.]+) frame_ns=(\d+)$")


def bench(name, value, unit):
    print(f"BENCH {name} {value:.2f} {unit}", flush=True)


def timing_lines(session):
    return [TIMING.match(line) for line in session.log().splitlines() if TIMING.match(line)]


def start_to_tray(session):
    started = time.monotonic()
    session.launch()
    while not session.tray_icons():
        session._check_stowly_alive("the tray icon")
        if time.monotonic() - started > harness.START_TIMEOUT:
            raise harness.HarnessError("no tray icon")
        time.sleep(0.001)
    elapsed = (time.monotonic() - started) * 1000
    session.signal_stowly(signal.SIGTERM)
    session.wait_for_exit()
    return elapsed


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise harness.HarnessError("no VmRSS")


def settled_rss_mb(pid):
    """VmRSS once it stops moving (two samples half a second apart within 0.5 %)."""
    previous = rss_mb(pid)
    for _ in range(40):
        time.sleep(0.5)
        current = rss_mb(pid)
        if abs(current - previous) <= previous * 0.005:
            return current
        previous = current
    return previous


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} <stowly binary>", file=sys.stderr)
        return 2
    with harness.Session(sys.argv[1], name="bench") as session:
        session.mark_launched()

        session.launch()  # warms the caches
        session.wait_until_running()
        session.signal_stowly(signal.SIGTERM)
        session.wait_for_exit()
        starts = [start_to_tray(session) for _ in range(STARTS)]
        bench("startup.to_tray_ms", statistics.median(starts), "ms")

        session.launch(env=session.env(STOWLY_TRACE_TIMING="1"))
        session.wait_until_running()
        app_ms, client_ms = [], []
        for _ in range(PRESSES):
            seen = len(timing_lines(session))
            sent = session.x.press("Alt_L", "space")
            match = harness.wait_until(
                lambda: timing_lines(session)[seen:], what="the panel's first frame "
                "(is the hot key registered?)\n" + session.log())[0]
            app_ms.append(float(match.group(1)))
            client_ms.append(int(match.group(2)) / 1e6 - sent * 1000)
            session.wait_for_window("^Stowly$")
            session.x.press("Alt_L", "space")
            session.wait_for_no_window("^Stowly$")
        bench("panel.key_to_frame_app_p50_ms", statistics.median(app_ms), "ms")
        bench("panel.key_to_frame_app_max_ms", max(app_ms), "ms")
        bench("panel.key_to_frame_xdotool_p50_ms", statistics.median(client_ms), "ms")
        bench("panel.key_to_frame_xdotool_max_ms", max(client_ms), "ms")
        bench("memory.idle_rss_mb", settled_rss_mb(session.stowly.pid), "MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
