// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kEntryName = QStringLiteral("io.stowly.Stowly.desktop");

// A value of a desktop entry's main group, or empty; enough of the format to read two booleans.
QString entryValue(const QByteArray &text, const QByteArray &key)
{
    bool inMain = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key)
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}
} // namespace

Autostart::Autostart(QString configHome, QString program)
    : m_configHome(configHome.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                       : std::move(configHome)),
      m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program))
{
}

QString Autostart::entryPath() const
{
    return m_configHome + QStringLiteral("/autostart/") + kEntryName;
}

bool Autostart::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(64 * 1024);
    return entryValue(text, "Hidden") != QLatin1String("true") &&
           entryValue(text, "X-GNOME-Autostart-enabled") != QLatin1String("false");
}

bool Autostart::setEnabled(bool enabled)
{
    const QString path = entryPath();
    const QByteArray encodedPath = QFile::encodeName(path);
    if (!enabled)
        return ::unlink(encodedPath.constData()) == 0 || errno == ENOENT;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // A new file in the folder renamed over the entry's name: whatever sits at that name (a
    // symbolic link put there to make Stowly overwrite another file, say) is replaced itself,
    // never written through. QSaveFile would follow such a link.
    QTemporaryFile file(folder + QStringLiteral("/.") + kEntryName + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    const QByteArray text = entryText(m_program);
    // The mode desktop entries have; one the user gave an entry already there stays.
    struct stat existing {};
    const mode_t mode =
        ::lstat(encodedPath.constData(), &existing) == 0 && S_ISREG(existing.st_mode)
            ? (existing.st_mode & 07777)
            : 0644;
    if (file.write(text) != text.size() || !file.flush() || ::fchmod(file.handle(), mode) != 0 ||
        ::fsync(file.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), encodedPath.constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

QString Autostart::execArgument(const QString &program)
{
    // Desktop entries quote arguments holding blanks or reserved characters in double quotes,
    // escaping ", `, $ and \ with a backslash; the value's own backslashes are then doubled again
    // by the string escaping of the format.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool needsQuotes = false;
    for (const QChar c : program)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return program;
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + quoted + u'"';
}

QByteArray Autostart::entryText(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Stowly\n"
                          "Comment=Keep the files and links of a piece of work together\n"
                          "Exec=%1\n"
                          "Icon=io.stowly.Stowly\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program))
        .toUtf8();
}
