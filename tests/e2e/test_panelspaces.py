#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The panel with many Spaces and with names it has to handle with care, driven by real keys and
the real pointer: the footer's capsules at 50 Spaces, a refused Space name, right-to-left names,
and the toggle key pressed twice quickly."""

import json
import os
import sys
import time

import atspi
import harness
import test_panel

PANEL = test_panel.PANEL
COLOURS = ["graphite", "blue", "indigo", "violet", "pink", "red", "orange", "yellow", "green",
           "teal"]

# Where things are in the panel (see the views): the footer's middle, 14 above the panel's
# foot; its strip of capsules runs from 12 + 7 to 380 - 12 - 7 when it is full.
FOOTER_Y = 340 - 14
STRIP_LEFT = 12 + 7
STRIP_RIGHT = 380 - 12 - 7
# A capsule's slot and the gap after it; the one on show is 24 wide.
SLOT, GAP, ACTIVE = 14, 2, 24


def write_spaces(session, names, active=0):
    snapshot = {"activeIndex": active, "spaces": [
        {"name": name, "color": COLOURS[i % len(COLOURS)], "resources": []}
        for i, name in enumerate(names)]}
    os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
    with open(session.spaces_path, "w", encoding="utf-8") as f:
        json.dump(snapshot, f)


def open_panel(session, names, active=0):
    write_spaces(session, names, active)
    session.mark_launched()
    session.launch(env=session.env(**atspi.ENVIRONMENT) if session.want_accessibility else None)
    session.wait_until_running()
    session.key("alt+space")
    panel = session.wait_for_window(PANEL)
    test_panel.wait_for_keyboard(session, panel)
    return panel


def saved_active_index(session):
    spaces = session.read_spaces()
    return spaces["activeIndex"] if spaces else None


def click(session, x, y, button=1):
    session.xdotool("mousemove", "--sync", str(x), str(y))
    session.xdotool("click", str(button))


def wait_for_active(session, index, what):
    harness.wait_until(lambda: saved_active_index(session) == index, harness.WAIT_TIMEOUT, what)


def region(path, left, top, right, bottom):
    """The pixels of a picture in that rectangle, row by row."""
    bpp, rows = test_panel.png_rows(path, bottom)
    return [bytes(rows[y][left * bpp:right * bpp]) for y in range(top, bottom + 1)]


def hover_for_tip(session, panel, px, py, x, name):
    """Rests the pointer on the footer at `x` until the capsule's tooltip shows above it; saves
    that picture as `name`."""
    before = test_panel.grab(session, panel, name)
    area = (max(0, x - 60), FOOTER_Y - 30, min(379, x + 60), FOOTER_Y - 16)
    plain = region(before, *area)
    session.xdotool("mousemove", "--sync", str(px + x), str(py + FOOTER_Y))
    harness.wait_until(lambda: region(test_panel.grab(session, panel, name), *area) != plain,
                       harness.WAIT_TIMEOUT, "the tooltip over the hovered capsule")


def test_footer_with_fifty_spaces(stowly):
    with harness.Session(stowly, name="spaces-footer") as session:
        names = [f"Space {i + 1}" for i in range(50)]
        panel = open_panel(session, names, active=25)
        px, py, _, _ = session.window_geometry(panel)
        session.xdotool("mousemove", "--sync", "5", "5")
        test_panel.grab(session, panel, "footer-50-spaces")

        # The Space on show sits in the middle of the footer: the capsule right of it is the next.
        click(session, px + 190 + ACTIVE // 2 + GAP + SLOT // 2, py + FOOTER_Y)
        wait_for_active(session, 26, "the capsule next to the middle to show Space 27")

        # The wheel takes the row to its end, where the last Space is one click away.
        session.xdotool("mousemove", "--sync", str(px + 190), str(py + FOOTER_Y))
        session.xdotool("click", "--repeat", "12", "--delay", "30", "5")
        click(session, px + STRIP_RIGHT - SLOT // 2, py + FOOTER_Y)
        wait_for_active(session, 49, "the last capsule to show the last Space")

        # And back to the start for the first one.
        session.xdotool("click", "--repeat", "24", "--delay", "30", "4")
        click(session, px + STRIP_LEFT + SLOT // 2, py + FOOTER_Y)
        wait_for_active(session, 0, "the first capsule to show the first Space")

        # Hovering the second capsule shows its tooltip above the footer.
        session.xdotool("mousemove", "--sync", "5", "5")
        test_panel.grab(session, panel, "footer-50-spaces-first")
        hover_for_tip(session, panel, px, py, STRIP_LEFT + ACTIVE + GAP + SLOT // 2,
                      "footer-50-spaces-tip")


def test_refused_space_name_is_shown_whole(stowly):
    with harness.Session(stowly, name="spaces-refused", accessibility=True) as session:
        atspi.start(session)
        panel = open_panel(session, ["Work", "Trip", "Home"])
        px, py, _, _ = session.window_geometry(panel)
        # The Space button opens the selector; "New Space" is under the three rows and the line.
        click(session, px + 80, py + 23)
        new_row_y = 36 + 5 + 3 * 28 + 2 + 1 + 9 + 1 + 14
        click(session, px + 60, py + new_row_y)
        session.type_text("Home, Work")
        session.key("Return")

        message = ("A Space name can't contain a comma: it is also a file tag, and file tags "
                   "are separated by commas.")

        def message_shown():
            tree = atspi.tree(session, "stowly")
            return any(node["name"] == message and "showing" in node["states"]
                       for node, _ in atspi.walk(tree)) if tree else False
        harness.wait_until(message_shown, harness.WAIT_TIMEOUT, "the reason for the refusal")
        session.xdotool("mousemove", "--sync", "5", "5")
        test_panel.grab(session, panel, "selector-refused-name")

        # The field kept the name; made acceptable, it is taken.
        session.key("ctrl+a")
        session.type_text("Errands")
        session.key("Return")

        def names():
            spaces = session.read_spaces()
            return [s["name"] for s in spaces["spaces"]] if spaces else None
        harness.wait_until(lambda: names() == ["Work", "Trip", "Home", "Errands"],
                           harness.WAIT_TIMEOUT, "the new Space in the spaces file")


def test_right_to_left_names_pictures(stowly):
    with harness.Session(stowly, name="spaces-rtl") as session:
        names = ["Inbox", "עבודה", "العمل", "Trip", "בית ומשפחה"]
        panel = open_panel(session, names, active=1)
        px, py, _, _ = session.window_geometry(panel)
        click(session, px + 80, py + 23)
        session.xdotool("mousemove", "--sync", "5", "5")
        test_panel.grab(session, panel, "rtl-selector")
        session.key("Escape")
        # The tooltip of the fifth capsule: the name, then its shortcut after it.
        indicator_width = 5 * (SLOT + GAP) - GAP + (ACTIVE - SLOT) + 14
        left = 190 - indicator_width // 2 + 7
        fifth = left + 4 * (SLOT + GAP) + (ACTIVE - SLOT) + SLOT // 2
        session.xdotool("mousemove", "--sync", "5", "5")
        hover_for_tip(session, panel, px, py, fifth, "rtl-footer-tip")


def test_toggle_twice_quickly_keeps_the_panel(stowly):
    with harness.Session(stowly, name="spaces-toggle") as session:
        open_panel(session, ["Work"])
        # The second press comes during the first one's fade-out and shows the panel again, so
        # a third press, well after the fade-out would have ended, hides it. Were the second
        # dropped, the third would show the panel. (Whenever the presses arrive, a panel that
        # honours every press ends hidden: the pause only paces the keys.)
        session.key("alt+space", "alt+space")
        time.sleep(0.5)
        session.key("alt+space")
        session.wait_for_no_window(PANEL)
        session.key("alt+space")
        session.wait_for_window(PANEL)


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
