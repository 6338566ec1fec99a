// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Stowly"), QStringLiteral("Stowly"));
}
} // namespace

namespace UserDefaults {

QVariant value(const QString &key)
{
    return settings()->value(key);
}

void setValue(const QString &key, const QVariant &value)
{
    const auto s = settings();
    // The record names the user's files and sites: a new file is the user's alone. QSettings
    // replaces the file keeping the mode of the one it replaces, so creating it first is enough,
    // and a mode the user chose stays.
    const QByteArray path = QFile::encodeName(s->fileName());
    if (!QFileInfo::exists(s->fileName()) &&
        QDir().mkpath(QFileInfo(s->fileName()).absolutePath())) {
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    s->setValue(key, value);
    s->sync();
}

bool flag(const QString &key)
{
    return value(key).toBool();
}

void setFlag(const QString &key, bool on)
{
    setValue(key, on);
}

} // namespace UserDefaults
