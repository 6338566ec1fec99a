// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

enum class ResourceKind { file, link };

// One item of a Space: a file or folder path, or a web or mail link.
struct Resource {
    QUuid id = QUuid::createUuid();
    ResourceKind kind = ResourceKind::file;
    QString name;
    // A file's absolute path (no scheme, no trailing "/"), or a link's absolute URL text.
    QString value;
    // In the Space because the file carries the Space's tag (or Stowly put it there).
    bool fromFinderTag = false;

    bool operator==(const Resource &) const = default;

    bool isFile() const { return kind == ResourceKind::file; }
    bool isLink() const { return kind == ResourceKind::link; }

    // Typed text, paths and URLs become resources here and only here.
    static std::optional<QUrl> parseLink(const QString &text);
    static Resource from(const QUrl &url);
    // Typed text: an existing path (touches the file system), else a link.
    static std::optional<Resource> from(const QString &text);
    // The same, told whether something exists at typedPath(text) (touches no disk).
    static std::optional<Resource> from(const QString &text, bool pathExists);
    // The absolute path typed text names, "~" expanded; empty when it names none.
    static QString typedPath(const QString &text);
    static QString displayName(const QUrl &url);
    // The text kept as a link's value: parses again with QUrl::StrictMode, stays readable.
    static QString absoluteText(const QUrl &url);
    // "~" and "~/..." → the home folder, "~user/..." → that user's; anything else unchanged.
    static QString expandTilde(const QString &path);

    // The line under the name: host and path for a link; "Not found", "Folder" or
    // "EXT · size" for a file. Touches the file system.
    QString detail() const;
    // A file's detail from what is known of it: whether something is at its path, whether that
    // is a folder, and its size (none when it cannot be read). Touches no disk.
    QString fileDetail(bool exists, bool folder, std::optional<qint64> size) const;
    // True for a file resource when something exists at its path.
    bool fileExists() const;
    // The URL a file or link stands for: a file URL for a file with an absolute path, the
    // parsed link otherwise. An invalid URL when a link's value does not parse as an absolute
    // URL with a scheme, or a file's value is no absolute path: nothing that could be taken for
    // a launcher's option, or be looked up against some working folder, ever leaves here.
    QUrl url() const;

    // The scheme of a link Stowly never adds or opens, lower-cased: one whose address runs code
    // or carries the content itself ("javascript:", "data:", "vbscript:", …). Empty for every
    // other link and for files.
    QString refusedScheme() const;
    static bool isRefusedScheme(const QString &scheme);
};
