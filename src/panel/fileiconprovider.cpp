// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/fileiconprovider.h"

#include "panel/iconprovider.h"

#include <QIcon>
#include <QUrl>

namespace {

// Looked up once per type and size; icons do not change while the panel runs.
QHash<QString, QImage> &cache()
{
    // A function-local static is built on first use. Access is guarded by the mutex in iconImage,
    // so call this only with that lock held.
    static QHash<QString, QImage> images;
    return images;
}

// Our own outline icons, in the panel's secondary text colour.
QImage fallbackImage(bool folder, const QSize &size)
{
    return IconProvider::render(folder ? QStringLiteral("folder") : QStringLiteral("file"),
                                QColor::fromRgbF(1, 1, 1, 0.64f), QString(), size);
}

} // namespace

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QStringList FileIconProvider::iconNames(const QStringList &typeNames)
{
    QStringList names = typeNames;
    // The generic names go last, so a type that already lists one keeps its earlier place once
    // duplicates are dropped. They also mean the result is never empty, which iconImage relies on
    // when it reads the first name.
    names << QStringLiteral("text-x-generic") << QStringLiteral("unknown");
    names.removeDuplicates();
    names.removeAll(QString());
    return names;
}

QImage FileIconProvider::iconImage(const QStringList &typeNames, const QSize &size)
{
    const QSize side = size.isValid() && !size.isEmpty() ? size : QSize(64, 64);
    const QStringList names = iconNames(typeNames);
    const QString key =
        names.join(QLatin1Char(',')) + QLatin1Char('@') + QString::number(side.width());
    // Held through lookup and drawing, so the same icon is not drawn twice at once. fallbackImage
    // takes IconProvider's own lock inside this one.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    QImage image;
    for (const QString &name : names) {
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            // The ratio of 1.0 makes `side` count in real pixels. A theme may still return a
            // smaller picture, say 24x24 for 32x32, which is scaled up below.
            image = icon.pixmap(side, 1.0).toImage();
            if (!image.isNull())
                break;
        }
    }
    if (image.isNull())
        image = fallbackImage(names.first() == QLatin1StringView("folder"), side);
    else if (image.size() != side)
        image = image.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache().insert(key, image);
    return image;
}

QImage FileIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString names = QUrl::fromPercentEncoding(id.toUtf8());
    const QImage image =
        iconImage(names.split(QLatin1Char(','), Qt::SkipEmptyParts), requestedSize);
    // The size reported is that of the picture actually made, which can differ from the one
    // requested.
    if (size)
        *size = image.size();
    return image;
}
