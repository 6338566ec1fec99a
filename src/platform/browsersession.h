// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

enum class BrowserFamily { firefox, chromium };

// Where a browser window is on the screen, or was when its browser wrote its session.
struct WindowPlace {
    enum class State { unknown, normal, maximized, minimized, fullscreen };
    State state = State::unknown;
    // A normal window's rectangle in screen pixels: the browser's own window, and (on the
    // screen only) the same with the frame the window manager reports around it. Browsers store
    // one or the other, or their window with a title bar the window manager added.
    QRect bounds;
    QRect frame;
};

// What a browser's session file says about its open windows: for each tab the URL and title of
// the entry it shows, which tab and window were selected when the file was written, and where
// each window was.
struct BrowserTab {
    QString url;
    QString title;
};

struct BrowserWindow {
    QList<BrowserTab> tabs;
    int selected = -1; // index into tabs, -1 when unknown
    WindowPlace place;
};

struct BrowserSession {
    QList<BrowserWindow> windows;
    int selectedWindow = -1; // index into windows, -1 when unknown
};

// A browser window as the screen shows it now.
struct ShownWindow {
    QString title;
    WindowPlace place;
};

// The browser window the user had in front, and the browser's other windows (the same process:
// private and incognito windows included).
struct FrontWindow : ShownWindow {
    QList<ShownWindow> others;
    // The session was written after this window came to the front: its selected window is
    // this one (Firefox saves which window was in front; Chromium does not log incognito ones).
    bool savedSinceFront = false;
};

namespace BrowserSessions {

// The title of the page a normal window of `family` shows: its title without the browser's
// name (" — Mozilla Firefox", " - Chromium", …). Nothing for a private window ("… — Mozilla
// Firefox Private Browsing"), for a window showing only the browser's name (an untitled page, a
// new tab) and for any title not in that form.
std::optional<QString> pageTitle(const QString &windowTitle, BrowserFamily family);

// The stored window that is `front`, told apart by where it is on the screen: the only stored
// window placed as `front` is (same state and, for a normal window, the same rectangle) while no
// other window of the browser is placed the same; or the only window of a session when the
// browser has no other. -1 when that cannot be told.
int windowOf(const BrowserSession &session, const FrontWindow &front);

// The page on show in `front`, or nothing: the tab of the session whose title is the window's
// page title. Never the stored selection in place of a title that matches nothing: the session
// lags the screen (a page not saved yet, a tab just closed) and holds no private page.
// Only the tabs of the window that is `front` count. When its place does not tell it, Firefox's
// selected window does, once the session was saved since the window came to the front; with no
// other normal window on the screen, the tabs of every stored window with that title must agree
// on the address; otherwise nothing. Chromium names incognito windows as it names normal ones,
// so there the window must always be told by its place; as Chromium may never log a page's
// title, that window's selected tab counts when it has no title stored and no tab of the window
// has the title on show.
std::optional<BrowserTab> pageOnShow(const BrowserSession &session, const FrontWindow &front,
                                     BrowserFamily family);

// The page among `tabs` whose title is `pageTitle`, when they all agree on its address.
std::optional<BrowserTab> agreedPage(const QList<BrowserTab> &tabs, const QString &pageTitle);

// `url` as an absolute http or https link through the application's link parser; nothing for
// internal pages, files and anything else.
std::optional<QString> webLink(const QString &url);

} // namespace BrowserSessions
