#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the desktop portal's Settings interface, for the colour-scheme tests.

Run by Debian's Python (python3-dbus, python3-gi) on the session bus of a test: it owns
org.freedesktop.portal.Desktop, answers Read and ReadOne for org.freedesktop.appearance
color-scheme with the value given on the command line, and on each line "<value>" read from
stdin changes it and emits SettingChanged, as a desktop does when the user switches its scheme.
It prints "ready" once it owns the name.
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
GROUP = "org.freedesktop.appearance"
KEY = "color-scheme"


class Settings(dbus.service.Object):
    def __init__(self, bus, value):
        super().__init__(bus, PATH)
        self.value = value

    def _value(self, namespace, key):
        if namespace != GROUP or key != KEY:
            raise dbus.exceptions.DBusException(
                "Requested setting not found", name="org.freedesktop.portal.Error.NotFound")
        return dbus.UInt32(self.value, variant_level=1)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        return self._value(namespace, key)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # The old form: a variant inside the variant.
        return dbus.UInt32(self._value(namespace, key), variant_level=2)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    def change(self, value):
        self.value = value
        self.SettingChanged(GROUP, KEY, dbus.UInt32(value, variant_level=1))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    settings = Settings(bus, int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    _name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    print("ready", flush=True)

    def on_input(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        settings.change(int(line.strip()))
        print("changed", flush=True)
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    loop.run()


if __name__ == "__main__":
    main()
