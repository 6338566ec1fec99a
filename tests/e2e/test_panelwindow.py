#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The panel as a window of the desktop: it takes the keyboard from the window in front and hands
it back when it goes, keeps off the task bar and pager on every desktop above other windows, is
placed on first show and keeps where the user moved it, and is cut to its rounded shape when no
compositor blends it (and left whole, its background blurred, when one does)."""

import ctypes
import ctypes.util
import math
import sys

import harness

PANEL = "^Stowly$"
OTHER = "^Other window$"


def start_with_other_window(session):
    """Stowly running behind another application's window, which has the focus."""
    session.mark_launched()
    session._spawn("xmessage", ["xmessage", "-title", "Other window", "some other application"])
    other = session.wait_for_window(OTHER)
    harness.wait_until(lambda: session.active_window() == other, what="the other window's focus")
    session.launch()
    session.wait_until_running()
    assert session.active_window() == other, "starting Stowly took the focus"
    return other


def input_focus(session):
    result = session.xdotool("getwindowfocus", check=False)
    return int(result.stdout.strip()) if result.returncode == 0 else 0


def show_panel(session):
    session.key("alt+space")
    panel = session.wait_for_window(PANEL)
    harness.wait_until(lambda: session.active_window() == panel and input_focus(session) == panel,
                       what="the panel to take the keyboard")
    return panel


def xprop(session, window, name):
    return session.run(["xprop", "-id", str(window), name]).stdout.strip()


def workarea(session):
    values = session.run(["xprop", "-root", "_NET_WORKAREA"]).stdout.split("=", 1)[1]
    return [int(v) for v in values.replace(",", " ").split()][:4]


def shape_rectangles(session, window):
    """The window's bounding shape as (x, y, width, height) rectangles (XShape)."""
    class XRectangle(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]

    xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
    xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
    count, ordering = ctypes.c_int(), ctypes.c_int()
    session.x.lib.XSync(session.x.display, 0)
    rects = xext.XShapeGetRectangles(session.x.display, window, 0, ctypes.byref(count),
                                     ctypes.byref(ordering))
    result = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height)
              for i in range(count.value)]
    if rects:
        session.x.lib.XFree(rects)
    return result


def pretend_compositor(session):
    """Takes the selection a compositing manager owns for screen 0."""
    lib = session.x.lib
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    lib.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_ulong]
    window = lib.XCreateSimpleWindow(session.x.display, session.x.root, 0, 0, 1, 1, 0, 0, 0)
    lib.XSetSelectionOwner(session.x.display, session.x.atom("_NET_WM_CM_S0"), window, 0)
    assert session.x.selection_owner("_NET_WM_CM_S0") == window


def covered(rectangles, x, y):
    return any(rx <= x < rx + w and ry <= y < ry + h for rx, ry, w, h in rectangles)


class ActivationWatch:
    """Sees the _NET_ACTIVE_WINDOW requests clients send to the window manager (they go to the
    root window with SubstructureNotify in their mask)."""

    class XClientMessageEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]

    def __init__(self, session):
        self.x = harness.Xlib(session.display)
        lib = self.x.lib
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        lib.XSelectInput(self.x.display, self.x.root, 1 << 19)  # SubstructureNotifyMask
        lib.XSync(self.x.display, 0)
        self.active_atom = self.x.atom("_NET_ACTIVE_WINDOW")
        self.requests = []  # (window, source, time)

    def poll(self):
        lib = self.x.lib
        event = self.XEvent()
        while lib.XPending(self.x.display):
            lib.XNextEvent(self.x.display, ctypes.byref(event))
            if event.type != 33:  # ClientMessage
                continue
            message = ctypes.cast(ctypes.byref(event),
                                  ctypes.POINTER(self.XClientMessageEvent)).contents
            if message.message_type == self.active_atom:
                self.requests.append((message.window, message.l[0], message.l[1] & 0xFFFFFFFF))
        return self.requests

    def close(self):
        self.x.close()


# Ways the user puts the panel away: each must give the keyboard back to the window it came from.
HIDE_CASES = [
    ("the hot key", "alt+space"),
    ("Escape with nothing open", "Escape"),
]


def test_keyboard_goes_to_the_panel_and_back(stowly):
    with harness.Session(stowly, name="focus") as session:
        other = start_with_other_window(session)
        watch = ActivationWatch(session)
        try:
            for name, key in HIDE_CASES:
                show_panel(session)
                watch.poll()
                watch.requests.clear()
                session.key(key)
                session.wait_for_no_window(PANEL)
                # Stowly asks for the other window itself, as the user's own request with the time
                # of their last key, rather than leaving it to the window manager's choice.
                handed_back = harness.wait_until(
                    lambda: [r for r in watch.poll() if r[0] == other],
                    what=f"a request to activate the other window after {name}")
                _, source, stamp = handed_back[0]
                assert source == 2 and stamp != 0, f"{name}: source {source}, time {stamp}"
                harness.wait_until(lambda: session.active_window() == other,
                                   what=f"the focus back on the other window after {name}")
                assert input_focus(session) == other, f"{name}: input focus {input_focus(session)}"
        finally:
            watch.close()


def test_window_hints_placement_and_shape(stowly):
    with harness.Session(stowly, name="panelwindow") as session:
        start_with_other_window(session)
        for showing in ("first show", "after hiding"):
            panel = show_panel(session)
            state = xprop(session, panel, "_NET_WM_STATE")
            for hint in ("_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                         "_NET_WM_STATE_ABOVE"):
                assert hint in state, f"{showing}: {hint} missing from {state}"
            assert xprop(session, panel, "_NET_WM_DESKTOP").endswith("= 4294967295"), showing
            session.key("alt+space")
            session.wait_for_no_window(PANEL)

        # Placed on the usable area of the screen: centred across, its centre at 56 % of the
        # height from the bottom.
        wx, wy, ww, wh = workarea(session)
        x = math.floor(wx + ww / 2 - 190 + 0.5)
        y = wy + wh - math.floor(0.56 * wh - 170 + 0.5) - 340
        panel = show_panel(session)
        assert session.window_geometry(panel) == (x, y, 380, 340), session.window_geometry(panel)

        # No compositor runs here: the window itself is cut to its rounded corners.
        rects = shape_rectangles(session, panel)
        for corner in ((0, 0), (379, 0), (0, 339), (379, 339), (2, 3)):
            assert not covered(rects, *corner), f"corner {corner} is part of the window"
        for inside in ((190, 170), (30, 0), (0, 30), (379, 170), (190, 339)):
            assert covered(rects, *inside), f"{inside} is cut away"
        assert "not found" in xprop(session, panel, "_KDE_NET_WM_BLUR_BEHIND_REGION")

        # With a compositor the panel's own translucent corners show: the window is not cut.
        pretend_compositor(session)
        session.key("alt+space")
        session.wait_for_no_window(PANEL)
        panel = show_panel(session)
        rects = shape_rectangles(session, panel)
        for point in ((0, 0), (379, 339), (190, 170)):
            assert covered(rects, *point), f"{point} is cut away with a compositor"
        # What lies behind is blurred (where KWin runs) within the rounded outline only.
        blur = xprop(session, panel, "_KDE_NET_WM_BLUR_BEHIND_REGION")
        values = [int(v) for v in blur.split("=", 1)[1].replace(",", " ").split()]
        blurred = [tuple(values[i:i + 4]) for i in range(0, len(values), 4)]
        assert covered(blurred, 190, 170) and not covered(blurred, 0, 0), blur

        # Moved by the user, it comes back where it was left.
        session.xdotool("windowmove", "--sync", str(panel), "100", "150")
        harness.wait_until(lambda: session.window_geometry(panel)[:2] == (100, 150),
                           what="the panel to move")
        session.key("alt+space")
        session.wait_for_no_window(PANEL)
        panel = show_panel(session)
        assert session.window_geometry(panel)[:2] == (100, 150), session.window_geometry(panel)


class XRRMonitorInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_ulong), ("primary", ctypes.c_int), ("automatic", ctypes.c_int),
                ("noutput", ctypes.c_int), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int), ("mwidth", ctypes.c_int),
                ("mheight", ctypes.c_int), ("outputs", ctypes.c_void_p)]


def split_into_two_monitors(session):
    """Makes the 1280 × 800 screen two monitors side by side, as RandR reports them."""
    xrandr = ctypes.CDLL(ctypes.util.find_library("Xrandr"))
    xrandr.XRRSetMonitor.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(XRRMonitorInfo)]
    for name, x, primary in (("LEFT", 0, 1), ("RIGHT", 640, 0)):
        info = XRRMonitorInfo(session.x.atom(name), primary, 0, 0, x, 0, 640, 800, 169, 211, None)
        xrandr.XRRSetMonitor(session.x.display, session.x.root, ctypes.byref(info))
    session.x.lib.XSync(session.x.display, 0)


def test_first_show_on_the_pointers_monitor(stowly):
    # No tray (and so no panel strut): each monitor is usable whole.
    with harness.Session(stowly, tray=False, name="monitors") as session:
        split_into_two_monitors(session)
        session.mark_launched()
        session.launch()
        session.wait_until_running()
        session.xdotool("mousemove", "--sync", "900", "400")
        panel = show_panel(session)
        # Centred across the right monitor (640 + 320 - 190), 56 % up its height.
        assert session.window_geometry(panel) == (770, 182, 380, 340), \
            session.window_geometry(panel)
        # Placed once: the next show stays there, wherever the pointer is.
        session.key("alt+space")
        session.wait_for_no_window(PANEL)
        session.xdotool("mousemove", "--sync", "100", "400")
        panel = show_panel(session)
        assert session.window_geometry(panel)[:2] == (770, 182), session.window_geometry(panel)


if __name__ == "__main__":
    sys.exit(harness.main_for([
        test_keyboard_goes_to_the_panel_and_back,
        test_window_hints_placement_and_shape,
        test_first_show_on_the_pointers_monitor,
    ]))
