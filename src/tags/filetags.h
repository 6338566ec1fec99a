// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file's tags: the comma-separated list in the extended attribute `user.xdg.tags` that the
// Linux file managers share. Symbolic links are followed. Names compare without regard to case.
namespace FinderTags {

// The extended attribute that holds the list.
inline constexpr char attributeName[] = "user.xdg.tags";

// The file's tag names in stored order; empty when it has none or they cannot be read.
QStringList names(const QString &path);
// The same, setting `error` to the errno of a read that failed (0 when the list was read; a
// missing attribute, or a file system without user attributes, reads as an empty list).
QStringList names(const QString &path, int &error);

// Appends `tag` unless the file already carries it in any case. On failure returns false and,
// when `error` is given, sets it to the reason (the system's message).
bool add(const QString &tag, const QString &path, QString *error = nullptr);

// Takes every name equal to `tag` off the file; the attribute goes when no name is left.
bool remove(const QString &tag, const QString &path, QString *error = nullptr);

// Writes `newName` in place of the first name equal to `oldName` and drops the other equal
// names, in one write, so the file is never without the tag; appends `newName` when no name
// matches. This is how a tag is respelled when only its letter case changes.
bool respell(const QString &oldName, const QString &newName, const QString &path,
             QString *error = nullptr);

// The names held in a raw attribute value: split on ",", white space around each name trimmed,
// empty names dropped, order kept. Bytes that are not UTF-8 decode as U+FFFD.
QStringList parse(const QByteArray &value);

// The system's message for an errno value.
QString systemMessage(int error);

} // namespace FinderTags
