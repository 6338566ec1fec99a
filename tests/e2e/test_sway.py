#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stowly on sway: a headless sway (wlroots' headless backend, software rendering) with a private
session bus, everything run as an ordinary user (`nobody` when the test runs as root, as sway
and a desktop session are). sway has no global-shortcut service, so `stowly toggle` is the key;
the panel is read off sway's own window tree (swaymsg)."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

import harness
from harness import HarnessError, wait_until

APP_ID = "io.stowly.Stowly"


class SwaySession:
    def __init__(self, stowly):
        self.stowly = os.path.abspath(stowly)
        self.processes = []

    def __enter__(self):
        for tool in ("sway", "swaymsg", "dbus-daemon"):
            if not shutil.which(tool):
                raise HarnessError(f"{tool} is missing (scripts/install-deps installs sway)")
        self.root = tempfile.mkdtemp(prefix="stowly-sway-")
        os.chmod(self.root, 0o755)
        self.runtime = os.path.join(self.root, "runtime")
        self.home = os.path.join(self.root, "home")
        for folder in (self.runtime, self.home):
            os.mkdir(folder, 0o700)
        # As root, everything runs as nobody: a Wayland session is never root's.
        self.as_user = []
        if os.geteuid() == 0:
            for folder in (self.runtime, self.home):
                shutil.chown(folder, "nobody", "nogroup")
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                            "--reset-env"]
        config = os.path.join(self.root, "sway.conf")
        with open(config, "w") as f:
            f.write("xwayland disable\n")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8",
                    "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman"}
        self.sway = self._spawn("sway", ["sway", "-c", config])
        self.socket = wait_until(self._ipc_socket, harness.START_TIMEOUT, "sway's IPC socket")
        self.env.update(SWAYSOCK=self.socket, WAYLAND_DISPLAY=wait_until(
            self._wayland_display, harness.START_TIMEOUT, "sway's Wayland socket"))
        bus = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise HarnessError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if exc[0] is not None:
            for name in ("sway", "stowly"):
                path = os.path.join(self.root, f"{name}.log")
                if os.path.exists(path):
                    with open(path, errors="replace") as f:
                        print(f"{name}'s log:\n{f.read()[-3000:]}", file=sys.stderr)
        shutil.rmtree(self.root, ignore_errors=True)

    def _spawn(self, name, argv, stdout=None):
        log = open(os.path.join(self.root, f"{name}.log"), "w")
        process = subprocess.Popen(self.as_user + ["env", *self._env_args()] + argv,
                                   stdout=stdout or log, stderr=log, stdin=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def _env_args(self):
        return [f"{key}={value}" for key, value in self.env.items()]

    def _ipc_socket(self):
        self._check_alive()
        names = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime, names[0]) if names else None

    def _wayland_display(self):
        names = [n for n in os.listdir(self.runtime)
                 if n.startswith("wayland-") and not n.endswith(".lock")]
        return names[0] if names else None

    def _check_alive(self):
        if self.sway.poll() is not None:
            raise HarnessError(f"sway ended ({self.sway.returncode})")

    def run(self, argv, timeout=harness.WAIT_TIMEOUT):
        return subprocess.run(self.as_user + ["env", *self._env_args()] + argv,
                              capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)

    def launch(self, *args):
        self.stowly_process = self._spawn("stowly", [self.stowly, *args])

    def stowly_command(self, *args):
        result = self.run([self.stowly, *args])
        assert result.returncode == 0, (args, result.returncode, result.stderr)

    def windows(self):
        """Stowly's windows in sway's tree: dicts with name, floating, rect, focused."""
        result = self.run(["swaymsg", "-t", "get_tree", "--raw"])
        if result.returncode != 0:
            return []
        found = []

        def walk(node, floating=False):
            if node.get("app_id") == APP_ID:
                found.append({"name": node.get("name"), "floating": floating,
                              "rect": node["rect"], "focused": node.get("focused"),
                              "visible": node.get("visible")})
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)

        walk(json.loads(result.stdout))
        return found

    def window(self, name):
        return next((w for w in self.windows() if w["name"] == name and w["visible"]), None)

    def output_rect(self):
        outputs = json.loads(self.run(["swaymsg", "-t", "get_outputs", "--raw"]).stdout)
        return outputs[0]["rect"]


def test_panel_and_settings_on_sway(stowly):
    with SwaySession(stowly) as session:
        # A first launch shows the panel by itself.
        session.launch("--autostart")
        panel = wait_until(lambda: session.window("Stowly"), harness.START_TIMEOUT,
                           "the panel on sway")
        # Floating over the tiles, at its own size, centred across the screen, with the keyboard.
        assert panel["floating"], panel
        assert (panel["rect"]["width"], panel["rect"]["height"]) == (380, 340), panel
        screen = session.output_rect()
        centre = panel["rect"]["x"] + panel["rect"]["width"] / 2
        assert abs(centre - (screen["x"] + screen["width"] / 2)) <= 1, (panel, screen)
        assert panel["focused"], panel

        # The key a sway user binds: `stowly toggle`, both ways.
        session.stowly_command("toggle")
        wait_until(lambda: not session.window("Stowly"), what="the panel hidden")
        session.stowly_command("toggle")
        shown = wait_until(lambda: session.window("Stowly"), what="the panel shown again")
        assert shown["focused"], shown

        session.stowly_command("settings")
        wait_until(lambda: session.window("Stowly Settings"), what="the settings window")
        wait_until(lambda: not session.window("Stowly"), what="the panel hidden by the settings")

        session.stowly_process.send_signal(signal.SIGTERM)
        assert session.stowly_process.wait(timeout=harness.WAIT_TIMEOUT) == 0


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
