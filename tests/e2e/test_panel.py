#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The panel driven like a user would: the hot key, typing, the keyboard actions, a file dropped
from another application, and pictures of its main states for review."""

import http.server
import json
import os
import signal
import struct
import sys
import threading
import time
import zlib

import harness

PANEL = "^Stowly$"
HELPER = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")),
                      "stowly-panelhelper")
SCREENSHOTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screenshots")


def make_files(session):
    """A few real files in the session's home; returns {name: path}."""
    folder = os.path.join(session.home, "Documents")
    os.makedirs(os.path.join(folder, "Recipes"), exist_ok=True)
    paths = {"Recipes": os.path.join(folder, "Recipes")}
    for name, text in (("Report notes.txt", "quarterly figures\n"),
                       ("Budget.json", "{}\n"),
                       ("Packing list.txt", "socks\n")):
        paths[name] = os.path.join(folder, name)
        with open(paths[name], "w") as f:
            f.write(text)
    return paths


def write_spaces(session, paths):
    def file(name):
        return {"kind": "file", "name": name, "value": paths[name]}

    snapshot = {"activeIndex": 0, "spaces": [
        {"name": "Work", "color": "blue", "resources": [
            file("Budget.json"), file("Recipes"), file("Report notes.txt"),
            {"kind": "link", "name": "GitHub", "value": "https://github.com/"}]},
        {"name": "Trip", "color": "orange", "resources": [file("Packing list.txt")]},
        {"name": "Home", "color": "green", "resources": []},
    ]}
    os.makedirs(os.path.dirname(session.spaces_path), exist_ok=True)
    with open(session.spaces_path, "w", encoding="utf-8") as f:
        json.dump(snapshot, f)


def open_panel(session):
    """Starts Stowly on the prepared Spaces and shows the panel with the hot key."""
    paths = make_files(session)
    write_spaces(session, paths)
    session.mark_launched()
    session.launch()
    session.wait_until_running()
    session.key("alt+space")
    panel = session.wait_for_window(PANEL)
    wait_for_keyboard(session, panel)
    return panel, paths


def wait_for_keyboard(session, panel):
    harness.wait_until(lambda: session.active_window() == panel, harness.WAIT_TIMEOUT,
                       "the panel to take the keyboard")


def saved_active_index(session):
    spaces = session.read_spaces()
    return spaces["activeIndex"] if spaces else None


def test_type_to_search_and_open(stowly):
    with harness.Session(stowly, name="panel-open") as session:
        panel, paths = open_panel(session)
        session.type_text("rep")
        session.key("Return")
        harness.wait_until(lambda: session.opened(), harness.WAIT_TIMEOUT, "a file to be opened")
        assert session.opened() == [paths["Report notes.txt"]], session.opened()
        # Down moves the selection within the results: "rep" also matches Recipes (in order).
        session.key("Down")
        session.key("Return")
        harness.wait_until(lambda: len(session.opened()) == 2, harness.WAIT_TIMEOUT,
                           "a second file to be opened")
        assert session.opened()[1] == paths["Recipes"], session.opened()


def test_copy_with_ctrl_return(stowly):
    with harness.Session(stowly, name="panel-copy") as session:
        panel, paths = open_panel(session)
        session.type_text("budget")
        session.key("ctrl+Return")
        uri = "file://" + paths["Budget.json"]
        harness.wait_until(lambda: (session.clipboard("text/uri-list") or "").strip() == uri,
                           harness.WAIT_TIMEOUT, "the file on the clipboard")
        assert session.clipboard() == paths["Budget.json"], session.clipboard()
        assert session.find_windows(PANEL), "copying must leave the panel up"


def test_escape_steps_out_layer_by_layer(stowly):
    with harness.Session(stowly, name="panel-escape") as session:
        panel, paths = open_panel(session)
        session.type_text("pack")  # matches nothing in Work
        # 1: the query goes, the field keeps the keyboard: Return there opens the first resource.
        session.key("Escape")
        session.key("Return")
        harness.wait_until(lambda: len(session.opened()) == 1, harness.WAIT_TIMEOUT,
                           "Return in the emptied search to open the first resource")
        assert session.opened() == [paths["Budget.json"]], session.opened()
        # 2: the search field closes; the panel is still up and Return still opens.
        session.key("Escape")
        session.key("Return")
        harness.wait_until(lambda: len(session.opened()) == 2, harness.WAIT_TIMEOUT,
                           "Return with the search closed to open the first resource")
        assert session.find_windows(PANEL)
        # 3: nothing is left open: the panel goes and hands the keyboard back.
        session.key("Escape")
        session.wait_for_no_window(PANEL)


def test_ctrl_digit_shows_that_space(stowly):
    with harness.Session(stowly, name="panel-digit") as session:
        panel, paths = open_panel(session)
        session.key("ctrl+2")
        harness.wait_until(lambda: saved_active_index(session) == 1, harness.WAIT_TIMEOUT,
                           "the second Space to be on show (and saved)")
        # What is listed now is the second Space: its only resource opens.
        session.key("Return")
        harness.wait_until(lambda: session.opened(), harness.WAIT_TIMEOUT, "a file to be opened")
        assert session.opened() == [paths["Packing list.txt"]], session.opened()
        session.key("ctrl+w")
        session.wait_for_no_window(PANEL)


def test_header_drag_area_moves_the_panel(stowly):
    with harness.Session(stowly, name="panel-move") as session:
        panel, paths = open_panel(session)
        px, py, pw, ph = session.window_geometry(panel)
        # The empty right part of the header.
        session.xdotool("mousemove", "--sync", str(px + pw - 40), str(py + 22))
        session.xdotool("mousedown", "1")
        for i in range(1, 9):
            session.xdotool("mousemove", "--sync", str(px + pw - 40 - 10 * i),
                            str(py + 22 + 8 * i))
            time.sleep(0.03)  # pointer motion pacing for the window manager's move
        session.xdotool("mouseup", "1")
        harness.wait_until(lambda: session.window_geometry(panel)[:2] == (px - 80, py + 64),
                           harness.WAIT_TIMEOUT,
                           f"the panel to move from {(px, py)} by (-80, +64): "
                           f"{session.window_geometry(panel)[:2]}")


def drag_file_onto_panel(session, panel, path, release=True):
    """Drags `path` from the helper's window onto the middle of the panel."""
    source = session._spawn("dragsource", [HELPER, "drag", path])
    window = session.wait_for_window("^Stowly Drag Source$")
    sx, sy, sw, sh = session.window_geometry(window)
    px, py, pw, ph = session.window_geometry(panel)
    session.xdotool("mousemove", "--sync", str(sx + sw // 2), str(sy + sh // 2))
    session.xdotool("mousedown", "1")
    # Small steps: the drag starts, crosses the screen and enters the panel.
    steps = 12
    for i in range(1, steps + 1):
        x = sx + sw // 2 + (px + pw // 2 - sx - sw // 2) * i // steps
        y = sy + sh // 2 + (py + ph // 2 - sy - sh // 2) * i // steps
        session.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.03)  # pointer motion pacing for the drag protocol, not a wait for a result
    if release:
        session.xdotool("mouseup", "1")
    return source


def test_dropped_file_is_added_and_tagged(stowly):
    with harness.Session(stowly, name="panel-drop") as session:
        panel, paths = open_panel(session)
        dropped = os.path.join(session.home, "Downloads", "ticket.txt")
        os.makedirs(os.path.dirname(dropped), exist_ok=True)
        with open(dropped, "w") as f:
            f.write("seat 12A\n")
        drag_file_onto_panel(session, panel, dropped)

        def added():
            spaces = session.read_spaces()
            values = [r["value"] for r in spaces["spaces"][0].get("resources", [])]
            return dropped in values

        harness.wait_until(added, harness.WAIT_TIMEOUT, "the dropped file in the spaces file")
        tags = os.getxattr(dropped, "user.xdg.tags").decode()
        assert "Work" in tags.split(","), tags


def grab(session, window, name):
    os.makedirs(SCREENSHOTS, exist_ok=True)
    path = os.path.join(SCREENSHOTS, name + ".png")
    # Give the panel's animations (at most 0.4 s) time to finish before the picture.
    time.sleep(0.6)
    session.run([HELPER, "grab", str(window), path])
    assert os.path.getsize(path) > 0
    return path


def test_screenshots(stowly):
    with harness.Session(stowly, name="panel-pictures") as session:
        panel, paths = open_panel(session)
        px, py, pw, ph = session.window_geometry(panel)
        # The pointer rests outside the panel so no row is hovered and no tooltip shows.
        session.xdotool("mousemove", "--sync", "5", "5")
        grab(session, panel, "1-list")

        session.type_text("rep")
        grab(session, panel, "2-search")
        session.key("Escape")
        session.key("Escape")

        session.xdotool("mousemove", "--sync", str(px + 80), str(py + 23))
        session.xdotool("click", "1")
        grab(session, panel, "3-selector")
        session.key("Escape")

        # The row editor, through the link row's context menu ("Edit…" is its fourth entry).
        row_y = py + 45 + 1 + 27 + 3 * 34 + 17
        session.xdotool("mousemove", "--sync", str(px + 120), str(row_y))
        session.xdotool("click", "3")
        session.wait_for_window("^Stowly Context Menu$")
        session.xdotool("mousemove", "--sync", str(px + 150), str(row_y + 5 + 24 + 24 + 9 + 12))
        session.xdotool("click", "1")
        session.xdotool("mousemove", "--sync", "5", "5")
        grab(session, panel, "4-editor")
        session.key("Escape")

        # A link typed into the search is added: the footer shows the message.
        session.type_text("example.com")
        session.key("Return")
        grab(session, panel, "5-toast")

        drag_file_onto_panel(session, panel, paths["Packing list.txt"], release=False)
        grab(session, panel, "6-drop")
        session.xdotool("mouseup", "1")


# --- site icons ----------------------------------------------------------------------------------

def png_bytes(width, height, rgb):
    """A one-colour PNG."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def png_rows(path, last_row):
    """The (bytes per pixel, rows 0 … last_row) of an 8-bit RGB or RGBA PNG, unfiltered."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, _, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and not interlace, header
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for row in range(last_row + 1):
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        kind = raw[row * (stride + 1)]
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 255
        rows.append(line)
        previous = line
    return bpp, rows


def png_pixel(path, x, y):
    """The (r, g, b) of one pixel of an 8-bit RGB or RGBA PNG."""
    bpp, rows = png_rows(path, y)
    return tuple(rows[y][x * bpp:x * bpp + 3])


def gui_links_libssl(session):
    module = os.path.join(os.path.dirname(session.stowly_binary), "..", "lib", "stowly",
                          "libstowlygui.so")
    return "libssl" in session.run(["ldd", module]).stdout


def mapped_files(session):
    with open(f"/proc/{session.stowly.pid}/maps", encoding="utf-8", errors="replace") as f:
        return f.read()


class IconService:
    """A local stand-in for the favicon service: answers icon requests for github.com with a red
    square that may be cached for a day and every other domain with 404 (as the real service
    does for a site without an icon), and records the requests."""

    def __init__(self):
        service = self
        self.requests = []
        icon = png_bytes(64, 64, (230, 20, 20))

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                service.requests.append(self.path)
                if "domain=github.com&" not in self.path:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "image/png")
                self.send_header("Content-Length", str(len(icon)))
                self.send_header("Cache-Control", "public, max-age=86400")
                self.end_headers()
                self.wfile.write(icon)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


def test_site_icons_come_from_the_service_then_its_cache(stowly):
    service = IconService()
    try:
        with harness.Session(stowly, name="panel-icons") as session:
            paths = make_files(session)
            write_spaces(session, paths)
            # Two rows of a site without an icon, below the GitHub row.
            spaces = session.read_spaces()
            spaces["spaces"][0]["resources"] += [
                {"kind": "link", "name": f"Nowhere {n}", "value": f"https://nowhere.test/{n}"}
                for n in (1, 2)]
            with open(session.spaces_path, "w", encoding="utf-8") as f:
                json.dump(spaces, f)
            os.makedirs(os.path.dirname(session.settings_path), exist_ok=True)
            with open(session.settings_path, "w", encoding="utf-8") as f:
                f.write(f"[General]\nhasLaunched=true\nfaviconBaseURL={service.base}\n")
            # The GitHub row is the fourth of the first Space; its icon sits at its left end.
            icon_x, icon_y = 8 + 8 + 10, 45 + 1 + 27 + 3 * 34 + 17
            picture = os.path.join(session.root, "icons.png")

            def icon_is_red(panel):
                session.run([HELPER, "grab", str(panel), picture])
                r, g, b = png_pixel(picture, icon_x, icon_y)
                return r > 180 and g < 90 and b < 90

            github = "/s2/favicons?domain=github.com&sz=64"
            nowhere = "/s2/favicons?domain=nowhere.test&sz=64"
            for launch in (1, 2):
                session.launch()
                session.wait_until_running()
                if launch == 1:
                    # A panel nobody has seen builds no rows: no icon is asked for, and the
                    # TLS stack stays unloaded.
                    assert service.requests == [], service.requests
                    maps = mapped_files(session)
                    assert "/tls/libqopenssl" not in maps, "Qt's TLS backend loaded"
                    # Where Qt's own libraries link libssl (Debian 13's QtNetwork does, through
                    # libproxy), it is mapped from the start whatever Stowly does.
                    if not gui_links_libssl(session):
                        assert "libssl" not in maps
                for show in (1, 2):
                    session.key("alt+space")
                    panel = session.wait_for_window(PANEL)
                    harness.wait_until(lambda: icon_is_red(panel), harness.WAIT_TIMEOUT,
                                       f"the site icon on screen (launch {launch}, show {show})")
                    harness.wait_until(lambda: nowhere in service.requests, harness.WAIT_TIMEOUT,
                                       "the request for the site without an icon")
                    wait_for_keyboard(session, panel)
                    session.key("alt+space")
                    session.wait_for_no_window(PANEL)
                session.signal_stowly(signal.SIGTERM)
                assert session.wait_for_exit() == 0
                # A site without an icon shows the globe and leaves the log alone.
                assert "QQuickImage" not in session.log() and "nowhere" not in session.log(), \
                    session.log()
            # Each icon asked for once per run, exactly as the service expects, however many
            # rows and shows: GitHub's came from the cache at the second start, the failure was
            # asked again once.
            assert sorted(service.requests) == [github, nowhere, nowhere], service.requests
            cache = os.path.join(session.cache_home, "Stowly", "favicons")
            assert any(files for _, _, files in os.walk(cache)), "nothing in the icon cache"
    finally:
        service.close()


# --- dragging a row out ---------------------------------------------------------------------------

def test_row_dragged_out_is_the_file(stowly):
    with harness.Session(stowly, name="panel-dragout") as session:
        panel, paths = open_panel(session)
        session._spawn("droptarget", [HELPER, "drop"], log_name="droptarget.log")
        target = session.wait_for_window("^Stowly Drop Target$")
        tx, ty, tw, th = session.window_geometry(target)
        px, py, pw, ph = session.window_geometry(panel)
        # The first row of the list: Budget.json.
        start = (px + 120, py + 45 + 1 + 27 + 17)
        end = (tx + tw // 2, ty + th // 2)
        session.xdotool("mousemove", "--sync", *map(str, start))
        session.xdotool("mousedown", "1")
        steps = 12
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            session.xdotool("mousemove", "--sync", str(x), str(y))
            time.sleep(0.03)  # pointer motion pacing for the drag protocol
        session.xdotool("mouseup", "1")
        log = os.path.join(session.root, "droptarget.log")

        def received():
            with open(log) as f:
                return f.read()

        harness.wait_until(lambda: "url " in received(), harness.WAIT_TIMEOUT,
                           "the drop target to receive the row")
        lines = received().splitlines()
        assert "format text/uri-list" in lines, lines
        assert "format x-special/gnome-copied-files" in lines, lines
        assert f"url file://{paths['Budget.json']}" in lines, lines
        # Dragging out takes nothing away.
        spaces = session.read_spaces()
        assert paths["Budget.json"] in [r["value"] for r in spaces["spaces"][0]["resources"]]


if __name__ == "__main__":
    sys.exit(harness.main(globals()))
