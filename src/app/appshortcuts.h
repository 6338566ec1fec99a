// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// The application's own key equivalents, live in every Stowly window (the panel, the settings
// window): Ctrl+, opens the settings and Ctrl+Q quits. They are fixed, like the tray menu's, and
// come before the window's own key handling.
class AppShortcuts : public QObject {
    Q_OBJECT

public:
    // Watches the key presses of the whole application.
    explicit AppShortcuts(QObject *parent = nullptr);
    ~AppShortcuts() override;

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
