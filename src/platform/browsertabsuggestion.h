// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/browsertabreader.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAbstractNativeEventFilter;

// The URL of the front tab of the web browser the user was in last, offered when a resource is
// being added. One instance lives for the whole run (Application owns it) and, on X11, watches
// which window becomes active from launch on, remembering the last supported browser window.
// The page is read from the browser's own session files (see BrowserTabReader).
class BrowserTabSuggestion : public QObject {
    Q_OBJECT

public:
    explicit BrowserTabSuggestion(QObject *parent = nullptr);
    ~BrowserTabSuggestion() override;

    // The absolute http or https URL of the page on show in the remembered browser window, or
    // nothing (on Wayland always nothing). Runs on the main thread when the add field opens: it
    // reads files only when the browser rewrote them since the last call.
    std::optional<QString> currentURL();

    // Notes an X11 window that became active: a supported browser replaces the remembered one,
    // any other window leaves it.
    void remember(quint32 window);

private:
    struct Seen {
        SeenBrowser browser;
        quint32 window = 0;
    };

    std::unique_ptr<QAbstractNativeEventFilter> m_filter;
    std::optional<Seen> m_last;
    BrowserTabReader m_reader;
    bool m_x11 = false;
};
