// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/browsersession.h"

#include "model/resource.h"

#include <QUrl>

#include <algorithm>
#include <cstdlib>

namespace BrowserSessions {

namespace {

// How far a stored rectangle may lie from the one on the screen and still be the same window:
// browsers round to their own units.
constexpr int kSlack = 2;
// A title bar the window manager draws may take this much off the top of what the browser
// stored as its window, without the frame extents saying so.
constexpr int kTitleBar = 64;

// `shown` is the window `stored` describes: the same left and right edges and bottom, and a top
// at most a title bar lower.
bool near(const QRect &stored, const QRect &shown)
{
    if (stored.isEmpty() || shown.isEmpty())
        return false;
    const int top = shown.top() - stored.top();
    return std::abs(stored.left() - shown.left()) <= kSlack &&
           std::abs(stored.right() - shown.right()) <= kSlack &&
           std::abs(stored.bottom() - shown.bottom()) <= kSlack && top >= -kSlack &&
           top <= kTitleBar + kSlack;
}

// Whether stored place `a` describes the window shown at `b`. A maximized, full-screen or
// minimized window's place says no more than its state; a normal window's says its rectangle.
bool samePlace(const WindowPlace &a, const WindowPlace &b)
{
    using State = WindowPlace::State;
    if (a.state == State::unknown || a.state != b.state)
        return false;
    if (a.state != State::normal)
        return true;
    return near(a.bounds, b.bounds) || near(a.bounds, b.frame);
}

bool isPrivateTitle(const QString &windowTitle)
{
    return windowTitle.endsWith(QLatin1StringView("Private Browsing"));
}

} // namespace

std::optional<QString> pageTitle(const QString &windowTitle, BrowserFamily family)
{
    // Normal windows only: a private window's name ("Mozilla Firefox Private Browsing") is not
    // among them, and neither is a name with a profile or anything else after it.
    static const QStringList firefox = {
        QStringLiteral("Mozilla Firefox"), QStringLiteral("Firefox"),
        QStringLiteral("Firefox Developer Edition"), QStringLiteral("Firefox Nightly"),
        QStringLiteral("LibreWolf")};
    static const QStringList chromium = {QStringLiteral("Chromium"),
                                         QStringLiteral("Google Chrome"),
                                         QStringLiteral("Google Chrome Beta"),
                                         QStringLiteral("Google Chrome Dev"),
                                         QStringLiteral("Brave"),
                                         QStringLiteral("Vivaldi"),
                                         QStringLiteral("Microsoft Edge"),
                                         QStringLiteral("Microsoft\u200b Edge"),
                                         QStringLiteral("Microsoft Edge Beta"),
                                         QStringLiteral("Microsoft Edge Dev")};
    // Firefox joins with an em dash, Chromium with a hyphen; some builds use an en dash.
    static const QStringList separators = {QStringLiteral(" \u2014 "), QStringLiteral(" - "),
                                           QStringLiteral(" \u2013 ")};
    for (const QString &name : family == BrowserFamily::firefox ? firefox : chromium) {
        for (const QString &separator : separators) {
            const qsizetype suffix = separator.size() + name.size();
            if (windowTitle.size() > suffix && windowTitle.endsWith(name) &&
                QStringView(windowTitle).chopped(name.size()).endsWith(separator))
                return windowTitle.chopped(suffix);
        }
    }
    return std::nullopt;
}

int windowOf(const BrowserSession &session, const FrontWindow &front)
{
    if (session.windows.size() == 1 && front.others.isEmpty())
        return 0;
    int found = -1;
    for (int w = 0; w < session.windows.size(); ++w) {
        if (!samePlace(session.windows.at(w).place, front.place))
            continue;
        if (found >= 0)
            return -1;
        found = w;
    }
    if (found < 0)
        return -1;
    for (const ShownWindow &other : front.others) {
        if (samePlace(session.windows.at(found).place, other.place))
            return -1;
    }
    return found;
}

std::optional<BrowserTab> agreedPage(const QList<BrowserTab> &tabs, const QString &pageTitle)
{
    std::optional<BrowserTab> found;
    for (const BrowserTab &tab : tabs) {
        if (tab.title != pageTitle)
            continue;
        if (found && found->url != tab.url)
            return std::nullopt;
        found = tab;
    }
    return found;
}

std::optional<BrowserTab> pageOnShow(const BrowserSession &session, const FrontWindow &front,
                                     BrowserFamily family)
{
    const std::optional<QString> page = pageTitle(front.title, family);
    if (!page)
        return std::nullopt;
    int known = windowOf(session, front);
    if (known < 0) {
        if (family == BrowserFamily::chromium)
            return std::nullopt;
        const bool alone =
            std::none_of(front.others.cbegin(), front.others.cend(),
                         [](const ShownWindow &w) { return !isPrivateTitle(w.title); });
        if (front.savedSinceFront && session.selectedWindow >= 0)
            known = session.selectedWindow;
        else if (!alone)
            return std::nullopt;
    }
    QList<BrowserTab> tabs;
    for (int w = 0; w < session.windows.size(); ++w) {
        if (known < 0 || w == known)
            tabs.append(session.windows.at(w).tabs);
    }
    if (std::optional<BrowserTab> tab = agreedPage(tabs, *page))
        return tab;
    // Chromium may log a page before its title and never log the title after it. The selected
    // tab of the window told by its place, with no title stored, is the page on show when no
    // tab of that window has the title on show.
    if (family == BrowserFamily::chromium && known >= 0) {
        const BrowserWindow &window = session.windows.at(known);
        if (window.selected >= 0 && window.selected < window.tabs.size() &&
            window.tabs.at(window.selected).title.isEmpty())
            return window.tabs.at(window.selected);
    }
    return std::nullopt;
}

std::optional<QString> webLink(const QString &url)
{
    // Browsers store absolute URLs: anything else (about:, chrome://, moz-extension://) is an
    // internal page, never a bare domain for the parser to complete.
    if (!url.startsWith(QLatin1StringView("http://"), Qt::CaseInsensitive) &&
        !url.startsWith(QLatin1StringView("https://"), Qt::CaseInsensitive))
        return std::nullopt;
    const std::optional<QUrl> link = Resource::parseLink(url);
    if (!link)
        return std::nullopt;
    const QString scheme = link->scheme().toLower();
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        return std::nullopt;
    return Resource::absoluteText(*link);
}

} // namespace BrowserSessions
