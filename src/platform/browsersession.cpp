#include "platform/browsersession.h"

#include "model/resource.h"

#include <QUrl>

namespace BrowserSessions {

bool titleNames(const QString &windowTitle, const QString &pageTitle)
{
    if (pageTitle.isEmpty() || !windowTitle.startsWith(pageTitle))
        return false;
    if (windowTitle.size() == pageTitle.size())
        return true;
    // Firefox joins with an em dash, Chromium with a hyphen; some builds use an en dash.
    const QStringView rest = QStringView(windowTitle).mid(pageTitle.size());
    return rest.startsWith(u" \u2014 ") || rest.startsWith(u" - ") || rest.startsWith(u" \u2013 ");
}

std::optional<BrowserTab> titledTab(const BrowserSession &session, const QString &windowTitle)
{
    const BrowserTab *best = nullptr;
    int bestRank = -1;
    qsizetype bestLength = -1;
    if (!windowTitle.isEmpty()) {
        for (int w = 0; w < session.windows.size(); ++w) {
            const BrowserWindow &window = session.windows.at(w);
            for (int t = 0; t < window.tabs.size(); ++t) {
                const BrowserTab &tab = window.tabs.at(t);
                if (!titleNames(windowTitle, tab.title))
                    continue;
                // The longest title names the page most exactly ("Notes" vs "Notes - Draft");
                // among equals a window's selected tab beats a background one.
                const int rank = (t == window.selected ? 2 : 0) + (w == session.selectedWindow);
                if (tab.title.size() > bestLength ||
                    (tab.title.size() == bestLength && rank > bestRank)) {
                    best = &tab;
                    bestRank = rank;
                    bestLength = tab.title.size();
                }
            }
        }
    }
    if (best)
        return *best;
    return std::nullopt;
}

std::optional<BrowserTab> selectedTab(const BrowserSession &session)
{
    const int w = session.selectedWindow;
    if (w < 0 || w >= session.windows.size())
        return std::nullopt;
    const BrowserWindow &window = session.windows.at(w);
    if (window.selected < 0 || window.selected >= window.tabs.size())
        return std::nullopt;
    return window.tabs.at(window.selected);
}

bool isBareBrowserTitle(const QString &windowTitle)
{
    static const QStringList names = {QStringLiteral("Mozilla Firefox"),
                                      QStringLiteral("Firefox"),
                                      QStringLiteral("Mozilla Firefox Private Browsing"),
                                      QStringLiteral("LibreWolf"),
                                      QStringLiteral("Chromium"),
                                      QStringLiteral("Google Chrome"),
                                      QStringLiteral("Brave"),
                                      QStringLiteral("Vivaldi"),
                                      QStringLiteral("Microsoft Edge"),
                                      QStringLiteral("Microsoft\u200b Edge")};
    return names.contains(windowTitle.trimmed());
}

std::optional<BrowserTab> frontTab(const BrowserSession &session, const QString &windowTitle)
{
    if (std::optional<BrowserTab> tab = titledTab(session, windowTitle))
        return tab;
    std::optional<BrowserTab> tab = selectedTab(session);
    if (tab && !tab->title.isEmpty() && isBareBrowserTitle(windowTitle))
        return std::nullopt;
    return tab;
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
