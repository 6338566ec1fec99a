// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/desktopservices.h"

#include <QObject>

#include <memory>

class FileTaskQueue;
class Liveness;

// Clipboard, open and reveal on a Linux desktop: QClipboard with the flavours every file
// manager pastes from, xdg-open through QDesktopServices, and the FileManager1 D-Bus service.
class LinuxDesktopServices : public QObject, public DesktopServices {
    Q_OBJECT

public:
    explicit LinuxDesktopServices(QObject *parent = nullptr);
    ~LinuxDesktopServices() override;

    void copyFile(const QString &path) override;
    void copyText(const QString &text) override;
    void openUrl(const QUrl &url) override;
    // Asks the file manager over D-Bus without waiting for it; when nobody answers, the
    // containing folder is opened instead.
    void revealFile(const QString &path) override;

private:
    void openContainingFolder(const QString &path);

    // Looks for the folder to open off this thread: a file system that stopped answering must
    // not hold up the panel. Made on first use.
    std::unique_ptr<FileTaskQueue> m_files;
    std::shared_ptr<Liveness> m_liveness;
};
