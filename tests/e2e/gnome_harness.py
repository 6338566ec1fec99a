# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The end-to-end harness on GNOME: one private gnome-shell session per test.

A GnomeSession starts, as children of the calling process, a private D-Bus session bus (with
dconf, so that GSettings written by one program reach the others), gnome-shell as a headless
Wayland compositor with one virtual monitor and its XWayland, and on request GNOME's media-keys
daemon (gsd-media-keys), which runs custom shortcuts. Stowly runs there as a user's GNOME would
start it: XDG_CURRENT_DESKTOP=GNOME, a Wayland session, DISPLAY and WAYLAND_DISPLAY set and no
QT_QPA_PLATFORM.

What the shell does with Stowly's windows is read from the shell itself, and key presses and
clicks go through the shell's own input stack (virtual input devices): a small extension in the
test's home turns on the shell's unsafe mode, which lets org.gnome.Shell.Eval run the test's
JavaScript.

Everything else (the temporary home, launching Stowly, its log, the spaces file, `stowly toggle`)
is the X11 harness's, reused as it stands.
"""

import glob
import json
import os
import re
import shutil

import harness
from harness import HarnessError, START_TIMEOUT, WAIT_TIMEOUT, wait_until

GNOME_SHELL = "/usr/bin/gnome-shell"
MEDIA_KEYS = "/usr/libexec/gsd-media-keys"
SERVICE_FOLDER = "/usr/share/dbus-1/services"
DCONF_SERVICE = os.path.join(SERVICE_FOLDER, "ca.desrt.dconf.service")
PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_GNOME = "/usr/libexec/xdg-desktop-portal-gnome"
PERMISSION_STORE = "/usr/libexec/xdg-permission-store"
# Started by the bus when asked for: the dialog that confirms an app's global shortcuts, and the
# GTK backend that GNOME's portal configuration names beside GNOME's own.
PORTAL_SERVICES = ["org.gnome.Settings.GlobalShortcutsProvider.service",
                   "org.freedesktop.impl.portal.desktop.gtk.service"]
EXTENSION = "stowly-test@stowly.io"

# The test extension turns on the shell's unsafe mode and hands the Eval calls what they use of
# the shell, in the extension format of each shell: a script up to GNOME 44, a module from 45 on.
EXTENSION_JS = """
const Main = imports.ui.main;
const { Clutter, GLib, Meta, Shell, St } = imports.gi;

function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
            globalThis.stowlyShell = { Main, Clutter, GLib, Meta, Shell, St };
        },
        disable() {},
    };
}
"""

EXTENSION_MODULE = """
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import St from 'gi://St';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import { Extension } from 'resource:///org/gnome/shell/extensions/extension.js';

export default class StowlyTest extends Extension {
    enable() {
        global.context.unsafe_mode = true;
        globalThis.stowlyShell = { Main, Clutter, GLib, Meta, Shell, St };
    }

    disable() {}
}
"""


def shell_version():
    """gnome-shell's major version."""
    import subprocess

    output = subprocess.run([GNOME_SHELL, "--version"], capture_output=True, text=True).stdout
    match = re.search(r"(\d+)", output)
    return int(match.group(1)) if match else 0


# Helpers the tests' Eval calls use; defined once per session.
PRELUDE = r"""
const { Main, Clutter, GLib, Meta, Shell, St } = globalThis.stowlyShell;
globalThis.stowlyTest = {
    main: Main,
    now() { return GLib.get_monotonic_time(); },
    device(type) {
        this.devices = this.devices || {};
        if (!this.devices[type]) {
            const seat = Clutter.get_default_backend().get_default_seat();
            this.devices[type] = seat.create_virtual_device(type);
        }
        return this.devices[type];
    },
    keys(names) {
        const keyboard = this.device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        const keyvals = names.map(name => Clutter[`KEY_${name}`]);
        for (const keyval of keyvals)
            keyboard.notify_keyval(this.now(), keyval, Clutter.KeyState.PRESSED);
        for (const keyval of keyvals.slice().reverse())
            keyboard.notify_keyval(this.now(), keyval, Clutter.KeyState.RELEASED);
        return true;
    },
    move(x, y) {
        const pointer = this.device(Clutter.InputDeviceType.POINTER_DEVICE);
        pointer.notify_absolute_motion(this.now(), x, y);
        return true;
    },
    button(pressed) {
        const pointer = this.device(Clutter.InputDeviceType.POINTER_DEVICE);
        pointer.notify_button(this.now(), Clutter.BUTTON_PRIMARY,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
        return true;
    },
    pointer() {
        const [x, y] = global.get_pointer();
        return [x, y];
    },
    describe(w) {
        const r = w.get_frame_rect();
        const b = w.get_buffer_rect();
        return { title: w.get_title(), pid: w.get_pid(), x: r.x, y: r.y, width: r.width,
                 height: r.height, bufferX: b.x, bufferY: b.y, above: w.is_above(),
                 focus: w.has_focus(), skipTaskbar: w.is_skip_taskbar(),
                 decorated: w.decorated, canMinimize: w.can_minimize(),
                 canMaximize: w.can_maximize(), canClose: w.can_close(),
                 wayland: w.get_client_type() === Meta.WindowClientType.WAYLAND,
                 hidden: w.is_hidden() || w.minimized };
    },
    windows() {
        const all = global.get_window_actors().map(a => a.meta_window);
        return global.display.sort_windows_by_stacking(all).map(w => this.describe(w));
    },
    tabList() {
        return global.display.get_tab_list(Meta.TabList.NORMAL, null).map(w => w.get_title());
    },
    workArea() {
        const area = global.workspace_manager.get_active_workspace().get_work_area_for_monitor(0);
        return { x: area.x, y: area.y, width: area.width, height: area.height };
    },
    // The foreground colour of the icons that the AppIndicator extension shows for `pid`'s
    // status notifier items, and the top bar's background colour, as [r, g, b].
    trayColors() {
        const rgb = c => [c.red, c.green, c.blue];
        const icons = [];
        const visit = actor => {
            if (actor instanceof St.Icon) {
                // The extension wraps the icon it loaded in an emblemed one.
                const gicon = actor.gicon && actor.gicon.get_icon ? actor.gicon.get_icon()
                    : actor.gicon;
                icons.push({ color: rgb(actor.get_theme_node().get_foreground_color()),
                             names: gicon && gicon.get_names ? gicon.get_names() : [],
                             file: gicon && gicon.get_file ? gicon.get_file().get_path() : null,
                             type: gicon ? gicon.constructor.name : null });
            }
            actor.get_children().forEach(visit);
        };
        for (const [key, indicator] of Object.entries(Main.panel.statusArea)) {
            if (key.startsWith('appindicator'))
                visit(indicator);
        }
        return { icons, bar: rgb(Main.panel.get_theme_node().get_background_color()) };
    },
    focusApp() {
        const app = Shell.WindowTracker.get_default().focus_app;
        return app ? app.get_name() : null;
    },
};
true
"""


class GnomeSession(harness.Session):
    """A private gnome-shell session. Use as a context manager."""

    def __init__(self, stowly, name="gnome", accessibility=False, extensions=(), portal=False):
        super().__init__(stowly, tray=False, bus=True, name=name, accessibility=accessibility)
        # The desktop portal with GNOME's backend, whose global shortcuts come with GNOME 48.
        self.want_portal = portal
        # GNOME Shell extensions to turn on besides the test's own (the AppIndicator one, say).
        self.extensions = [EXTENSION, *extensions]
        self.socket = f"stowly-gnome-{os.getpid()}-{os.path.basename(self.root)[-8:]}"
        self.shell = None
        self.shell_log = os.path.join(self.root, "gnome-shell.log")
        self.x_display = None
        self.system_bus_address = None
        self.xauthority = None
        self.version = shell_version() if os.path.exists(GNOME_SHELL) else 0

    # --- lifecycle ------------------------------------------------------------------------------

    def __exit__(self, exc_type, exc, traceback):
        if exc_type is not None:
            if self.stowly_log:
                print(f"harness: Stowly's log:\n{self.log()}", flush=True)
            print(f"harness: gnome-shell's log (end):\n{self._shell_text()[-3000:]}", flush=True)
        self.close()
        return False

    def start(self):
        if not os.path.exists(GNOME_SHELL):
            raise HarnessError(f"{GNOME_SHELL} is missing (scripts/install-deps installs "
                               "gnome-shell)")
        self._install_open_handler()
        self._install_extension()
        self._start_bus()
        self._start_system_bus()
        # dconf on the private bus: GSettings written by Stowly reach gsd-media-keys.
        shutil.copy(DCONF_SERVICE, os.path.join(self.root, "bus-services"))
        if self.want_accessibility:
            import atspi

            atspi.start(self)
        self.gsettings("set", "org.gnome.shell", "enabled-extensions", repr(self.extensions))
        self.gsettings("set", "org.gnome.shell", "disable-user-extensions", "false")
        self._start_shell()
        if self.want_portal:
            self._start_portal()

    def _start_portal(self):
        """The permission store, GNOME's portal backend and the portal, as children of the test;
        the backend's shortcut dialog (GNOME Settings' global shortcuts provider) is started by
        the bus when the backend first asks for it, as on a desktop."""
        for service in PORTAL_SERVICES:
            if os.path.exists(os.path.join(SERVICE_FOLDER, service)):
                shutil.copy(os.path.join(SERVICE_FOLDER, service),
                            os.path.join(self.root, "bus-services"))
        env = self.env()
        for name, argv, bus_name in (
                ("permission-store", [PERMISSION_STORE, "--replace"],
                 "org.freedesktop.impl.portal.PermissionStore"),
                ("portal-gnome", [PORTAL_GNOME, "--replace"],
                 "org.freedesktop.impl.portal.desktop.gnome"),
                ("portal", [PORTAL, "--replace"], "org.freedesktop.portal.Desktop")):
            process = self._spawn(name, argv, env=env)
            wait_until(lambda: self._check_alive(process, name) or self.bus_name_owned(bus_name),
                       START_TIMEOUT, name)

    def _start_system_bus(self):
        """A bus of its own in place of the system bus, which these machines do not run: the
        shell asks it for logind (and copes with no answer) but fails without any bus."""
        socket_dir = os.path.join(self.root, "system-bus")
        os.makedirs(socket_dir, mode=0o700)
        config = os.path.join(self.root, "system-bus.conf")
        with open(config, "w") as f:
            f.write(harness.DBUS_CONFIG.format(socket_dir=socket_dir,
                                               service_dir=os.path.join(self.root, "bus-services")))
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("system-bus", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                       "--nopidfile", f"--print-address={write_fd}"],
                        pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            self.system_bus_address = harness._read_line_from_fd(read_fd, START_TIMEOUT,
                                                                 "the system bus address")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def env(self, **extra):
        env = super().env()
        if self.system_bus_address:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_bus_address
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("DISPLAY", None)
        env.update({
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "GNOME",
            "XDG_SESSION_DESKTOP": "gnome",
            "WAYLAND_DISPLAY": self.socket,
        })
        if self.x_display:
            env["DISPLAY"] = self.x_display
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        env.update(extra)
        return env

    def _install_extension(self):
        folder = os.path.join(self.data_home, "gnome-shell", "extensions", EXTENSION)
        os.makedirs(folder)
        with open(os.path.join(folder, "metadata.json"), "w") as f:
            json.dump({"uuid": EXTENSION, "name": "Stowly test", "description": "Tests only",
                       "shell-version": ["43", "44", "45", "46", "47", "48", "49", "50"]}, f)
        with open(os.path.join(folder, "extension.js"), "w") as f:
            f.write(EXTENSION_MODULE if self.version >= 45 else EXTENSION_JS)

    def _start_shell(self):
        # mutter 48 wants the X socket folder as systemd-tmpfiles makes it at boot: writable by
        # all (a root without it, as CI's, gets it here).
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        info = os.stat("/tmp/.X11-unix")
        if not info.st_mode & 0o002 and info.st_uid == os.getuid():
            os.chmod("/tmp/.X11-unix", 0o1777)
        self.shell = self._spawn(
            "gnome-shell", [GNOME_SHELL, "--headless", "--wayland", "--virtual-monitor",
                            "1280x800", "--wayland-display", self.socket],
            env=self.env(MUTTER_DEBUG_DUMMY_MODE_SPECS="1280x800"))

        def x_display():
            self._check_alive(self.shell, "gnome-shell")
            match = re.search(r"Using public X11 display (:\d+)", self._shell_text())
            return match.group(1) if match else None

        self.x_display = wait_until(x_display, START_TIMEOUT, "gnome-shell's XWayland display")
        wait_until(lambda: self._check_alive(self.shell, "gnome-shell")
                   or self.bus_name_owned("org.gnome.Shell"), START_TIMEOUT, "org.gnome.Shell")

        def prelude():
            self._check_alive(self.shell, "gnome-shell")
            ok, _ = self._eval(PRELUDE)
            return ok

        wait_until(prelude, START_TIMEOUT, "the shell's Eval (the test extension)")
        # XWayland admits only clients with the cookie mutter wrote for it.
        self.xauthority = wait_until(lambda: next(iter(glob.glob(os.path.join(
            self.runtime_dir, ".mutter-Xwaylandauth.*"))), None), START_TIMEOUT,
            "XWayland's authority file")
        # The shell opens its overview once it has started up; a desktop session starts on the
        # windows.
        wait_until(lambda: not self.eval("stowlyTest.main.layoutManager._startingUp"),
                   START_TIMEOUT, "the shell to finish starting up")
        self.eval("stowlyTest.main.overview.hide(); true")
        wait_until(lambda: not self.eval("stowlyTest.main.overview.visible"), START_TIMEOUT,
                   "the overview to close")

    def start_media_keys(self):
        """GNOME's media-keys daemon, which binds custom shortcuts through the shell."""
        process = self._spawn("gsd-media-keys", [MEDIA_KEYS])
        wait_until(lambda: self._check_alive(process, "gsd-media-keys")
                   or self.bus_name_owned("org.gnome.SettingsDaemon.MediaKeys"), START_TIMEOUT,
                   "gsd-media-keys")
        return process

    def _check_alive(self, process, what):
        if process.poll() is not None:
            raise HarnessError(f"{what} ended ({process.returncode}); see {self.root}\n"
                               f"{self._shell_text()[-3000:]}")
        return False

    def _shell_text(self):
        try:
            with open(self.shell_log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    # --- the shell ------------------------------------------------------------------------------

    def _eval(self, code):
        result = self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                           "--object-path", "/org/gnome/Shell", "--method",
                           "org.gnome.Shell.Eval", code], check=False)
        if result.returncode != 0:
            return False, result.stderr
        match = re.match(r"^\((true|false), '(.*)'\)$", result.stdout.strip(), re.S)
        if not match:
            return False, result.stdout
        return match.group(1) == "true", match.group(2).replace("\\'", "'").replace("\\\\", "\\")

    def eval(self, code):
        """Runs JavaScript in the shell; returns its result, decoded from JSON."""
        ok, text = self._eval(code)
        if not ok:
            raise HarnessError(f"the shell could not run {code!r}: {text}")
        return json.loads(text) if text else None

    def keys(self, *names):
        """Presses and releases a combination on the shell's virtual keyboard, as Clutter key
        names: keys("Alt_L", "space")."""
        self.eval(f"stowlyTest.keys({json.dumps(list(names))})")

    def type_text(self, text):
        for character in text:
            self.keys(character)

    def click(self, x, y):
        """Moves the shell's pointer to (x, y) and clicks there; the window under it has seen
        the pointer arrive before the button goes down."""
        # Arriving with a move inside the window, as a hand does: Qt 6.8 on XWayland takes a
        # press only where it has seen the pointer move over the window first.
        for step_x in (x - 3, x):
            self.eval(f"stowlyTest.move({float(step_x)}, {float(y)})")
            wait_until(lambda: self.eval("stowlyTest.pointer()") == [int(step_x), int(y)],
                       what="the pointer to arrive")
        self.eval("stowlyTest.button(true)")
        self.eval("stowlyTest.button(false)")

    def windows(self, pid=None):
        """Stowly's windows (process `pid`, the running Stowly by default), bottom to top."""
        pid = pid or (self.stowly.pid if self.stowly else None)
        return [w for w in self.all_windows() if w["pid"] == pid]

    def all_windows(self):
        return self.eval("stowlyTest.windows()")

    def window(self, title):
        for window in self.windows():
            if window["title"] == title and not window["hidden"]:
                return window
        return None

    def wait_for_window(self, title, timeout=WAIT_TIMEOUT, focused=False):
        def shown():
            self._check_stowly_alive(f"the window {title!r}")
            window = self.window(title)
            return window if window and (window["focus"] or not focused) else None

        try:
            return wait_until(shown, timeout, f"the shell to show {title!r}"
                              + (" with the focus" if focused else ""))
        except HarnessError as error:
            # What the shell had instead, bottom to top.
            raise HarnessError(f"{error}; the windows: {self.all_windows()}") from None

    def wait_for_no_window(self, title, timeout=WAIT_TIMEOUT):
        def gone():
            self._check_stowly_alive(f"the window {title!r} to go")
            return self.window(title) is None

        wait_until(gone, timeout, f"the shell to unmap {title!r}")

    def tab_list(self):
        return self.eval("stowlyTest.tabList()")

    def work_area(self):
        return self.eval("stowlyTest.workArea()")

    def grabbed(self, keycode, control=False, alt=False, shift=False, super_=False):
        """Whether another program (gsd-media-keys) has the shell grab this combination (an X
        key code: 65 is Space)."""
        mask = (4 if control else 0) | (8 if alt else 0) | (1 if shift else 0) \
            | (64 if super_ else 0)
        return self.eval("stowlyTest.main.shellDBusService._grabbedAccelerators.has("
                         f"global.display.get_keybinding_action({keycode}, {mask}))")

    def x_focus(self):
        """The name of the X window that has XWayland's input focus (the shell's own idea of
        the focus comes a moment before XWayland's)."""
        result = self.run(["xdotool", "getwindowfocus", "getwindowname"], check=False)
        return result.stdout.strip() if result.returncode == 0 else None

    def grabber(self, keycode, alt=False):
        """The bus name (unique) of the program that had the shell grab this combination, or
        None."""
        mask = 8 if alt else 0
        return self.eval("stowlyTest.main.shellDBusService._grabbedAccelerators.get("
                         f"global.display.get_keybinding_action({keycode}, {mask})) ?? null")

    def name_owner(self, name):
        """The unique bus name that owns a well-known one."""
        result = self.run(["dbus-send", "--session", "--print-reply=literal",
                           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.GetNameOwner", f"string:{name}"])
        return result.stdout.strip()

    def focus_app(self):
        return self.eval("stowlyTest.focusApp()")

    # --- GSettings ------------------------------------------------------------------------------

    def gsettings(self, *args):
        return self.run(["gsettings", *args]).stdout.strip()


main = harness.main
