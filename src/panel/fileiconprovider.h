// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

// "image://fileicon/<percent-encoded path>": the icon theme's icon for the file's type (folders
// get the folder icon), with generic icons when the theme has none.
class FileIconProvider : public QQuickImageProvider {
public:
    FileIconProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The icon of the file or folder at `path`, `size` pixels.
    static QImage iconImage(const QString &path, const QSize &size);
    // The names the theme is asked for, best first: the type's own icon, its generic icon, then
    // the plain file or folder icon.
    static QStringList iconNames(const QString &path);
};
