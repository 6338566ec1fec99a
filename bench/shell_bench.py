#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process figures of the shell, in a private Xvfb desktop (tests/e2e/harness.py):
- panel.key_to_frame_app_*: from the hot key press reaching Stowly to the panel's first frame
  (Stowly measures it itself with STOWLY_TRACE_TIMING=1);
- panel.key_to_frame_xdotool_*: from the synthetic press leaving the test client (XTEST, as
  xdotool sends it) to that frame;
- startup.to_tray_ms: from starting the process to its icon sitting in the tray (median);
- memory.idle_rss_mb: resident memory once the panel was shown and hidden again, at rest;
- cli.toggle_*: `stowly toggle` against `dbus-send` making the same call to the running Stowly,
  median wall time of each and their ratio (target: at most 2x);
- cli.key_*_to_viewable_*: from a key press (XTEST) to the panel being viewable, seen by an X
  event listener: through a key daemon that runs `stowly toggle` (as xbindkeys or sxhkd do;
  target p50 at most 15 ms) beside Stowly's own hot key.
"""

import ctypes
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

PRESSES = 30
STARTS = 7
CALLS = 30
DAEMON_KEY = "F12"
PANEL = "^Stowly$"
TIMING = re.compile(r"^Stowly timing: panel key_to_frame_ms=([0-9.]+) frame_ns=(\d+)$")


def bench(name, value, unit, target=None):
    print(f"BENCH {name} {value:.2f} {unit}" + (f" target {target}" if target else ""),
          flush=True)


class MapWatcher:
    """Sees, on an X connection of its own, the moment the panel window becomes viewable or
    stops being so: it listens for map and unmap events of the window and of the root's
    children (the window manager's frame) and asks the server at each."""

    _MASK_STRUCTURE = 1 << 17
    _MASK_SUBSTRUCTURE = 1 << 19

    def __init__(self, display_name, window):
        self.x = harness.Xlib(display_name)
        lib = self.x.lib
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.window = window
        lib.XSelectInput(self.x.display, self.x.root, self._MASK_SUBSTRUCTURE)
        lib.XSelectInput(self.x.display, window, self._MASK_STRUCTURE)
        lib.XSync(self.x.display, 0)
        self.fd = lib.XConnectionNumber(self.x.display)
        self._event = (ctypes.c_long * 24)()

    def close(self):
        self.x.close()

    def viewable(self):
        attributes = (ctypes.c_int * 64)()
        if not self.x.lib.XGetWindowAttributes(self.x.display, self.window, attributes):
            return False
        # XWindowAttributes.map_state, after 6 ints, 2 pointers, 4 ints, 2 longs, an int and
        # a long, an int: int index 23 on LP64.
        return attributes[23] == 2  # IsViewable

    def wait(self, shown, timeout=harness.WAIT_TIMEOUT):
        """Waits until the panel's viewability is `shown`; returns time.monotonic() then."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x.lib.XPending(self.x.display):
                self.x.lib.XNextEvent(self.x.display, self._event)
            if self.viewable() == shown:
                return time.monotonic()
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise harness.HarnessError(f"the panel did not {'show' if shown else 'hide'}")
            select.select([self.fd], [], [], min(remaining, 0.05))


def toggle_against_dbus_send(session, watcher):
    """Median wall time of `stowly toggle` and of `dbus-send` making the same call, taken in
    turns, each over shows and hides alike."""
    env = session.env()

    def dbus_send():
        not_after = int(time.time() * 1e6) + 2_000_000
        return ["dbus-send", "--session", "--print-reply", f"--dest={harness.BUS_NAME}",
                "/io/stowly/Stowly", "io.stowly.Stowly.Toggle", "string:",
                f"uint64:{not_after}"]

    tools = {"stowly": lambda: [session.stowly_binary, "toggle"], "dbus-send": dbus_send}
    times = {name: [] for name in tools}
    shown = False
    for _ in range(CALLS):
        for name, command in tools.items():
            for _ in range(2):
                argv = command()
                started = time.perf_counter()
                result = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
                times[name].append((time.perf_counter() - started) * 1000)
                if result.returncode != 0:
                    raise harness.HarnessError(f"{name}: {result.stderr.decode()}")
                shown = not shown
                watcher.wait(shown)
    return statistics.median(times["stowly"]), statistics.median(times["dbus-send"])


def key_to_viewable(session, watcher, keys):
    """Milliseconds from pressing `keys` to the panel being viewable, over PRESSES shows."""
    latencies = []
    for _ in range(PRESSES):
        sent = session.x.press(*keys)
        latencies.append((watcher.wait(True) - sent) * 1000)
        session.x.press(*keys)
        watcher.wait(False)
    return latencies


def start_key_daemon(session):
    daemon = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shell_keydaemon.py")
    process = session._spawn("keydaemon", [sys.executable, daemon, DAEMON_KEY,
                                           session.stowly_binary, "toggle"])
    log = os.path.join(session.root, "keydaemon.log")
    harness.wait_until(lambda: open(log).read().startswith("ready"), harness.START_TIMEOUT,
                       "the key daemon")
    return process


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

        # The panel's own window: the one of that title that is viewable while it shows.
        session.x.press("Alt_L", "space")
        panel = session.wait_for_window(PANEL)
        watcher = MapWatcher(session.display, panel)
        try:
            session.x.press("Alt_L", "space")
            watcher.wait(False)
            stowly_ms, dbus_ms = toggle_against_dbus_send(session, watcher)
            bench("cli.toggle_wall_ms", stowly_ms, "ms")
            bench("cli.toggle_dbus_send_wall_ms", dbus_ms, "ms")
            bench("cli.toggle_ratio_vs_dbus_send", stowly_ms / dbus_ms, "x", "<=2")

            start_key_daemon(session)
            daemon, built_in = [], []
            for _ in range(2):  # in turns, so both see the same machine
                daemon += key_to_viewable(session, watcher, [DAEMON_KEY])
                built_in += key_to_viewable(session, watcher, ["Alt_L", "space"])
            bench("cli.key_daemon_to_viewable_p50_ms", statistics.median(daemon), "ms", "<=15")
            bench("cli.key_daemon_to_viewable_max_ms", max(daemon), "ms")
            bench("cli.key_hotkey_to_viewable_p50_ms", statistics.median(built_in), "ms")
            bench("cli.key_hotkey_to_viewable_max_ms", max(built_in), "ms")
        finally:
            watcher.close()
        bench("memory.idle_rss_mb", settled_rss_mb(session.stowly.pid), "MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
