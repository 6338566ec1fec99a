#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stowly as a screen reader's user meets it: through the accessibility bus (at-spi) and real
key presses, never the mouse. Stowly joining a bus that the session names in its environment,
the search results as the tree and the events tell them, the rows' actions and menus from the
keyboard, the settings' controls with their ranges and states, and the whole job end to end."""

import json
import os
import re
import sys

import atspi
import harness

PANEL = "^Stowly$"
MENU = "^Stowly Context Menu$"
SUBMENU = "^Stowly Context Menu: Move to$"
SETTINGS = "^Stowly Settings$"


def write_spaces(session, spaces, active=0):
    os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
    with open(session.spaces_path, "w", encoding="utf-8") as f:
        json.dump({"activeIndex": active, "spaces": spaces}, f)
    session.mark_launched()


def files(session, names):
    """Files of these names in ~/Documents, as resources of a Space."""
    folder = os.path.join(session.home, "Documents")
    os.makedirs(folder, exist_ok=True)
    resources = []
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write("notes\n")
        resources.append({"kind": "file", "name": name, "value": path})
    return resources


def show_panel(session):
    session.key("alt+space")
    panel = session.wait_for_window(PANEL)
    harness.wait_until(lambda: session.active_window() == panel, what="the panel's focus")
    return panel


def showing(node, path):
    return "showing" in node["states"] and all("showing" in p["states"] for p in path[1:])


def find_node(tree, name, role=None):
    for node, path in atspi.walk(tree):
        if node["name"] == name and (role is None or node["role"] == role) and showing(node, path):
            return node
    return None


def list_items(session, list_name):
    """The names of the list items of the showing list `list_name`, as the tree has them (all
    of its items, showing or not: the tree is what a screen reader walks)."""
    tree = atspi.tree(session)
    found = find_node(tree, list_name, "list") if tree else None
    if not found:
        return None
    return [node["name"] for node, _ in atspi.walk(found) if node["role"] == "list item"]


def wait_for_items(session, list_name, expected):
    return harness.wait_until(lambda: list_items(session, list_name) == expected,
                              what=f"the {list_name} list to read {expected}; "
                                   f"it reads {list_items(session, list_name)}")


def prefs(session):
    try:
        with open(session.settings_path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def window_opacity(session):
    match = re.search(r'windowOpacity\\?"?\s*[:=]\s*([0-9.]+)', prefs(session))
    return float(match.group(1)) if match else None


# --- joining the bus -----------------------------------------------------------------------------

def test_registers_on_the_bus_named_in_its_environment(stowly):
    # A desktop that starts the accessibility bus early hands its address to every program in
    # AT_SPI_BUS_ADDRESS; no screen reader has asked for accessibility (IsEnabled is false).
    with harness.Session(stowly, name="sr-bus") as session:
        address = atspi.start(session)
        write_spaces(session, [{"name": "Work", "resources": files(session, ["Budget.txt"])}])
        env = session.env(AT_SPI_BUS_ADDRESS=address)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        session.launch(env=env)
        session.wait_until_running()
        harness.wait_until(lambda: atspi.tree(session), what="Stowly on the accessibility bus")
        show_panel(session)
        harness.wait_until(lambda: find_node(atspi.tree(session), "Close Stowly", "push button"),
                           what="the panel's controls on the bus")


# --- the search results --------------------------------------------------------------------------

def test_results_read_as_the_screen_shows_them(stowly):
    with harness.Session(stowly, name="sr-results", accessibility=True) as session:
        others = [f"Alpha {i:02}.txt" for i in range(1, 19)]
        budgets = [f"Budget {i}.txt" for i in range(1, 8)]
        write_spaces(session, [{"name": "Work", "resources": files(session, others + budgets)}])
        session.launch()
        session.wait_until_running()
        show_panel(session)
        harness.wait_until(lambda: "Alpha 01.txt" in (list_items(session, "Resources") or []),
                           what="the Space's rows on the bus")

        # A wide search fills the list (every path has an "e"), a narrower one reuses its
        # rows: the tree holds the seven results on screen and none of the rows kept aside.
        session.type_text("e")
        harness.wait_until(lambda: len(list_items(session, "Results") or []) > 7,
                           what="the wide search's results")
        session.key("BackSpace")
        with atspi.Listener(session) as heard:
            session.type_text("budget")
            wait_for_items(session, "Results", budgets)
            # Down moves the selection while the field keeps the keyboard: the row is spoken.
            session.key("Down")
            heard.wait_for(lambda e: e["name"] == "Budget 2.txt" and e["detail"] == 1
                           and e["role"] == "list item", what="focus on the second result")
            session.key("Up")
            heard.wait_for(lambda e: e["name"] == "Budget 1.txt" and e["detail"] == 1
                           and e["role"] == "list item", what="focus back on the first result")

        # Nothing matches: the heading says so and the add line is there to press.
        session.key("ctrl+a")
        session.type_text("example.org")
        wait_for_items(session, "Results", [])
        tree = atspi.tree(session)
        assert find_node(tree, "No matches", "heading"), "no heading 'No matches'"
        # The add line names what Return would add, as the screen shows it.
        assert find_node(tree, "Add Example", "push button"), \
            [(n["name"], n["states"]) for n, _ in atspi.walk(tree) if "Add" in n["name"]]


# --- the rows' actions ---------------------------------------------------------------------------

def test_row_actions_and_menu_without_a_mouse(stowly):
    with harness.Session(stowly, name="sr-actions", accessibility=True) as session:
        resources = files(session, ["Budget.txt", "Report.txt", "Notes.txt"])
        write_spaces(session, [{"name": "Work", "resources": resources},
                               {"name": "Trip", "resources": []}])
        session.launch()
        session.wait_until_running()
        show_panel(session)
        wait_for_items(session, "Resources", ["Budget.txt", "Report.txt", "Notes.txt"])

        # A row offers the context menu's actions besides opening (files in a Space carry
        # its tag: removing takes the tag off).
        rows = atspi.find(session, "Report.txt", "list item")
        assert rows, "no row Report.txt"
        assert rows[0]["actions"] == ["Press", "Copy", "Show in File Manager", "Remove Tag",
                                      "ShowMenu"], rows[0]["actions"]
        atspi.act(session, "Report.txt", "list item", "Copy")
        harness.wait_until(lambda: resources[1]["value"] in (session.clipboard() or ""),
                           what="the file on the clipboard")
        atspi.act(session, "Notes.txt", "list item", "Remove Tag")
        wait_for_items(session, "Resources", ["Budget.txt", "Report.txt"])

        # The Menu key opens the selected result's menu; "Move to" is reached by the keyboard.
        session.type_text("report")
        wait_for_items(session, "Results", ["Report.txt"])
        session.key("Menu")
        session.wait_for_window(MENU)
        # Up from nothing is the last entry ("Remove"), again is "Move to"; Right opens it.
        session.key("Up", "Up", "Right")
        session.wait_for_window(SUBMENU)
        session.key("Return")
        session.wait_for_no_window(MENU)

        def moved():
            spaces = session.read_spaces()
            return spaces and [r["name"] for r in spaces["spaces"][1].get("resources", [])] \
                == ["Report.txt"]
        harness.wait_until(moved, what="Report.txt to move to Trip")

        # Shift+F10 does the same as the Menu key.
        session.key("ctrl+a")
        session.type_text("budget")
        wait_for_items(session, "Results", ["Budget.txt"])
        session.key("shift+F10")
        session.wait_for_window(MENU)
        session.key("Escape")
        session.wait_for_no_window(MENU)
        assert session.find_windows(PANEL), "Escape in the menu closed the panel"


# --- the settings' controls ----------------------------------------------------------------------

def test_settings_controls_report_range_value_and_state(stowly):
    with harness.Session(stowly, name="sr-settings", accessibility=True) as session:
        write_spaces(session, [{"name": "Only", "color": "blue", "appearanceOpacity": 0.55,
                                "resources": []}])
        session.launch()
        session.wait_until_running()
        session.run_stowly("settings")
        left, top, width, height = session.window_geometry(session.wait_for_window(SETTINGS))

        def in_settings(node):
            # The hidden panel has controls of the same names.
            return left <= node["x"] < left + width and node["y"] >= top

        opacity = atspi.find(session, "Window background opacity", "slider")
        assert opacity, "no opacity slider"
        value = opacity[0]["value"]
        assert value and (value["minimum"], value["maximum"]) == (0.45, 1.0), value
        assert abs(value["current"] - 1.0) < 1e-6, value
        # Set as a screen reader may: the setting follows, as from a drag.
        atspi.set_value(session, "Window background opacity", 0.7)
        harness.wait_until(lambda: window_opacity(session) is not None
                           and abs(window_opacity(session) - 0.7) < 1e-6,
                           what=f"the opacity setting to follow; prefs: {prefs(session)}")

        atspi.act(session, "Spaces", "page tab")
        intensity = atspi.find(session, "Color intensity", "slider")
        assert intensity, "no intensity slider"
        value = intensity[0]["value"]
        assert (value["minimum"], value["maximum"]) == (0.0, 1.0), value
        assert abs(value["current"] - 0.55) < 1e-6, value

        # With an empty name "Add" cannot be pressed, nor "Delete Space" for the last Space.
        for name in ("Add", "Delete Space"):
            nodes = [n for n in atspi.find(session, name, "push button")
                     if n["actions"] and in_settings(n)]
            assert nodes, f"no button {name}"
            assert "enabled" not in nodes[0]["states"], (name, nodes)
            assert "sensitive" not in nodes[0]["states"], (name, nodes[0]["states"])

        # A second Space makes "Delete Space" available; its dialog's message is read.
        atspi.act(session, "New Space name", "text", "SetFocus")
        session.type_text("Second")
        harness.wait_until(lambda: any("enabled" in n["states"] and in_settings(n)
                                       for n in atspi.find(session, "Add", "push button")),
                           what="Add to become available")
        session.key("Return")
        harness.wait_until(lambda: "enabled" in atspi.find(session, "Delete Space",
                                                           "push button")[0]["states"],
                           what="Delete Space to become available")
        atspi.act(session, "Delete Space", "push button", "Press")
        message = ("This removes the Space and its resources from Stowly. Files remain on "
                   "disk.")
        harness.wait_until(lambda: message in atspi.texts(session), what="the dialog's message")


# --- the whole job -------------------------------------------------------------------------------

def test_whole_job_as_a_screen_reader_user(stowly):
    """Find a resource by search, open it, add a link, change a setting: keys only, with what
    the screen reader hears and reads as the only view of the screen."""
    with harness.Session(stowly, name="sr-job", accessibility=True) as session:
        resources = files(session, ["Budget 2026.txt", "Holiday plan.txt", "Minutes.txt"])
        write_spaces(session, [{"name": "Work", "resources": resources}])
        session.launch()
        session.wait_until_running()

        with atspi.Listener(session) as heard:
            show_panel(session)
            # Find and open: typing searches; the first result is spoken; Down and Return.
            session.type_text("pl")
            heard.wait_for(lambda e: e["role"] == "text" and e["detail"] == 1,
                           what="focus in the search field")
            wait_for_items(session, "Results", ["Holiday plan.txt"])
            heard.wait_for(lambda e: e["name"] == "Holiday plan.txt" and e["detail"] == 1,
                           what="the selected result spoken")
            session.key("Return")
            harness.wait_until(lambda: resources[1]["value"] in session.opened(),
                               what="the file to open")

        # Add a link: typed where nothing matches, the add line takes it with Return.
        session.key("ctrl+a")
        session.type_text("example.org/agenda")
        wait_for_items(session, "Results", [])
        assert any(n["name"].startswith("Add ") and n["role"] == "push button"
                   and showing(n, path) for n, path in atspi.walk(atspi.tree(session))), \
            "no add line on the bus"
        session.key("Return")

        def link_added():
            spaces = session.read_spaces() or {}
            return next((r["name"] for r in spaces.get("spaces", [{}])[0].get("resources", [])
                         if "example.org/agenda" in r.get("value", "")), None)
        link = harness.wait_until(link_added, what="the link in the Space")
        # Escape closes the search (the add emptied it): the Space's list reads the link.
        session.key("Escape")
        harness.wait_until(lambda: link in (list_items(session, "Resources") or []),
                           what=f"the link {link!r} read in the list")

        # Change a setting: Ctrl+, opens the settings; Tab walks to the opacity slider, which
        # the screen reader announces; Left turns it down.
        with atspi.Listener(session) as heard:
            session.key("ctrl+comma")
            window = session.wait_for_window(SETTINGS)
            harness.wait_until(lambda: session.active_window() == window,
                               what="the settings' focus")
            for _ in range(12):
                heard.clear()
                session.key("Tab")
                event = heard.wait_for(lambda e: e["detail"] == 1, what="focus to move")
                if event["name"] == "Window background opacity":
                    break
            else:
                raise AssertionError("Tab never reached the opacity slider")
        session.key("Left")
        harness.wait_until(lambda: window_opacity(session) is not None
                           and window_opacity(session) < 1.0,
                           what=f"the opacity to go down; prefs: {prefs(session)}")
        slider = atspi.find(session, "Window background opacity", "slider")[0]
        assert abs(slider["value"]["current"] - window_opacity(session)) < 1e-6, slider


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
