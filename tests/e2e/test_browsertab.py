#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Stowly developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The add field's suggestion from real browsers: Debian's firefox-esr and chromium, each with a
fresh profile in the session's home, showing pages served on loopback. Stowly learns which
browser window was active from the desktop and reads the page from the browser's own session
files: no extension, no special start of the browser."""

import http.server
import os
import signal
import subprocess
import sys
import threading
import time

import harness

PANEL = "^Stowly$"
BROWSER_START_TIMEOUT = 120.0
NONE = "https://none.test"
SPACES = ["One", "Two", "Three", "Four", "Five", "Six"]

# A test profile that opens no first-run pages and reaches nothing on the network; the session
# is saved every second so the tests need not wait 15 s for each change to reach the file.
FIREFOX_PREFS = """
user_pref("browser.sessionstore.interval", 1000);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("trailhead.firstrun.didSeeAboutWelcome", true);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("app.update.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("browser.search.update", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.newtabpage.activity-stream.feeds.topsites", false);
user_pref("browser.newtabpage.activity-stream.feeds.section.topstories", false);
user_pref("browser.newtabpage.activity-stream.feeds.snippets", false);
user_pref("browser.newtabpage.activity-stream.telemetry", false);
user_pref("browser.ping-centre.telemetry", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("browser.warnOnQuit", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("toolkit.startup.max_resumed_crashes", -1);
user_pref("browser.uitour.enabled", false);
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("browser.topsites.contile.enabled", false);
user_pref("gfx.webrender.software", true);
"""

CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--no-default-browser-check", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--password-store=basic",
                  "--disable-features=Translate,MediaRouter,OptimizationHints"]


class Pages:
    """Two small pages with titles, served on loopback."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                # "/a.html?copy" is another address with the same title as "/a.html".
                name = self.path.split("?")[0].strip("/").split(".")[0]
                body = (f"<!doctype html><title>Page {name.upper()}</title>"
                        f"<p>Page {name}</p>").encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def url(self, name):
        return f"{self.base}/{name}.html"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


def lz4_block(data):
    """Decodes one LZ4 block (the format is small enough to read here)."""
    out = bytearray()
    i = 0
    while i < len(data):
        token = data[i]
        i += 1
        length = token >> 4
        if length == 15:
            while True:
                length += data[i]
                i += 1
                if data[i - 1] != 255:
                    break
        out += data[i:i + length]
        i += length
        if i >= len(data):
            break
        offset = data[i] | data[i + 1] << 8
        i += 2
        length = token & 15
        if length == 15:
            while True:
                length += data[i]
                i += 1
                if data[i - 1] != 255:
                    break
        start = len(out) - offset
        for k in range(length + 4):
            out.append(out[start + k])
    return bytes(out)


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


class Browser:
    """One browser process in the session, and what its session files hold."""

    def __init__(self, session, process, window_suffix, session_text):
        self.session = session
        self.process = process
        self.window_suffix = window_suffix
        self._session_text = session_text

    def wait_for_page(self, title, url):
        """Waits for a window showing `title`, then for the browser to have saved `url` in its
        session (a moment later); returns the window."""
        window = self.session.wait_for_window(f"^{title}{self.window_suffix}$",
                                              BROWSER_START_TIMEOUT)
        self.wait_for_saved(url)
        return window

    def wait_for_saved(self, text):
        harness.wait_until(lambda: text.encode() in self._session_text(),
                           harness.WAIT_TIMEOUT * 2, f"the browser to save {text} in its session")

    def activate(self, window):
        self.session.xdotool("windowactivate", "--sync", str(window))
        harness.wait_until(lambda: self.session.active_window() == window, harness.WAIT_TIMEOUT,
                           "the browser window to be active")

    def quit(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def open_page(session, url):
    """Types `url` into the address bar of the window in front."""
    session.key("ctrl+l")
    session.type_text(url)
    session.key("Return")


def start_firefox(session, url):
    profile = os.path.join(session.home, "firefox-profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "user.js"), "w") as f:
        f.write(FIREFOX_PREFS)
    process = session._spawn("firefox", ["firefox-esr", "-profile", profile, "-no-remote", url],
                             env=session.env(MOZ_CRASHREPORTER_DISABLE="1"))
    recovery = os.path.join(profile, "sessionstore-backups", "recovery.jsonlz4")

    def text():
        data = read_file(recovery)
        return lz4_block(data[12:]) if data.startswith(b"mozLz40\0") else b""
    return Browser(session, process, " \u2014 Mozilla Firefox", text)


def start_chromium(session, url):
    data = os.path.join(session.home, "chromium-data")
    process = session._spawn("chromium", ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={data}",
                                          url])
    sessions = os.path.join(data, "Default", "Sessions")

    def text():
        names = os.listdir(sessions) if os.path.isdir(sessions) else []
        return b"".join(read_file(os.path.join(sessions, n)) for n in names
                        if n.startswith("Session_"))
    return Browser(session, process, " - Chromium", text)


def start_other_application(session):
    """A window of another program, made active: the browser stays the one remembered."""
    other = subprocess.Popen(["xmessage", "-title", "Other", "Another application"],
                             env=session.env(), stderr=subprocess.DEVNULL,
                             preexec_fn=harness._die_with_harness)
    session._children.append(("xmessage", other))
    other_window = session.wait_for_window("^Other$")
    session.xdotool("windowactivate", "--sync", str(other_window))
    harness.wait_until(lambda: session.active_window() == other_window, harness.WAIT_TIMEOUT,
                       "the other application to be active")
    return other_window


def start_stowly(session):
    session.write_spaces(SPACES)
    session.mark_launched()
    session.launch()
    session.wait_until_running()


def offered(session, space):
    """Opens the panel, shows Space number `space` (empty until now), opens its add field and
    submits what the field offers; then types a link of its own and submits that too. Returns
    the first link the Space got: the offered URL, or NONE when the field offered nothing."""
    session.key("alt+space")
    panel = session.wait_for_window(PANEL)
    harness.wait_until(lambda: session.active_window() == panel, harness.WAIT_TIMEOUT,
                       "the panel to take the keyboard")
    session.key(f"ctrl+{space + 1}")
    harness.wait_until(lambda: (session.read_spaces() or {}).get("activeIndex") == space,
                       harness.WAIT_TIMEOUT, f"Space {space + 1} to be on show")
    px, py, pw, ph = session.window_geometry(panel)
    # The "Add" line of an empty Space: header, divider, section label, the empty text.
    session.xdotool("mousemove", "--sync", str(px + 120), str(py + 45 + 1 + 27 + 34 + 17))
    session.xdotool("click", "1")
    session.key("Return")
    session.type_text("none.test")
    session.key("Return")

    def links():
        resources = (session.read_spaces() or {"spaces": []})["spaces"][space].get("resources")
        values = [r["value"] for r in resources or []]
        return values if NONE in values else None
    values = harness.wait_until(links, harness.WAIT_TIMEOUT, "the typed link to be added")
    session.key("Escape", "Escape", "Escape")
    session.wait_for_no_window(PANEL)
    return values[0]


def expect(session, space, url):
    got = offered(session, space)
    assert got == url, f"the add field offered {got!r}, not {url!r}"


def window_title(session, window):
    return session.run(["xdotool", "getwindowname", str(window)]).stdout.strip()


def follow_the_front_tab(session, pages, browser, new_tab):
    """Page A, then a second tab with B, then another application in front, then a new-tab
    page, then the browser gone: what the add field offers at each step."""
    window = browser.wait_for_page("Page A", pages.url("a"))
    browser.activate(window)
    expect(session, 0, pages.url("a"))

    # A second tab: the window's title now names B.
    session.key("ctrl+t")
    harness.wait_until(lambda: "Page A" not in window_title(session, window),
                       harness.WAIT_TIMEOUT, "the new tab to be on show")
    open_page(session, pages.url("b"))
    browser.wait_for_page("Page B", pages.url("b"))
    expect(session, 1, pages.url("b"))

    # Another application in front in between leaves the browser remembered.
    start_other_application(session)
    expect(session, 2, pages.url("b"))

    # A new-tab page is the browser's own: nothing to offer.
    browser.activate(window)
    session.key("ctrl+t")
    harness.wait_until(lambda: "Page B" not in window_title(session, window),
                       harness.WAIT_TIMEOUT, "the new tab to be on show")
    browser.wait_for_saved(new_tab)
    expect(session, 3, NONE)

    browser.quit()
    expect(session, 4, NONE)


def test_firefox_front_tab(stowly):
    pages = Pages()
    try:
        with harness.Session(stowly, name="browser-firefox") as session:
            start_stowly(session)
            follow_the_front_tab(session, pages, start_firefox(session, pages.url("a")),
                                 "about:newtab")
    finally:
        pages.close()


def test_chromium_front_tab(stowly):
    pages = Pages()
    try:
        with harness.Session(stowly, name="browser-chromium") as session:
            start_stowly(session)
            follow_the_front_tab(session, pages, start_chromium(session, pages.url("a")),
                                 "chrome://new")
    finally:
        pages.close()


def new_window(session, windows_before, title):
    """Waits for a window titled `title` that is not among `windows_before`; returns it."""
    def find():
        fresh = [w for w in session.find_windows(f"^{title}$") if w not in windows_before]
        return fresh[0] if fresh else None
    return harness.wait_until(find, BROWSER_START_TIMEOUT, f"a new window titled {title}")


def test_firefox_offers_only_the_page_on_show(stowly):
    """Two windows whose pages share a title, a private window, a window closed a moment ago:
    the add field offers the page on show or nothing, never another window's page."""
    pages = Pages()
    try:
        with harness.Session(stowly, name="browser-firefox-windows") as session:
            start_stowly(session)
            firefox = start_firefox(session, pages.url("a"))
            title = "Page A \u2014 Mozilla Firefox"
            first = firefox.wait_for_page("Page A", pages.url("a"))
            firefox.activate(first)

            # A second window showing another address under the same title.
            twin = pages.url("a") + "?copy"
            session.key("ctrl+n")
            harness.wait_until(lambda: session.active_window() != first, harness.WAIT_TIMEOUT,
                               "the new window to be active")
            open_page(session, twin)
            second = new_window(session, [first], title)
            firefox.wait_for_saved(twin)
            got = offered(session, 0)
            assert got in (NONE, twin), f"the other window's page was offered: {got!r}"

            # A private window titled as the stored pages are: its page is never offered, and
            # neither is another window's in its place.
            session.key("ctrl+shift+p")
            private_title = "Page A \u2014 Mozilla Firefox Private Browsing"
            harness.wait_until(lambda: session.active_window() not in (first, second),
                               harness.WAIT_TIMEOUT, "the private window to be active")
            open_page(session, pages.url("a") + "?private")
            session.wait_for_window(f"^{private_title}$", BROWSER_START_TIMEOUT)
            expect(session, 1, NONE)

            # The second window in front, then another program, then the window closed: the
            # closed window's page is not offered, nor another window's.
            firefox.activate(second)
            start_other_application(session)
            session.x.request_close(second)
            harness.wait_until(lambda: second not in session.find_windows(f"^{title}$"),
                               harness.WAIT_TIMEOUT, "the second window to close")
            expect(session, 2, NONE)
    finally:
        pages.close()


def test_chromium_never_offers_an_incognito_page(stowly):
    """Chromium titles incognito windows as normal ones: the page of the normal window is not
    offered while an incognito window is in front, and is once the normal window is."""
    pages = Pages()
    try:
        with harness.Session(stowly, name="browser-chromium-incognito") as session:
            start_stowly(session)
            chromium = start_chromium(session, pages.url("a"))
            title = "Page A - Chromium"
            normal = chromium.wait_for_page("Page A", pages.url("a"))
            chromium.activate(normal)
            session.key("ctrl+shift+n")
            harness.wait_until(lambda: session.active_window() != normal, harness.WAIT_TIMEOUT,
                               "the incognito window to be active")
            open_page(session, pages.url("a") + "?incognito")
            incognito = new_window(session, [normal], title)
            harness.wait_until(lambda: session.active_window() == incognito,
                               harness.WAIT_TIMEOUT, "the incognito page to be on show")
            expect(session, 0, NONE)
            chromium.activate(normal)
            expect(session, 1, pages.url("a"))
    finally:
        pages.close()


def test_two_browsers_in_turn(stowly):
    pages = Pages()
    try:
        with harness.Session(stowly, name="browser-both") as session:
            start_stowly(session)
            firefox = start_firefox(session, pages.url("a"))
            firefox_window = firefox.wait_for_page("Page A", pages.url("a"))
            chromium = start_chromium(session, pages.url("b"))
            chromium_window = chromium.wait_for_page("Page B", pages.url("b"))
            firefox.activate(firefox_window)
            expect(session, 0, pages.url("a"))
            chromium.activate(chromium_window)
            expect(session, 1, pages.url("b"))
            firefox.activate(firefox_window)
            expect(session, 2, pages.url("a"))
    finally:
        pages.close()


if __name__ == "__main__":
    harness.main(globals())
