#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Run inside the minimal root of test_package.py's `minimal_root` check, where the package is
# installed: starts the installed Stowly for real, under Xvfb with the session bus of the root's
# own dbus (whose service folder holds the package's service file). `stowly toggle` has the bus
# start Stowly, a Toggle over D-Bus hides the panel, `stowly` shows it again, and SIGTERM ends it
# with the spaces file saved. No window manager: the panel's X window is mapped or not.
set -eu

fail() {
    echo "root: FAIL $*" >&2
    for log in /tmp/bus.log /tmp/xvfb.log; do
        [ ! -s "$log" ] || { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

# Polls the command every 0.1 s, for up to 60 s.
wait_for() {
    what=$1
    shift
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 600 ] || fail "timed out waiting for $what"
        sleep 0.1
    done
}

panel_viewable() {
    for id in $(xwininfo -root -tree | awk '/ "Stowly": \(/ { print $1 }'); do
        xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

panel_hidden() {
    ! panel_viewable
}

export HOME=/root XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>/tmp/display 2>/tmp/xvfb.log &
wait_for "Xvfb" test -s /tmp/display
export DISPLAY=":$(cat /tmp/display)"
dbus-daemon --session --fork --print-address=3 3>/tmp/bus.address 2>/tmp/bus.log
DBUS_SESSION_BUS_ADDRESS=$(cat /tmp/bus.address)
export DBUS_SESSION_BUS_ADDRESS
echo "root: Xvfb on $DISPLAY, session bus at $DBUS_SESSION_BUS_ADDRESS"

stowly toggle || fail "stowly toggle with none running"
wait_for "the panel of the Stowly that the bus started" panel_viewable
pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:io.stowly.Stowly |
    awk '/uint32/ { print $2 }')
[ -n "$pid" ] || fail "nobody owns io.stowly.Stowly"
tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qx '/usr/bin/stowly --dbus-service ' ||
    fail "io.stowly.Stowly is not the bus-started /usr/bin/stowly"
echo "root: the bus started Stowly ($pid), its panel shown"

dbus-send --session --print-reply --dest=io.stowly.Stowly /io/stowly/Stowly \
    io.stowly.Stowly.Toggle >/dev/null || fail "Toggle over D-Bus"
wait_for "the panel hidden by a Toggle over D-Bus" panel_hidden
stowly || fail "stowly with Stowly running"
wait_for "the panel shown by stowly" panel_viewable
echo "root: a Toggle over D-Bus hid the panel, stowly showed it"

kill -TERM "$pid"
ended() {
    ! kill -0 "$pid" 2>/dev/null || grep -q '^State:.*Z' "/proc/$pid/status"
}
wait_for "Stowly to end" ended
test -s /root/.local/share/Stowly/stowly.json || fail "no spaces file after SIGTERM"
echo "root: Stowly ended on SIGTERM, spaces file saved"
