#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A key daemon as xbindkeys or sxhkd are: grabs one key on the root window and, at each press,
runs a command (here `stowly toggle`). Used by shell_bench.py to time the path a desktop without
Stowly's own hot key takes. Prints "ready" once the grab is in place.

usage: shell_keydaemon.py <keysym> <program> [argument ...]
"""

import ctypes
import ctypes.util
import os
import signal
import sys

KEY_PRESS = 2
GRAB_MODE_ASYNC = 1
ANY_MODIFIER = 1 << 15


def main():
    keysym, command = sys.argv[1], sys.argv[2:]
    lib = ctypes.CDLL(ctypes.util.find_library("X11"))
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XStringToKeysym.restype = ctypes.c_ulong
    lib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    lib.XKeysymToKeycode.restype = ctypes.c_ubyte
    lib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                             ctypes.c_int, ctypes.c_int, ctypes.c_int]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]

    display = lib.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 1
    root = lib.XDefaultRootWindow(display)
    code = lib.XKeysymToKeycode(display, lib.XStringToKeysym(keysym.encode()))
    lib.XGrabKey(display, code, ANY_MODIFIER, root, 1, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC)
    lib.XSync(display, 0)
    # The commands are not waited for; the kernel reaps them.
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    print("ready", flush=True)
    event = (ctypes.c_long * 24)()
    while True:
        lib.XNextEvent(display, event)
        if ctypes.cast(event, ctypes.POINTER(ctypes.c_int))[0] == KEY_PRESS:
            os.posix_spawn(command[0], command, os.environ)


if __name__ == "__main__":
    sys.exit(main())
