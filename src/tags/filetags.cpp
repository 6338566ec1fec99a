// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "tags/filetags.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/xattr.h>

namespace {

// The attribute's value split into its entries, each kept as the bytes stored. Names this code
// did not write may hold bytes that are not UTF-8; carrying the bytes (rather than a decoded
// copy) through a rewrite leaves them exactly as their writer made them.
using RawEntries = QList<QByteArray>;

struct ReadResult {
    int error = 0; // 0 when the list was read (a missing attribute reads as an empty list)
    RawEntries entries;
};

RawEntries split(const QByteArray &value)
{
    RawEntries entries;
    for (const QByteArray &part : value.split(',')) {
        const QByteArray entry = part.trimmed();
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QString decode(const QByteArray &entry)
{
    // A leading U+FEFF belongs to the name; QString::fromUtf8 would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(entry);
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

ReadResult read(const QByteArray &path)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t size =
            ::getxattr(path.constData(), FinderTags::attributeName, buffer.data(), buffer.size());
        if (size >= 0) {
            buffer.truncate(size);
            return {0, split(buffer)};
        }
        if (errno == ENODATA || errno == ENOTSUP)
            return {};
        if (errno != ERANGE)
            return {errno, {}};
        // The value outgrew the buffer: ask for its size and try again (it may change between).
        const ssize_t needed = ::getxattr(path.constData(), FinderTags::attributeName, nullptr, 0);
        if (needed < 0)
            return (errno == ENODATA || errno == ENOTSUP) ? ReadResult{} : ReadResult{errno, {}};
        buffer.resize(qMax<qsizetype>(needed, buffer.size() * 2));
    }
}

bool write(const QByteArray &path, const RawEntries &entries, QString *error)
{
    int result;
    if (entries.isEmpty()) {
        result = ::removexattr(path.constData(), FinderTags::attributeName);
        if (result != 0 && errno == ENODATA)
            result = 0;
    } else {
        const QByteArray value = entries.join(',');
        result = ::setxattr(path.constData(), FinderTags::attributeName, value.constData(),
                            value.size(), 0);
    }
    if (result == 0)
        return true;
    if (error)
        *error = FinderTags::systemMessage(errno);
    return false;
}

} // namespace

namespace FinderTags {

QString systemMessage(int error)
{
    char buffer[256];
    // GNU strerror_r: returns the message, which may or may not live in `buffer`.
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

QStringList parse(const QByteArray &value)
{
    QStringList names;
    for (const QByteArray &entry : split(value))
        names.append(decode(entry));
    return names;
}

QStringList names(const QString &path)
{
    int error = 0;
    return names(path, error);
}

QStringList names(const QString &path, int &error)
{
    const ReadResult result = read(QFile::encodeName(path));
    error = result.error;
    QStringList names;
    for (const QByteArray &entry : result.entries)
        names.append(decode(entry));
    return names;
}

namespace {

bool validName(const QString &tag, QString *error)
{
    if (tag.contains(u',')) {
        if (error)
            *error = QStringLiteral("A tag name cannot contain a comma.");
        return false;
    }
    if (tag.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("A tag name cannot be empty.");
        return false;
    }
    return true;
}

// The list before a write that adds a name. A missing file goes on to the write, which then
// reports the system's reason; a list that cannot be read stops here, since writing would wipe
// the tags that could not be read.
std::optional<RawEntries> readForAdding(const QByteArray &file, QString *error)
{
    ReadResult current = read(file);
    if (current.error != 0 && current.error != ENOENT) {
        if (error)
            *error =
                QStringLiteral("Could not read the file's tags: ") + systemMessage(current.error);
        return std::nullopt;
    }
    return current.entries;
}

} // namespace

bool respell(const QString &oldName, const QString &newName, const QString &path, QString *error)
{
    if (!validName(newName, error))
        return false;
    const QByteArray file = QFile::encodeName(path);
    const std::optional<RawEntries> current = readForAdding(file, error);
    if (!current)
        return false;
    RawEntries entries;
    bool placed = false;
    for (const QByteArray &entry : *current) {
        if (!sameName(decode(entry), oldName)) {
            entries.append(entry);
        } else if (!placed) {
            entries.append(newName.toUtf8());
            placed = true;
        }
    }
    if (!placed)
        entries.append(newName.toUtf8());
    if (entries == *current)
        return true;
    return write(file, entries, error);
}

bool add(const QString &tag, const QString &path, QString *error)
{
    if (!validName(tag, error))
        return false;
    const QByteArray file = QFile::encodeName(path);
    std::optional<RawEntries> found = readForAdding(file, error);
    if (!found)
        return false;
    ReadResult current{0, std::move(*found)};
    for (const QByteArray &entry : std::as_const(current.entries)) {
        if (sameName(decode(entry), tag))
            return true;
    }
    current.entries.append(tag.toUtf8());
    return write(file, current.entries, error);
}

bool remove(const QString &tag, const QString &path, QString *error)
{
    const QByteArray file = QFile::encodeName(path);
    const ReadResult current = read(file);
    if (current.error != 0)
        return true;
    RawEntries kept;
    for (const QByteArray &entry : current.entries) {
        if (!sameName(decode(entry), tag))
            kept.append(entry);
    }
    if (kept.size() == current.entries.size())
        return true;
    return write(file, kept, error);
}

} // namespace FinderTags
