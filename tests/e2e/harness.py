# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The end-to-end harness: one private desktop per test.

A Session starts, as children of the calling process, a private X server (Xvfb, display number
chosen by the server), openbox with a configuration that binds no keys, a tray host (trayer) and a
private D-Bus session bus, in a temporary home. It starts Stowly there with its output in a log
file, drives it with xdotool, reads the clipboard with xclip, and tears everything down by PID.

Python standard library only. Every wait polls with a generous deadline (the suite runs several
sessions in parallel on small machines); nothing sleeps for a fixed time to let things happen.
"""

import ctypes
import ctypes.util
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

# Deadlines, in seconds. Generous on purpose: they only matter when something is broken.
START_TIMEOUT = 60.0
WAIT_TIMEOUT = 30.0
POLL_INTERVAL = 0.05

BUS_NAME = "io.stowly.Stowly"

OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
  </focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/>
      </mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press">
        <action name="Focus"/><action name="Raise"/>
      </mousebind>
    </context>
  </mouse>
</openbox_config>
"""

# A session bus with no activatable services of the host: nothing is started behind the test's
# back, and a call to a missing service (a file manager, say) fails at once.
DBUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={socket_dir}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{service_dir}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# Records every file or folder that Stowly asks the desktop to open (xdg-open consults
# mimeapps.list, which points every type the tests use at this handler).
OPEN_HANDLER = """#!/bin/sh
for arg in "$@"; do printf '%s\\n' "$arg" >> "{log}"; done
"""

OPEN_HANDLER_TYPES = [
    "inode/directory",
    "text/plain",
    "application/json",
    "application/octet-stream",
    "x-scheme-handler/http",
    "x-scheme-handler/https",
    "x-scheme-handler/mailto",
    "x-scheme-handler/file",
]


class HarnessError(AssertionError):
    pass


class Skip(Exception):
    """Raised by a test that this machine cannot run (a desktop release it lacks): CTest counts
    it as skipped, through the exit status SKIP_STATUS."""


SKIP_STATUS = 77


_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_harness():
    """Runs in each long-lived child before it execs: the kernel kills it when the harness dies
    without cleaning up (killed by CTest's timeout, say), so no desktop outlives its test."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def wait_until(predicate, timeout=WAIT_TIMEOUT, what="condition"):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL_INTERVAL)


def _read_line_from_fd(fd, timeout, what):
    """Reads one line written by a child to the pipe `fd`."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise HarnessError(f"timed out waiting for {what}")
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(fd, 256)
        if not chunk:
            raise HarnessError(f"{what}: the child closed its pipe without an answer")
        data += chunk
    return data.decode().strip()


class XImage(ctypes.Structure):
    """The head of Xlib's XImage, as far as reading pixels needs it."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Xlib:
    """The few Xlib calls the harness needs that no command-line tool offers (selection owners,
    the window tree, _NET_WM_PID), through ctypes."""

    _ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display_name):
        path = ctypes.util.find_library("X11")
        if not path:
            raise HarnessError("libX11 not found")
        self.lib = ctypes.CDLL(path)
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = ctypes.c_ulong
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XQueryTree.restype = ctypes.c_int
        lib.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
            ctypes.POINTER(ctypes.c_uint)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XGetWindowProperty.restype = ctypes.c_int
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [self._ERROR_HANDLER]
        # Windows come and go while the harness looks at them: an X error must not end the test
        # run (Xlib's default handler exits the process).
        self._handler = self._ERROR_HANDLER(lambda display, event: 0)
        lib.XSetErrorHandler(self._handler)
        self.display = lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise HarnessError(f"cannot open X display {display_name}")
        self.root = lib.XDefaultRootWindow(self.display)

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None

    def screenshot_png(self, path):
        """Writes the whole screen to `path` as a PNG (for looking at a failure)."""

        attributes = (ctypes.c_int * 64)()  # XWindowAttributes: x, y, width, height first
        self.lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                  ctypes.c_void_p]
        self.lib.XGetWindowAttributes(self.display, self.root, attributes)
        width, height = attributes[2], attributes[3]
        self.lib.XGetImage.restype = ctypes.POINTER(XImage)
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                       ctypes.c_ulong, ctypes.c_int]
        self.lib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        image = self.lib.XGetImage(self.display, self.root, 0, 0, width, height,
                                   0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            raise HarnessError("XGetImage failed")
        try:
            info = image.contents
            if info.bits_per_pixel != 32:
                raise HarnessError(f"unexpected {info.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(info.data, info.bytes_per_line * height)
        finally:
            self.lib.XDestroyImage(image)
        rows = bytearray()
        for y in range(height):
            line = raw[y * info.bytes_per_line: y * info.bytes_per_line + width * 4]
            rows.append(0)
            pixels = bytearray(width * 3)
            pixels[0::3] = line[2::4]
            pixels[1::3] = line[1::4]
            pixels[2::3] = line[0::4]
            rows += pixels

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
            f.write(chunk(b"IEND", b""))

    def request_close(self, window):
        """Asks the window manager to close `window`, as its close button does
        (_NET_CLOSE_WINDOW)."""

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]

        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = window
        event.message_type = self.atom("_NET_CLOSE_WINDOW")
        event.format = 32
        event.data[0] = 0  # CurrentTime
        event.data[1] = 2  # on the user's behalf
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_long, ctypes.c_void_p]
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        self.lib.XSendEvent(self.display, self.root, 0, mask, ctypes.byref(event))
        self.lib.XSync(self.display, 0)

    def grab_key(self, keysym, modifiers):
        """Holds a passive grab of the key with exactly these core modifiers (Mod1Mask is 8)
        on the root window, as a window manager that binds the combination does."""
        self._load_keys()
        code = self.lib.XKeysymToKeycode(self.display, self.lib.XStringToKeysym(keysym.encode()))
        self.lib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int]
        self.lib.XGrabKey(self.display, code, modifiers, self.root, 1, 1, 1)
        self.lib.XSync(self.display, 0)

    def _load_keys(self):
        if hasattr(self, "_xtest"):
            return
        path = ctypes.util.find_library("Xtst")
        if not path:
            raise HarnessError("libXtst not found")
        self._xtest = ctypes.CDLL(path)
        self._xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                  ctypes.c_ulong]
        self.lib.XStringToKeysym.restype = ctypes.c_ulong
        self.lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.lib.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]

    def press(self, *keysyms):
        """Presses the keys (keysym names, modifiers first) through XTEST as xdotool does, and
        releases them in reverse order. Returns the CLOCK_MONOTONIC time (time.monotonic())
        at which the press left for the server."""
        self._load_keys()
        codes = []
        for name in keysyms:
            code = self.lib.XKeysymToKeycode(self.display, self.lib.XStringToKeysym(name.encode()))
            if not code:
                raise HarnessError(f"no key code for {name}")
            codes.append(code)
        for code in codes:
            self._xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        sent = time.monotonic()
        self.lib.XFlush(self.display)
        for code in reversed(codes):
            self._xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.lib.XFlush(self.display)
        return sent

    def atom(self, name):
        return self.lib.XInternAtom(self.display, name.encode(), 0)

    def selection_owner(self, name):
        self.lib.XSync(self.display, 0)
        return self.lib.XGetSelectionOwner(self.display, self.atom(name))

    def children(self, window):
        root = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        kids = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(count)):
            return []
        result = [kids[i] for i in range(count.value)]
        if kids:
            self.lib.XFree(kids)
        return result

    def parent(self, window):
        root = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        kids = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.lib.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(kids), ctypes.byref(count)):
            return 0
        if kids:
            self.lib.XFree(kids)
        return parent.value

    def cardinal(self, window, name):
        """The first CARDINAL of a property, or None."""
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.lib.XGetWindowProperty(
            self.display, window, self.atom(name), 0, 1, 0, 0, ctypes.byref(actual_type),
            ctypes.byref(actual_format), ctypes.byref(items), ctypes.byref(after),
            ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if items.value < 1 or actual_format.value != 32:
                return None
            # Format-32 properties come back as C longs.
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        finally:
            self.lib.XFree(data)

    def all_windows(self):
        self.lib.XSync(self.display, 0)
        found = []
        pending = [self.root]
        while pending:
            window = pending.pop()
            for child in self.children(window):
                found.append(child)
                pending.append(child)
        return found

    def ancestors(self, window):
        chain = []
        while window and window != self.root:
            window = self.parent(window)
            if window:
                chain.append(window)
        return chain


class Session:
    """A private desktop with Stowly in it. Use as a context manager."""

    def __init__(self, stowly, tray=True, bus=True, name="e2e", accessibility=False,
                 screen="1280x800"):
        self.screen_size = screen
        self.stowly_binary = os.path.abspath(stowly)
        if not os.access(self.stowly_binary, os.X_OK):
            raise HarnessError(f"not an executable: {self.stowly_binary}")
        self.want_tray = tray
        self.name = name
        self.want_bus = bus
        # An accessibility bus (at-spi) on the private D-Bus, which Stowly joins (see atspi.py).
        self.want_accessibility = accessibility
        self.root = tempfile.mkdtemp(prefix=f"stowly-{name}-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.config_home = os.path.join(self.home, ".config")
        self.cache_home = os.path.join(self.home, ".cache")
        self.runtime_dir = os.path.join(self.root, "runtime")
        self.opened_log = os.path.join(self.root, "opened.log")
        for folder in (self.home, self.data_home, self.config_home, self.cache_home):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)
        self._children = []  # (name, Popen), in start order
        self._logs = []
        self.display = None
        self.bus_address = None
        self.x = None
        self.trayer = None
        self.stowly = None
        self.stowly_log = None
        self._launches = 0

    # --- lifecycle ------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type, exc, traceback):
        if exc_type is not None and self.x:
            # What the screen showed when the test failed, for a look afterwards.
            try:
                name = f"failed-{self.name}-{os.getpid()}"
                print(f"harness: screen at the failure: {self.screenshot(name)}", file=sys.stderr)
                if self.stowly_log:
                    print(f"harness: Stowly's log:\n{self.log()}", file=sys.stderr)
            except Exception as error:  # the failure itself matters more
                print(f"harness: no screenshot: {error}", file=sys.stderr)
        self.close()
        return False

    def start(self):
        self._install_open_handler()
        self._start_xvfb()
        self.x = Xlib(self.display)
        if self.want_bus:
            self._start_bus()
        if self.want_accessibility:
            import atspi

            atspi.start(self)
        self._start_openbox()
        if self.want_tray:
            self._start_trayer()

    def close(self):
        """Ends every child, newest first, and removes the temporary tree."""
        if self.x:
            self.x.close()
            self.x = None
        for name, process in reversed(self._children):
            _end_process(process)
        self._children.clear()
        for handle in self._logs:
            handle.close()
        self._logs.clear()
        if os.environ.get("STOWLY_E2E_KEEP"):
            print(f"harness: kept {self.root}", file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def _spawn(self, name, argv, env=None, pass_fds=(), log_name=None):
        log_path = os.path.join(self.root, log_name or f"{name}.log")
        handle = open(log_path, "ab")
        self._logs.append(handle)
        process = subprocess.Popen(argv, env=env or self.env(), stdin=subprocess.DEVNULL,
                                   stdout=handle, stderr=subprocess.STDOUT, pass_fds=pass_fds,
                                   preexec_fn=_die_with_harness)
        self._children.append((name, process))
        return process

    def env(self, **extra):
        """The environment every program in the session gets: Stowly, helpers, tools."""
        env = {
            key: value
            for key, value in os.environ.items()
            if key not in ("WAYLAND_DISPLAY", "SESSION_MANAGER", "DESKTOP_SESSION",
                           "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "GTK_MODULES",
                           "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XAUTHORITY",
                           "DBUS_SESSION_BUS_ADDRESS", "XDG_SEAT", "XDG_VTNR", "XDG_SESSION_ID")
        }
        env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_SESSION_TYPE": "x11",
            "QT_QPA_PLATFORM": "xcb",
            "QT_FORCE_STDERR_LOGGING": "1",
            "NO_AT_BRIDGE": "1",
            "LC_ALL": "C.UTF-8",
            # Never auto-launch a bus: without the private one there is none.
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address or "disabled:",
        })
        if self.display:
            env["DISPLAY"] = self.display
        if self.want_accessibility:
            import atspi

            env.update(atspi.ENVIRONMENT)
        env.update(extra)
        return env

    def _install_open_handler(self):
        script = os.path.join(self.root, "open-handler")
        with open(script, "w") as f:
            f.write(OPEN_HANDLER.format(log=self.opened_log))
        os.chmod(script, 0o755)
        apps = os.path.join(self.data_home, "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "stowly-test-open.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test Opener\n"
                    f"Exec={script} %U\nMimeType={';'.join(OPEN_HANDLER_TYPES)};\n"
                    "NoDisplay=true\n")
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for mime in OPEN_HANDLER_TYPES:
                f.write(f"{mime}=stowly-test-open.desktop\n")

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("Xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 f"{self.screen_size}x24", "-nolisten", "tcp", "-noreset"],
                        env=self.env(), pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            number = _read_line_from_fd(read_fd, START_TIMEOUT, "Xvfb's display number")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        self.display = f":{number}"

    def _start_bus(self):
        socket_dir = os.path.join(self.root, "bus")
        service_dir = os.path.join(self.root, "bus-services")
        os.makedirs(socket_dir, mode=0o700)
        os.makedirs(service_dir)
        config = os.path.join(self.root, "bus.conf")
        with open(config, "w") as f:
            f.write(DBUS_CONFIG.format(socket_dir=socket_dir, service_dir=service_dir))
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("dbus-daemon", ["dbus-daemon", f"--config-file={config}", "--nofork",
                                        "--nopidfile", f"--print-address={write_fd}"],
                        pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            self.bus_address = _read_line_from_fd(read_fd, START_TIMEOUT, "the bus address")
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _start_openbox(self):
        rc = os.path.join(self.root, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        self._spawn("openbox", ["openbox", "--sm-disable", "--config-file", rc])
        wait_until(lambda: self._root_property_set("_NET_SUPPORTING_WM_CHECK"), START_TIMEOUT,
                   "the window manager")

    def _start_trayer(self):
        self.trayer = self._spawn("trayer", [
            "trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
            "--height", "32", "--SetDockType", "true", "--SetPartialStrut", "true",
            "--transparent", "false", "--expand", "true"])
        wait_until(lambda: self.x.selection_owner("_NET_SYSTEM_TRAY_S0"), START_TIMEOUT,
                   "the tray host to own _NET_SYSTEM_TRAY_S0")

    def _root_property_set(self, name):
        result = self.run(["xprop", "-root", name], check=False)
        return result.returncode == 0 and "window id #" in result.stdout

    # --- tools ----------------------------------------------------------------------------------

    def run(self, argv, timeout=WAIT_TIMEOUT, check=True, env=None, input=None):
        """Runs a tool inside the session and returns its completed process (text output)."""
        result = subprocess.run(argv, env=env or self.env(), capture_output=True, text=True,
                                timeout=timeout, input=input,
                                stdin=None if input is not None else subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({result.returncode}): "
                               f"{result.stderr.strip()}")
        return result

    def xdotool(self, *args, timeout=WAIT_TIMEOUT, check=True):
        # `timeout` bounds every call, --sync ones above all: they wait forever otherwise.
        return self.run(["timeout", "-k", "5", str(int(timeout)), "xdotool", *args],
                        timeout=timeout + 10, check=check)

    def key(self, *keys, window=None):
        """Presses and releases each key (xdotool names: "ctrl+q", "Down", "Return")."""
        args = ["key", "--clearmodifiers"]
        if window:
            args += ["--window", str(window)]
        self.xdotool(*args, *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", "--", text)

    def find_windows(self, name, visible=True):
        """Window ids whose title matches the regular expression `name`."""
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        # Ids found are found; "none" counts only as a clean 1 with no output at all. xdotool
        # walks the window tree and dies of BadWindow when a window goes away under it (a
        # closing menu), and `timeout` ends a starved one with 124; taking such an answer for
        # "no window" would let a test act while the window is still there.
        for _ in range(100):
            result = self.xdotool(*args, "--name", name, check=False)
            if result.returncode == 0 and result.stdout.split():
                return [int(w) for w in result.stdout.split()]
            if result.returncode == 1 and not result.stdout.strip() and not result.stderr.strip():
                return []
        raise HarnessError(f"xdotool search keeps failing ({result.returncode}): "
                           f"{result.stderr.strip()}")

    def wait_for_window(self, name, timeout=WAIT_TIMEOUT, visible=True):
        """Waits until a (by default visible) window's title matches `name`; returns its id."""
        ids = wait_until(lambda: self.find_windows(name, visible), timeout,
                         f"a window named /{name}/")
        return ids[0]

    def wait_for_no_window(self, name, timeout=WAIT_TIMEOUT):
        wait_until(lambda: not self.find_windows(name), timeout, f"window /{name}/ to go away")

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", str(window)).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click_window(self, window, button=1):
        """Moves the real pointer to the window's centre and clicks there."""
        x, y, width, height = self.window_geometry(window)
        self.xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        self.xdotool("click", str(button))

    def screenshot(self, name):
        """Saves the screen as tests/e2e/screenshots/<name>.png; returns the path."""
        folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screenshots")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{name}.png")
        self.x.screenshot_png(path)
        return path

    def active_window(self):
        result = self.xdotool("getactivewindow", check=False)
        return int(result.stdout.strip()) if result.returncode == 0 and result.stdout.strip() else 0

    def clipboard(self, target="UTF8_STRING"):
        result = self.run(["xclip", "-o", "-selection", "clipboard", "-t", target], check=False)
        return result.stdout if result.returncode == 0 else None

    def clipboard_targets(self):
        return (self.clipboard("TARGETS") or "").split()

    def set_clipboard(self, text):
        """Puts `text` on the clipboard, held by an xclip that stays a child of the session."""
        owner = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                 env=self.env(), stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=_die_with_harness)
        self._children.append(("xclip", owner))
        owner.stdin.write(text.encode())
        owner.stdin.close()
        wait_until(lambda: self.clipboard() == text, WAIT_TIMEOUT, "the clipboard to hold the text")

    def bus_name_owned(self, name=BUS_NAME):
        if not self.bus_address:
            return False
        result = self.run(["dbus-send", "--session", "--print-reply",
                           "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.NameHasOwner", f"string:{name}"], check=False)
        return result.returncode == 0 and "boolean true" in result.stdout

    def opened(self):
        """What Stowly asked the desktop to open, one entry per request, in order; local files
        as paths, whether they came as paths or as file: URLs."""
        try:
            with open(self.opened_log) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [urllib.parse.unquote(line[len("file://"):]) if line.startswith("file://")
                else line for line in lines]

    # --- Stowly ---------------------------------------------------------------------------------

    @property
    def spaces_path(self):
        return os.path.join(self.data_home, "Stowly", "stowly.json")

    @property
    def settings_path(self):
        return os.path.join(self.config_home, "Stowly", "Stowly.conf")

    def read_spaces(self):
        """The spaces file as JSON, or None when it does not exist."""
        try:
            with open(self.spaces_path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return None

    def write_spaces(self, names, active=0):
        """Writes a spaces file with Spaces of these names (nothing else in them)."""
        os.makedirs(os.path.dirname(self.spaces_path), exist_ok=True)
        snapshot = {"activeIndex": active, "spaces": [{"name": name} for name in names]}
        with open(self.spaces_path, "w", encoding="utf-8") as f:
            json.dump(snapshot, f)

    def mark_launched(self):
        """Records that Stowly ran here before, so the next start shows no panel by itself."""
        os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
        with open(self.settings_path, "a", encoding="utf-8") as f:
            f.write("[General]\nhasLaunched=true\n")

    def has_launched(self):
        try:
            with open(self.settings_path, encoding="utf-8") as f:
                return re.search(r"^hasLaunched=true$", f.read(), re.M) is not None
        except FileNotFoundError:
            return False

    def launch(self, *args, env=None):
        """Starts Stowly in the session with its output going to a log file; returns the process.
        A session holds one running Stowly at a time (as a desktop does). Without arguments it
        starts as the login does (`--autostart`): quietly, the panel shown on the very first
        launch only."""
        return self.launch_command([self.stowly_binary, *(args or ("--autostart",))], env=env)

    def launch_command(self, argv, env=None):
        """Starts Stowly by a whole command line (a desktop entry's Exec), as launch() does."""
        self._launches += 1
        log_name = f"stowly-{self._launches}.log"
        self.stowly_log = os.path.join(self.root, log_name)
        self.stowly = self._spawn("stowly", list(argv), env=env, log_name=log_name)
        return self.stowly

    def run_stowly(self, *args, timeout=WAIT_TIMEOUT, env=None):
        """Runs a short-lived Stowly command (a second instance, `stowly toggle`) to its end."""
        return self.run([self.stowly_binary, *args], timeout=timeout, check=False, env=env)

    def log(self):
        if not self.stowly_log:
            return ""
        with open(self.stowly_log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_log(self, pattern, timeout=WAIT_TIMEOUT):
        """Waits until Stowly's log has a line matching the regular expression; returns it."""
        regex = re.compile(pattern)

        def find():
            for line in self.log().splitlines():
                if regex.search(line):
                    return line
            self._check_stowly_alive(f"log line /{pattern}/")
            return None

        return wait_until(find, timeout, f"log line /{pattern}/\n--- log ---\n{self.log()}")

    def _check_stowly_alive(self, what):
        if self.stowly and self.stowly.poll() is not None:
            raise HarnessError(f"Stowly ended ({self.stowly.returncode}) while waiting for "
                               f"{what}\n--- log ---\n{self.log()}")

    def wait_until_running(self, timeout=START_TIMEOUT):
        """Waits until Stowly is up: it owns its bus name (with a bus) and has finished starting,
        its hot key registered: the tray icon sits in the tray (with a tray host), or it has
        said that there is no tray (without one). Both come after the hot key; the bus name
        comes before it, so it alone would let a test press the key too early."""
        if self.want_bus:
            wait_until(lambda: self._check_stowly_alive("the bus name") or self.bus_name_owned(),
                       timeout, f"{BUS_NAME} on the bus")
        if self.want_tray:
            self.wait_for_tray_icon(timeout)
        else:
            self.wait_for_log(r"^Stowly: no system tray found", timeout)

    def tray_icons(self, pid=None):
        """Windows of process `pid` (Stowly by default) embedded in the tray host."""
        pid = pid or (self.stowly.pid if self.stowly else None)
        tray_owner = self.x.selection_owner("_NET_SYSTEM_TRAY_S0")
        if not pid or not tray_owner:
            return []
        tray_windows = self._tray_host_windows(tray_owner)
        icons = []
        for window in self.x.all_windows():
            if self.x.cardinal(window, "_NET_WM_PID") != pid:
                continue
            if tray_windows.intersection(self.x.ancestors(window)):
                icons.append(window)
        return icons

    def _tray_host_windows(self, tray_owner):
        """The tray host's windows: the selection owner and its process's top-level windows (the
        owner may be a hidden window apart from the one icons are embedded in)."""
        windows = {tray_owner}
        if self.trayer:
            for window in self.x.all_windows():
                if self.x.cardinal(window, "_NET_WM_PID") == self.trayer.pid:
                    windows.add(window)
        return windows

    def wait_for_tray_icon(self, timeout=START_TIMEOUT):
        def find():
            self._check_stowly_alive("the tray icon")
            icons = self.tray_icons()
            return icons[0] if icons else None

        return wait_until(find, timeout, "Stowly's icon in the tray")

    def signal_stowly(self, signum):
        self.stowly.send_signal(signum)

    def wait_for_exit(self, timeout=WAIT_TIMEOUT):
        """Waits for the running Stowly to end; returns its exit status."""
        try:
            return self.stowly.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"Stowly did not end within {timeout:.0f} s\n--- log ---\n"
                               f"{self.log()}") from None


def _end_process(process, grace=10.0):
    """Ends one child by PID and reaps it."""
    if process.poll() is not None:
        return
    try:
        process.terminate()
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    except ProcessLookupError:
        process.wait()


def main_for(test_functions):
    """As main(), over an explicit list of test functions."""
    return main({test.__name__: test for test in test_functions})


def main(namespace):
    """Runs the test functions of a test script (its globals named test_*, in file order) and
    reports one line per test; the exit status is non-zero when any failed. A script is started
    as `script.py <path to stowly> [test_name ...]`; CTest runs one test per process."""
    if len(sys.argv) < 2:
        print(f"usage: {sys.argv[0]} <stowly binary> [test ...]", file=sys.stderr)
        return 2
    stowly = sys.argv[1]
    wanted = sys.argv[2:]
    tests = [value for name, value in namespace.items()
             if name.startswith("test_") and callable(value)]
    unknown = set(wanted) - {test.__name__ for test in tests}
    if unknown:
        print(f"no such test: {', '.join(sorted(unknown))}", file=sys.stderr)
        return 2
    # A terminated run unwinds like a failed test: every Session's `with` ends its children.
    def unwind(signum, frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, unwind)
    signal.signal(signal.SIGHUP, unwind)
    failures = 0
    skipped = 0
    for test in tests:
        if wanted and test.__name__ not in wanted:
            continue
        started = time.monotonic()
        try:
            test(stowly)
        except Skip as reason:
            skipped += 1
            print(f"SKIP {test.__name__}: {reason}", flush=True)
        except Exception as error:  # report every failure, keep going
            failures += 1
            print(f"FAIL {test.__name__}: {type(error).__name__}: {error}", flush=True)
        else:
            print(f"PASS {test.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
    if failures:
        return 1
    return SKIP_STATUS if skipped else 0
