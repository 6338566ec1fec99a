// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

// What the Store asks of the desktop. The real Linux implementation lives in platform/;
// tests use a recording one.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Replace the clipboard with a file (as the file managers paste it) and its path as text.
    virtual void copyFile(const QString &path) = 0;
    // Replace the clipboard with plain text.
    virtual void copyText(const QString &text) = 0;
    // Open a file or link with the user's default application.
    virtual void openUrl(const QUrl &url) = 0;
    // Show a file selected in the file manager.
    virtual void revealFile(const QString &path) = 0;
};
