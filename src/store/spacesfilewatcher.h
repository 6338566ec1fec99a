// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when something may have happened to one file, whoever did it: written in place, replaced
// by a rename (as editors and sync tools save), created or removed. It watches the folders
// holding the file (and, when the path is a symbolic link, the one holding its target) rather
// than the file itself, whose inode a rename replaces. News is a hint to look, not a verdict:
// the owner compares the file with what it knows.
class SpacesFileWatcher : public QObject {
    Q_OBJECT

public:
    explicit SpacesFileWatcher(const QString &filePath, QObject *parent = nullptr);
    ~SpacesFileWatcher() override;

    // Watches the folders that exist now; a folder that did not exist before (created by a first
    // save) is taken up by calling this again. Cheap when nothing changed.
    void watch();
    bool isWatching() const { return !m_watches.isEmpty(); }

Q_SIGNALS:
    void changed();

private:
    void readEvents();
    void addWatch(const QString &folder, const QString &name);

    QString m_filePath;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Watch descriptors and the file name each one reports on: the file's own, or the link
    // target's in that target's folder.
    struct Watch {
        int wd;
        QString folder;
        QByteArray name;
    };
    QList<Watch> m_watches;
};
