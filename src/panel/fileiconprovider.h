// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

// "image://fileicon/<percent-encoded icon names, joined by ",">": the icon theme's icon for a
// file's type (the names a FileFact gives, so that drawing an icon never touches the file),
// with generic icons when the theme has none.
class FileIconProvider : public QQuickImageProvider {
public:
    FileIconProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The icon for a type's icon names (best first), `size` pixels.
    static QImage iconImage(const QStringList &typeNames, const QSize &size);
    // The names the theme is asked for, best first: the type's own names, then the plain file
    // icon's.
    static QStringList iconNames(const QStringList &typeNames);
};
