# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The end-to-end harness on Wayland: one private KDE-like session per test.

A WaylandSession starts, as children of the calling process, a private D-Bus session bus, KWin on
its virtual backend (which also serves KDE's global shortcut service, kglobalaccel, on that bus),
the permission store, the desktop portal's KDE backend and the desktop portal itself, all with
XDG_CURRENT_DESKTOP=KDE in a temporary home. Stowly runs there with QT_QPA_PLATFORM=wayland. What
the compositor does with Stowly's windows is read from KWin itself: a KWin script prints every
window that comes, goes or takes the focus to KWin's log.

A WestonSession is the other kind of compositor the tests need: weston's headless backend, which
offers no seat and so no keyboard.

Everything else (the temporary home, launching Stowly, its log, the spaces file, `stowly toggle`)
is the X11 harness's, reused as it stands.
"""

import os
import re
import shutil
import stat

import harness
from harness import HarnessError, START_TIMEOUT, WAIT_TIMEOUT, wait_until

KWIN = "/usr/bin/kwin_wayland"
PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_KDE = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
PERMISSION_STORE = "/usr/libexec/xdg-permission-store"
WESTON = "/usr/bin/weston"

# KWin's log gets one line per window event; `print` of a KWin script is a debug message of the
# kwin_scripting category.
KWIN_SCRIPT = """
function describe(event, window) {
    if (!window)
        return;
    var g = window.frameGeometry;
    var c = window.bufferGeometry;
    print("stowly-window " + event + " pid=" + window.pid + " x=" + g.x + " y=" + g.y +
          " w=" + g.width + " h=" + g.height + " active=" + window.active + " border=" +
          !window.noBorder + " titlebar=" + (c ? g.height - c.height : -1) + " minimizable=" +
          window.minimizable + " caption=" + window.caption);
}
// Plasma 6 names them windowAdded and so on; Plasma 5 clientAdded.
(workspace.windowAdded || workspace.clientAdded).connect(function (w) { describe("added", w); });
(workspace.windowRemoved || workspace.clientRemoved).connect(function (w) {
    describe("removed", w);
});
(workspace.windowActivated || workspace.clientActivated).connect(function (w) {
    describe("activated", w);
});
"""

WINDOW_EVENT = re.compile(
    r"stowly-window (?P<event>\w+) pid=(?P<pid>\d+) x=(?P<x>-?[\d.]+) y=(?P<y>-?[\d.]+) "
    r"w=(?P<w>[\d.]+) h=(?P<h>[\d.]+) active=(?P<active>\w+) border=(?P<border>\w+) "
    r"titlebar=(?P<titlebar>-?[\d.]+) minimizable=(?P<minimizable>\w+) caption=(?P<caption>.*)$")

_kwin_copy = None
_kwin_version = None


def kwin_version():
    """KWin's major version: the Plasma release the session says it is (Plasma 6's KWin
    crashes in a session that calls itself Plasma 5)."""
    global _kwin_version
    if _kwin_version is None:
        import subprocess

        # From the package: the binary itself has file capabilities and cannot run here.
        output = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "kwin-wayland"],
                                capture_output=True, text=True).stdout
        match = re.search(r"^(?:\d+:)?(\d+)\.", output)
        _kwin_version = int(match.group(1)) if match else 5
    return _kwin_version


def kwin_binary(folder):
    """A copy of kwin_wayland without the file capabilities that Debian gives it (for raising its
    scheduling and resource limits): these machines refuse to execute a binary that has them."""
    global _kwin_copy
    if _kwin_copy and os.path.exists(_kwin_copy):
        return _kwin_copy
    if not os.path.exists(KWIN):
        raise HarnessError(f"{KWIN} is missing (scripts/install-deps installs kwin-wayland)")
    copy = os.path.join(folder, "kwin_wayland")
    shutil.copyfile(KWIN, copy)  # a plain copy carries no extended attributes, so no capabilities
    os.chmod(copy, stat.S_IRWXU)
    _kwin_copy = copy
    return copy


class WaylandSession(harness.Session):
    """A private KWin session with the desktop portal. Use as a context manager."""

    def __init__(self, stowly, name="wayland", portal=True):
        super().__init__(stowly, tray=False, bus=True, name=name)
        self.want_portal = portal
        self.socket = f"stowly-{os.getpid()}-{os.path.basename(self.root)[-8:]}"
        self.kwin = None
        self.kwin_log = os.path.join(self.root, "kwin.log")

    # --- lifecycle ------------------------------------------------------------------------------

    def __exit__(self, exc_type, exc, traceback):
        if exc_type is not None:
            print(f"harness: KWin's window events:\n{self._kwin_text()}", flush=True)
            if self.stowly_log:
                print(f"harness: Stowly's log:\n{self.log()}", flush=True)
        self.close()
        return False

    def start(self):
        self._install_open_handler()
        self._start_bus()
        self._start_kwin()
        if self.want_portal:
            self._start_portal()

    def env(self, **extra):
        env = super().env()
        env.pop("DISPLAY", None)
        env.update({
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "KDE",
            "KDE_FULL_SESSION": "true",
            "KDE_SESSION_VERSION": str(kwin_version()),
            "WAYLAND_DISPLAY": self.socket,
            "QT_QPA_PLATFORM": "wayland",
        })
        env.update(extra)
        return env

    def _start_kwin(self):
        binary = kwin_binary(self.root)
        # KWin picks its own Qt platform; Plasma 6's crashes when told another (the session's
        # wayland, meant for Stowly), and when told it runs in a full Plasma session whose other
        # parts are not there.
        env = self.env(QT_LOGGING_RULES="kwin_scripting.debug=true")
        for name in ("QT_QPA_PLATFORM", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"):
            env.pop(name, None)
        self.kwin = self._spawn(
            "kwin", [binary, "--virtual", "--no-lockscreen", "--socket", self.socket,
                     "--width", "1280", "--height", "800"], env=env)
        socket_path = os.path.join(self.runtime_dir, self.socket)
        wait_until(lambda: self._check_alive(self.kwin, "KWin") or os.path.exists(socket_path),
                   START_TIMEOUT, "KWin's Wayland socket")
        # kglobalaccel runs inside KWin; its scripting service comes up with it.
        wait_until(lambda: self._check_alive(self.kwin, "KWin")
                   or self.bus_name_owned("org.kde.kglobalaccel"), START_TIMEOUT,
                   "KWin's global shortcut service")
        script = os.path.join(self.root, "window-events.js")
        with open(script, "w") as f:
            f.write(KWIN_SCRIPT)
        # KWin exports its scripting service a little after the shortcut service.
        def load():
            self._check_alive(self.kwin, "KWin")
            result = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                               "/Scripting", "org.kde.kwin.Scripting.loadScript",
                               f"string:{script}", "string:stowly-window-events"], check=False)
            return result.stdout if result.returncode == 0 else None

        reply = wait_until(load, START_TIMEOUT, "KWin's scripting service")
        number = re.search(r"int32 (-?\d+)", reply)
        if not number or int(number.group(1)) < 0:
            raise HarnessError(f"KWin did not load the window script: {reply}")
        self.dbus_call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")

    def _start_portal(self):
        # Started here rather than activated by the bus, so that they are children of the test
        # and end with it; the bus would start the same programs with the same environment.
        env = self.env()
        self._spawn("permission-store", [PERMISSION_STORE, "--replace"], env=env)
        wait_until(lambda: self.bus_name_owned("org.freedesktop.impl.portal.PermissionStore"),
                   START_TIMEOUT, "the permission store")
        kde = self._spawn("portal-kde", [PORTAL_KDE], env=env)
        wait_until(lambda: self._check_alive(kde, "the portal's KDE backend")
                   or self.bus_name_owned("org.freedesktop.impl.portal.desktop.kde"),
                   START_TIMEOUT, "the portal's KDE backend")
        portal = self._spawn("portal", [PORTAL, "--replace"], env=env)
        wait_until(lambda: self._check_alive(portal, "the desktop portal")
                   or self.bus_name_owned("org.freedesktop.portal.Desktop"),
                   START_TIMEOUT, "the desktop portal")

    def _check_alive(self, process, what):
        if process.poll() is not None:
            raise HarnessError(f"{what} ended ({process.returncode}); see {self.root}")
        return False

    # --- tools ----------------------------------------------------------------------------------

    def dbus_call(self, service, path, method, *args, timeout=WAIT_TIMEOUT):
        """Calls a method on the session bus with dbus-send; returns the printed reply."""
        result = self.run(["dbus-send", "--session", "--print-reply", f"--dest={service}",
                           f"--reply-timeout={int(timeout * 1000)}", path, method, *args],
                          timeout=timeout + 5)
        return result.stdout

    def _kwin_text(self):
        try:
            with open(self.kwin_log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def window_events(self, pid=None):
        """KWin's window events for Stowly's windows (process `pid`, the running Stowly by
        default), oldest first: dicts with event, x, y, w, h, active, border, titlebar (the frame
        above the window's own surface), minimizable, caption."""
        pid = pid or (self.stowly.pid if self.stowly else None)
        events = []
        for line in self._kwin_text().splitlines():
            match = WINDOW_EVENT.search(line)
            if match and int(match.group("pid")) == pid:
                event = match.groupdict()
                for flag in ("active", "border", "minimizable"):
                    event[flag] = event[flag] == "true"
                events.append(event)
        return events

    def panel_shown(self, caption="Stowly"):
        """Whether KWin has a window of Stowly with this caption mapped now (from its events)."""
        shown = False
        for event in self.window_events():
            if event["caption"] != caption:
                continue
            if event["event"] == "added":
                shown = True
            elif event["event"] == "removed":
                shown = False
        return shown

    def wait_for_panel(self, caption="Stowly", timeout=WAIT_TIMEOUT):
        def shown():
            self._check_stowly_alive(f"the window {caption!r}")
            return self.panel_shown(caption)

        wait_until(shown, timeout, f"KWin to map {caption!r}\n--- KWin ---\n{self._kwin_text()}")

    def wait_for_no_panel(self, caption="Stowly", timeout=WAIT_TIMEOUT):
        def hidden():
            self._check_stowly_alive(f"the window {caption!r} to go")
            return not self.panel_shown(caption)

        wait_until(hidden, timeout, f"KWin to unmap {caption!r}")

    def panel_event_count(self, caption="Stowly"):
        return sum(1 for event in self.window_events() if event["caption"] == caption)

    # --- KDE's global shortcut service ------------------------------------------------------------

    def global_shortcut_components(self):
        reply = self.dbus_call("org.kde.kglobalaccel", "/kglobalaccel",
                               "org.kde.KGlobalAccel.allComponents")
        return re.findall(r'object path "([^"]+)"', reply)

    def shortcut_names(self, component):
        reply = self.dbus_call("org.kde.kglobalaccel", component,
                               "org.kde.kglobalaccel.Component.shortcutNames")
        return re.findall(r'string "([^"]*)"', reply)

    def shortcut_keys(self, component, shortcut):
        """The key sequences (Qt key codes) kglobalaccel holds for a shortcut of a component."""
        reply = self.dbus_call("org.kde.kglobalaccel", component,
                               "org.kde.kglobalaccel.Component.allShortcutInfos")
        for block in reply.split("struct {")[1:]:
            names = re.findall(r'string "([^"]*)"', block)
            if names and names[0] == shortcut:
                # The active keys come first, then the defaults.
                keys = block.split("array [")[1].split("]")[0]
                return [int(value) for value in re.findall(r"int32 (-?\d+)", keys)]
        return None

    def portal_log(self):
        with open(os.path.join(self.root, "portal-kde.log"), errors="replace") as f:
            return f.read()

    def portal_calls(self, method):
        """How many times the portal's KDE backend was called `method` (from its debug log)."""
        return len(re.findall(rf"^\S+: {method} called with parameters:$", self.portal_log(),
                              re.M))

    def invoke_shortcut(self, component, shortcut):
        """Triggers a registered global shortcut as its key press would."""
        self.dbus_call("org.kde.kglobalaccel", component,
                       "org.kde.kglobalaccel.Component.invokeShortcut", f"string:{shortcut}")


class WestonSession(harness.Session):
    """weston's headless backend: a compositor with no seat, so no keyboard and no pointer."""

    def __init__(self, stowly, name="weston"):
        super().__init__(stowly, tray=False, bus=True, name=name)
        self.socket = f"stowly-weston-{os.getpid()}-{os.path.basename(self.root)[-8:]}"

    def start(self):
        self._install_open_handler()
        self._start_bus()
        weston = self._spawn("weston", [WESTON, "--backend=headless-backend.so",
                                        f"--socket={self.socket}", "--idle-time=0"])
        socket_path = os.path.join(self.runtime_dir, self.socket)

        def up():
            if weston.poll() is not None:
                raise HarnessError(f"weston ended ({weston.returncode}); see {self.root}")
            return os.path.exists(socket_path)

        wait_until(up, START_TIMEOUT, "weston's Wayland socket")

    def env(self, **extra):
        env = super().env()
        env.pop("DISPLAY", None)
        env.update({"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": self.socket,
                    "QT_QPA_PLATFORM": "wayland"})
        env.update(extra)
        return env


def no_opacity_complaints(log):
    """The lines of a log in which Qt says the platform cannot set a window's opacity."""
    return [line for line in log.splitlines() if "does not support" in line]


main = harness.main
