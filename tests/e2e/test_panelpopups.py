#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What only a real desktop shows of the panel's popups and of its accessibility: context menus
and their submenus as windows of their own kept on the screen and driven by the keyboard, and
the panel as a screen reader reads it from the accessibility bus."""

import json
import os
import sys

import atspi
import harness

PANEL = "^Stowly$"
MENU = "^Stowly Context Menu$"
SUBMENU = "^Stowly Context Menu: Move to$"
SCREEN = (1280, 800)


def prepare(session):
    """Two Spaces, the first with a few files; returns {name: path}."""
    folder = os.path.join(session.home, "Documents")
    os.makedirs(folder, exist_ok=True)
    paths = {}
    for name in ("Budget.json", "Report notes.txt", "Quarterly figures.txt"):
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "w") as f:
            f.write("{}\n")
    snapshot = {"activeIndex": 0, "spaces": [
        {"name": "Work", "color": "blue", "resources": [
            {"kind": "file", "name": name, "value": path} for name, path in paths.items()]},
        {"name": "Trip", "color": "orange", "resources": []},
    ]}
    os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
    with open(session.spaces_path, "w", encoding="utf-8") as f:
        json.dump(snapshot, f)
    session.mark_launched()
    return paths


def show_panel(session):
    session.launch()
    session.wait_until_running()
    session.key("alt+space")
    panel = session.wait_for_window(PANEL)
    harness.wait_until(lambda: session.active_window() == panel, harness.WAIT_TIMEOUT,
                       "the panel to take the keyboard")
    return panel


def right_click(session, x, y):
    """A secondary click at (x, y). The pointer goes elsewhere first: `mousemove --sync` to where
    it already is waits for a motion that never comes."""
    session.xdotool("mousemove", "--sync", str(x - 20), str(y + 20))
    session.xdotool("mousemove", "--sync", str(x), str(y))
    session.xdotool("click", "3")


def inside_screen(geometry):
    x, y, width, height = geometry
    return x >= 0 and y >= 0 and x + width <= SCREEN[0] and y + height <= SCREEN[1]


def test_menus_are_windows_kept_on_the_screen(stowly):
    with harness.Session(stowly, name="popups-menus") as session:
        prepare(session)
        panel = show_panel(session)
        # At the screen's right edge: a menu opened near the panel's right side has no room for
        # its submenu on the right.
        session.xdotool("windowmove", str(panel), str(SCREEN[0] - 380), "200")
        harness.wait_until(lambda: session.window_geometry(panel)[0] == SCREEN[0] - 380,
                           harness.WAIT_TIMEOUT, "the panel to move to the right edge")
        px, py, pw, ph = session.window_geometry(panel)
        # The first row of the list (header 45, separator, section heading 27, half a row).
        right_click(session, px + 250, py + 90)
        menu = session.wait_for_window(MENU)
        assert menu != panel
        menu_box = session.window_geometry(menu)
        assert inside_screen(menu_box), menu_box
        # It reaches past the panel's right edge, or was turned to the left to stay on screen.
        assert menu_box[0] + menu_box[2] > px + pw or menu_box[0] < px + 250, (menu_box, px)

        # Up from nothing is the last entry ("Remove"), again is "Move to"; Right opens it.
        session.key("Up", "Up", "Right")
        submenu = session.wait_for_window(SUBMENU)
        sub_box = session.window_geometry(submenu)
        assert inside_screen(sub_box), sub_box
        # Beside its menu (overlapping by no more than the menu's padding), never over it.
        overlap = min(menu_box[0] + menu_box[2], sub_box[0] + sub_box[2]) - max(menu_box[0],
                                                                                  sub_box[0])
        assert overlap <= 6, (menu_box, sub_box)
        session.screenshot("panel-menu-and-submenu")
        # Left closes the submenu alone; Right opens it again with its first entry current.
        session.key("Left")
        session.wait_for_no_window(SUBMENU)
        assert session.find_windows(MENU)
        session.key("Right")
        session.wait_for_window(SUBMENU)
        session.key("Return")
        session.wait_for_no_window(MENU)

        def moved():
            spaces = session.read_spaces()
            return spaces and [r["name"] for r in spaces["spaces"][1]["resources"]] == \
                ["Budget.json"]
        harness.wait_until(moved, harness.WAIT_TIMEOUT, "the file to move to Trip")

        # Escape closes a menu and leaves the panel up.
        right_click(session, px + 250, py + 90)
        session.wait_for_window(MENU)
        session.key("Escape")
        session.wait_for_no_window(MENU)
        assert session.find_windows(PANEL) == [panel]
        # The panel has the keyboard again: the next Escape, with nothing left to close, hides it.
        session.key("Escape")
        session.wait_for_no_window(PANEL)

        # Hiding the panel from outside (`stowly toggle`) takes an open menu with it.
        session.key("alt+space")
        session.wait_for_window(PANEL)
        right_click(session, px + 250, py + 90)
        session.wait_for_window(MENU)
        session.run_stowly("toggle")
        session.wait_for_no_window(PANEL)
        session.wait_for_no_window(MENU)


def shown_nodes(tree):
    return [(node, path) for node, path in atspi.walk(tree)
            if "showing" in node["states"] and all("showing" in p["states"] for p in path[1:])]


def find_node(tree, name, role=None):
    for node, path in shown_nodes(tree):
        if node["name"] == name and (role is None or node["role"] == role):
            return node
    return None


def wait_for_node(session, name, role=None):
    def found():
        tree = atspi.tree(session, "stowly")
        return tree if tree and find_node(tree, name, role) else None
    return harness.wait_until(found, harness.WAIT_TIMEOUT, f"{role or 'a node'} named {name!r}")


def list_items(node):
    """The list items of a list, also where Qt wraps each in a plain item (a filler)."""
    for child in node.get("children", []):
        if child["role"] == "list item":
            yield child
        elif child["role"] in ("filler", "unknown"):
            yield from list_items(child)


def test_screen_reader_reads_the_panel(stowly):
    with harness.Session(stowly, name="popups-a11y", accessibility=True) as session:
        paths = prepare(session)
        panel = show_panel(session)
        tree = wait_for_node(session, "Close Stowly", "push button")

        # The header's controls, named as their tooltips and texts say.
        assert find_node(tree, "Search this Space", "push button")
        space_button = find_node(tree, "Work")
        assert space_button and "button" in space_button["role"], space_button
        assert space_button["description"] == "Choose a Space"
        # The rows, each with its name and its detail line (filled in once the files are
        # looked at, off the main thread).
        def rows_with_details():
            now = atspi.tree(session, "stowly")
            rows = find_node(now, "Resources", "list") if now else None
            items = [(c["name"], c["description"]) for c in (rows or {}).get("children", [])
                     if c["role"] == "list item" and "showing" in c["states"]]
            return items if items and all(detail for _, detail in items) else None
        items = harness.wait_until(rows_with_details, harness.WAIT_TIMEOUT,
                                   "rows with their detail lines")
        assert [name for name, _ in items] == list(paths), items
        assert find_node(tree, "Add", "push button")
        # The footer's indicator: one tab per Space, the one on show selected.
        tabs = find_node(tree, "Spaces", "page tab list")
        assert tabs, "no page tab list named Spaces"
        assert [(t["name"], "selected" in t["states"]) for t in tabs["children"]
                if t["role"] == "page tab"] == [("Work", True), ("Trip", False)], tabs

        # Typing opens the search field, which is named.
        session.type_text("qu")
        tree = wait_for_node(session, "Search", "text")
        assert find_node(tree, "Close search", "push button")
        assert find_node(tree, "Clear search", "push button")
        session.key("Escape", "Escape")

        # The Space button's action opens the selector, as a screen reader would press it.
        atspi.act(session, "Work", space_button["role"])
        wait_for_node(session, "New Space", "push button")

        # The list's rows join the tree as they are laid out.
        def selector_entries():
            now = atspi.tree(session, "stowly")
            selector = find_node(now, "Spaces", "list") if now else None
            entries = [(c["name"], c["description"], "selected" in c["states"])
                       for c in list_items(selector or {})]
            return entries if len(entries) == 2 else None
        entries = harness.wait_until(selector_entries, harness.WAIT_TIMEOUT, "the selector's rows")
        assert entries == [("Work", "Ctrl+1", True), ("Trip", "Ctrl+2", False)], entries
        session.key("Escape")

        # A row's context menu, heard as the keyboard walks through it.
        px, py, _, _ = session.window_geometry(panel)
        with atspi.Listener(session, "stowly") as heard:
            right_click(session, px + 200, py + 90)
            session.wait_for_window(MENU)
            # Files in a Space carry its tag: the last entry takes it off.
            expected = ["Open", "Copy", "Show in File Manager", "Move to", "Remove Tag"]
            for name in expected:
                session.key("Down")
                heard.wait_for(lambda e: e["name"] == name and e["detail"] == 1
                               and "menu" in e["role"], what=f"focus on the entry {name!r}")
            session.key("Escape")
            session.wait_for_no_window(MENU)


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
