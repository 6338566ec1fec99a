// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"

#include "platform/log.h"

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

// A value of a desktop entry's main group, as stored (escapes not undone), or empty.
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

// A string value with the format's escapes (\s \n \t \r \\) undone.
QString unescaped(const QString &value)
{
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            result += u' ';
        else if (next == u'n')
            result += u'\n';
        else if (next == u't')
            result += u'\t';
        else if (next == u'r')
            result += u'\r';
        else
            result += next;
    }
    return result;
}

QString escaped(const QString &value)
{
    QString result;
    for (const QChar c : value) {
        if (c == u'\\')
            result += QStringLiteral("\\\\");
        else if (c == u'\n')
            result += QStringLiteral("\\n");
        else if (c == u'\t')
            result += QStringLiteral("\\t");
        else if (c == u'\r')
            result += QStringLiteral("\\r");
        else
            result += c;
    }
    if (result.startsWith(u' '))
        result.replace(0, 1, QStringLiteral("\\s"));
    return result;
}

// The program a desktop would run for `name`: an absolute path, or a name looked up on PATH.
// Empty when there is no such executable file.
QString existingProgram(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (!name.contains(u'/'))
        return QStandardPaths::findExecutable(name);
    if (!QDir::isAbsolutePath(name))
        return {};
    const QFileInfo info(name);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

struct Entry {
    bool exists = false;
    QString hidden;
    QString gnomeEnabled;
    QStringList exec;
    QString tryExec;

    // On as far as a desktop reads the file: present, and neither hidden nor disabled.
    bool switchedOn() const
    {
        return exists && hidden != QLatin1String("true") && gnomeEnabled != QLatin1String("false");
    }
    // The desktop would find something to run.
    bool programsExist() const
    {
        return !exec.isEmpty() && !existingProgram(exec.first()).isEmpty() &&
               (tryExec.isEmpty() || !existingProgram(tryExec).isEmpty());
    }
};

Entry readEntry(const QString &path)
{
    Entry entry;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entry;
    const QByteArray text = file.read(64 * 1024);
    entry.exists = true;
    entry.hidden = entryValue(text, "Hidden");
    entry.gnomeEnabled = entryValue(text, "X-GNOME-Autostart-enabled");
    entry.exec = Autostart::execArguments(entryValue(text, "Exec"));
    entry.tryExec = unescaped(entryValue(text, "TryExec"));
    return entry;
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
    const Entry entry = readEntry(entryPath());
    return entry.switchedOn() && entry.programsExist();
}

bool Autostart::setEnabled(bool enabled)
{
    if (!enabled) {
        const QByteArray encodedPath = QFile::encodeName(entryPath());
        return ::unlink(encodedPath.constData()) == 0 || errno == ENOENT;
    }
    return write(m_program);
}

Autostart::Repair Autostart::repair()
{
    const Entry entry = readEntry(entryPath());
    const QFileInfo self(m_program);
    if (!entry.switchedOn() || !self.isFile() || !self.isExecutable())
        return Repair::none;
    Repair due = Repair::none;
    if (!entry.programsExist()) {
        due = Repair::repointed;
    } else {
        const QFileInfo program(existingProgram(entry.exec.first()));
        if (program.canonicalFilePath() == self.canonicalFilePath() &&
            (entry.exec.mid(1) != QStringList{QString::fromLatin1(loginOption)} ||
             entry.tryExec.isEmpty()))
            due = Repair::updated;
    }
    if (due == Repair::none)
        return due;
    if (!write(m_program)) {
        Log::write(QStringLiteral("Stowly: could not update the autostart entry ") + entryPath());
        return Repair::failed;
    }
    if (due == Repair::repointed)
        Log::write(QStringLiteral("Stowly: the autostart entry started a program that no longer "
                                  "exists (") +
                   (entry.exec.isEmpty() ? QStringLiteral("none") : entry.exec.first()) +
                   QStringLiteral("); it now starts ") + m_program);
    return due;
}

bool Autostart::write(const QString &program) const
{
    // An entry for a program that is not there would read as off at once.
    if (existingProgram(program).isEmpty() || !QDir::isAbsolutePath(program))
        return false;
    const QString path = entryPath();
    const QByteArray encodedPath = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // A new file in the folder renamed over the entry's name: whatever sits at that name (a
    // symbolic link put there to make Stowly overwrite another file, say) is replaced itself,
    // never written through. QSaveFile would follow such a link.
    QTemporaryFile file(folder + QStringLiteral("/.") + kEntryName + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    const QByteArray text = entryText(program);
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

QStringList Autostart::execArguments(const QString &value)
{
    // The string escapes first, then the Exec rules: blanks separate arguments, double quotes
    // group them (inside, a backslash escapes the next character), "%%" is a percent sign and
    // any other field code stands for nothing here (no files are passed at login).
    const QString exec = unescaped(value);
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    bool keep = false; // the argument is kept even if empty (it was quoted)
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else if (c == u'\\' && i + 1 < exec.size())
                current += exec[++i];
            else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%')
                current += exec[++i];
            else
                current += c;
            continue;
        }
        if (c == u' ' || c == u'\t') {
            if (inArgument && (keep || !current.isEmpty()))
                arguments << current;
            current.clear();
            inArgument = keep = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = keep = true;
        } else if (c == u'%' && i + 1 < exec.size()) {
            if (exec[++i] == u'%')
                current += u'%';
        } else {
            current += c;
        }
    }
    if (quoted)
        return {};
    if (inArgument && (keep || !current.isEmpty()))
        arguments << current;
    return arguments;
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
                          "TryExec=%1\n"
                          "Exec=%2 %3\n"
                          "Icon=io.stowly.Stowly\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(escaped(program), execArgument(program), QString::fromLatin1(loginOption))
        .toUtf8();
}
