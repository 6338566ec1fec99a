#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The panel on a compositing desktop that blurs nothing (xcompmgr, as on GNOME or with picom):
its fades really animate the window's opacity, and over a light page it is dark enough to read."""

import ctypes
import ctypes.util
import json
import os
import subprocess
import sys
import time

import harness
import test_panel

PANEL = "^Stowly$"
OPAQUE = 0xFFFFFFFF

# A page of black text on white filling the screen behind the panel: the hardest background for
# a dark translucent panel.
PAGE_TEXT = "\n".join(
    "Quarterly planning notes: budget review, travel, hiring, the roadmap and its risks. " * 2
    for _ in range(48))


def start_compositor(session):
    session._spawn("xcompmgr", ["xcompmgr"])
    harness.wait_until(lambda: session.x.selection_owner("_NET_WM_CM_S0"),
                       harness.START_TIMEOUT, "xcompmgr to own _NET_WM_CM_S0")


def open_light_page(session):
    session._spawn("xmessage", ["xmessage", "-geometry", "1280x800+0+0", "-bg", "white",
                                "-fg", "black", "-title", "Light page", PAGE_TEXT])
    return session.wait_for_window("^Light page$")


def write_spaces(session):
    folder = os.path.join(session.home, "Documents")
    os.makedirs(folder, exist_ok=True)
    resources = []
    for name in ("Report notes.txt", "Budget.json", "Packing list.txt"):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("text\n")
        resources.append({"kind": "file", "name": name, "value": path})
    resources.append({"kind": "link", "name": "GitHub", "value": "https://github.com/"})
    snapshot = {"activeIndex": 0, "spaces": [
        {"name": "Work", "color": "yellow", "appearanceOpacity": 1.0, "resources": resources},
        {"name": "Trip", "color": "blue", "resources": []},
    ]}
    os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
    with open(session.spaces_path, "w", encoding="utf-8") as f:
        json.dump(snapshot, f)


def start_stowly(session):
    write_spaces(session)
    session.mark_launched()
    session.launch()
    session.wait_until_running()


def press_async(session, key):
    """Presses the key without waiting, so the caller can watch what follows at once."""
    return subprocess.Popen(["xdotool", "key", "--clearmodifiers", key], env=session.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def watch_opacity(session, window, until, timeout=harness.WAIT_TIMEOUT):
    """Reads the window's _NET_WM_WINDOW_OPACITY as fast as the server answers until `until()`
    holds; returns the readings as fractions (None when the property is absent: opaque)."""
    readings = []
    deadline = time.monotonic() + timeout
    while not until():
        if time.monotonic() > deadline:
            raise harness.HarnessError(f"timed out watching the opacity: {readings[-20:]}")
        value = opacity(session, window)
        readings.append(None if value is None else value / OPAQUE)
    return readings


def opacity(session, window):
    """The window's _NET_WM_WINDOW_OPACITY as read (Xlib widens it sign-extended), or None."""
    value = session.x.cardinal(window, "_NET_WM_WINDOW_OPACITY")
    return None if value is None else value & OPAQUE


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def mapped(session, window):
    """Whether the window is on the screen (IsViewable), asked straight of the server: fast
    enough to watch a fade of a few frames."""
    lib = session.x.lib
    lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    attributes = XWindowAttributes()
    if not lib.XGetWindowAttributes(session.x.display, window, ctypes.byref(attributes)):
        return False
    return attributes.map_state == 2


def steps_between(readings):
    """The distinct values strictly between transparent and opaque, in the order seen."""
    steps = []
    for value in readings:
        if value is not None and 0 < value < 1 and (not steps or steps[-1] != value):
            steps.append(value)
    return steps


def test_fades_animate_the_window_opacity(stowly):
    with harness.Session(stowly, name="fades") as session:
        start_compositor(session)
        start_stowly(session)
        # A first show and hide creates the panel's window, so it can be watched from the start.
        session.key("alt+space")
        panel = session.wait_for_window(PANEL)
        harness.wait_until(lambda: session.active_window() == panel, what="the panel's focus")
        session.key("alt+space")
        session.wait_for_no_window(PANEL)

        for round_ in (1, 2):
            # Fade-in: the window is mapped transparent and its opacity climbs in steps to opaque.
            presser = press_async(session, "alt+space")
            readings = watch_opacity(
                session, panel,
                lambda: mapped(session, panel)
                and opacity(session, panel) in (None, OPAQUE))
            presser.wait()
            rising = steps_between(readings)
            assert len(rising) >= 2, f"round {round_}: no fade-in steps reached the server: " \
                f"{readings[:40]}"
            assert rising == sorted(rising), f"round {round_}: fade-in not rising: {rising}"
            harness.wait_until(lambda: session.active_window() == panel,
                               what="the panel's focus")

            # Fade-out: from opaque down in steps while still on the screen, then withdrawn.
            presser = press_async(session, "alt+space")
            readings = watch_opacity(session, panel, lambda: not mapped(session, panel))
            presser.wait()
            falling = steps_between(readings)
            assert len(falling) >= 2, f"round {round_}: no fade-out steps reached the server: " \
                f"{readings[:40]}"
            assert falling == sorted(falling, reverse=True), \
                f"round {round_}: fade-out not falling: {falling}"
            # Withdrawn, the window is opaque again for the next show.
            harness.wait_until(
                lambda: opacity(session, panel) in (None, OPAQUE),
                what="the opacity to be reset after hiding")


def test_light_page_pictures(stowly):
    """Saves tests/e2e/screenshots/compositor-light-page.png (window opacity at its default, 1)
    and compositor-light-page-045.png (at its lowest, 0.45): the panel over a page of black text
    on white under xcompmgr, the case where nothing blurs behind it."""
    for opacity, name in ((None, "compositor-light-page"), (0.45, "compositor-light-page-045")):
        with harness.Session(stowly, name="light-page") as session:
            start_compositor(session)
            open_light_page(session)
            if opacity is not None:
                os.makedirs(os.path.dirname(session.settings_path), exist_ok=True)
                with open(session.settings_path, "w", encoding="utf-8") as f:
                    f.write(f'[General]\nprefs="{{\\"windowOpacity\\":{opacity}}}"\n')
            start_stowly(session)
            session.key("alt+space")
            panel = session.wait_for_window(PANEL)
            harness.wait_until(lambda: session.active_window() == panel,
                               what="the panel's focus")
            session.xdotool("mousemove", "--sync", "5", "5")
            # The fade and the first frames are over well within this.
            time.sleep(1.0)
            path = session.screenshot(name)
            assert os.path.getsize(path) > 0


def test_shadow_follows_the_rounded_outline(stowly):
    """The panel casts its own shadow under xcompmgr (which draws none): around its straight
    edges and around its rounded corners alike, with no notch where a rectangular shadow would
    stop. Saves compositor-panel-shadow.png."""
    with harness.Session(stowly, name="shadow") as session:
        start_compositor(session)
        # A blank white page behind the panel: any darkening around it is the shadow.
        session._spawn("xmessage", ["xmessage", "-geometry", "1280x800+0+0", "-bg", "white",
                                    "-fg", "white", "-title", "Blank page", " "])
        session.wait_for_window("^Blank page$")
        start_stowly(session)
        session.key("alt+space")
        panel = session.wait_for_window(PANEL)
        harness.wait_until(lambda: session.active_window() == panel, what="the panel's focus")
        harness.wait_until(lambda: opacity(session, panel) in (None, OPAQUE),
                           what="the fade-in to end")
        session.xdotool("mousemove", "--sync", "5", "5")
        wx, wy, ww, wh = session.window_geometry(panel)
        extents = session.run(["xprop", "-id", str(panel), "_GTK_FRAME_EXTENTS"]).stdout
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        assert (ww - left - right, wh - top - bottom) == (380, 340), (ww, wh, extents)
        px, py = wx + left, wy + top
        # The first frames are drawn well within this.
        time.sleep(1.0)
        path = session.screenshot("compositor-panel-shadow")
        bpp, rows = test_panel.png_rows(path, py + 340 + 60)

        def darkness(x, y):
            """How much darker than white the screen is there (0 … 255)."""
            return 255 - min(rows[y][x * bpp:x * bpp + 3])

        assert darkness(px - 60, py + 170) < 4, "the page is not white"
        below = darkness(px + 190, py + 340 + 4)
        assert below > 20, f"no shadow below the panel ({below})"
        assert darkness(px - 3, py + 170) > 5, "no shadow beside the panel"
        # Just outside each lower rounded corner, inside the panel's rectangle: shadow, not a
        # notch of white; and it fades out beyond the corner.
        for cx, dx in ((px + 1, -1), (px + 378, 1)):
            corner = darkness(cx, py + 338)
            assert corner > 8, f"a notch at the corner ({corner})"
            assert darkness(cx + dx * 30, py + 338 + 30) < corner
        # Only the panel takes the pointer: the window's input shape is the rounded panel, not
        # its shadow. (A window manager that frames the window passes it on, or not: openbox
        # keeps its frame whole.)
        xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
        class XRectangle(ctypes.Structure):
            _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                        ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]
        xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
        count, ordering = ctypes.c_int(), ctypes.c_int()
        xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                             ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        rects = xext.XShapeGetRectangles(session.x.display, panel, 2, ctypes.byref(count),
                                         ctypes.byref(ordering))
        session.x.lib.XSync(session.x.display, 0)
        boxes = [(rects[i].x, rects[i].y) for i in range(count.value)]
        assert boxes, "no input shape"
        assert min(y for _, y in boxes) == top, boxes[:4]
        assert max(y for _, y in boxes) == top + 339, boxes[-4:]


if __name__ == "__main__":
    sys.exit(harness.main_for([
        test_fades_animate_the_window_opacity,
        test_light_page_pictures,
        test_shadow_follows_the_rounded_outline,
    ]))
