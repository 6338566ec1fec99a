#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a browser's session file says about its open windows: for each tab the URL and title of
// the entry it shows, and which tab and window were selected when the file was written.
struct BrowserTab {
    QString url;
    QString title;
};

struct BrowserWindow {
    QList<BrowserTab> tabs;
    int selected = -1; // index into tabs, -1 when unknown
};

struct BrowserSession {
    QList<BrowserWindow> windows;
    int selectedWindow = -1; // index into windows, -1 when unknown
};

namespace BrowserSessions {

// The tab a browser window titled `windowTitle` shows, found by its title: among the tabs whose
// current entry the window title names, the longest title wins, then a window's selected tab,
// then the selected window. Session files lag the screen by seconds, so this beats the stored
// selection.
std::optional<BrowserTab> titledTab(const BrowserSession &session, const QString &windowTitle);
// The selected tab of the selected window, as stored.
std::optional<BrowserTab> selectedTab(const BrowserSession &session);
// The titled tab, else the selected one; nothing when the window shows a page without a title
// (only the browser's name) while the stored selection has one: the file is behind the screen.
std::optional<BrowserTab> frontTab(const BrowserSession &session, const QString &windowTitle);

// True when `windowTitle` is only a browser's name ("Mozilla Firefox", "Chromium", …): the
// page on show has no title (a new tab, for one).
bool isBareBrowserTitle(const QString &windowTitle);

// True when `windowTitle` is `pageTitle` as a browser window shows it: the page title alone or
// followed by the browser's name (" — Mozilla Firefox", " - Chromium", …).
bool titleNames(const QString &windowTitle, const QString &pageTitle);

// `url` as an absolute http or https link through the application's link parser; nothing for
// internal pages, files and anything else.
std::optional<QString> webLink(const QString &url);

} // namespace BrowserSessions
