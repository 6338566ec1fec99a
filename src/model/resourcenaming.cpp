// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/resource.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace {

struct WellKnownSite {
    QLatin1StringView host;
    QLatin1StringView name;
};

// The size is spelled out: adding an entry without raising it does not compile.
constexpr std::array<WellKnownSite, 15> kWellKnownSites = {{
    {QLatin1StringView("github.com"), QLatin1StringView("GitHub")},
    {QLatin1StringView("linkedin.com"), QLatin1StringView("LinkedIn")},
    {QLatin1StringView("youtube.com"), QLatin1StringView("YouTube")},
    {QLatin1StringView("figma.com"), QLatin1StringView("Figma")},
    {QLatin1StringView("notion.so"), QLatin1StringView("Notion")},
    {QLatin1StringView("notion.site"), QLatin1StringView("Notion")},
    {QLatin1StringView("docs.google.com"), QLatin1StringView("Google Docs")},
    {QLatin1StringView("drive.google.com"), QLatin1StringView("Google Drive")},
    {QLatin1StringView("mail.google.com"), QLatin1StringView("Gmail")},
    {QLatin1StringView("calendar.google.com"), QLatin1StringView("Google Calendar")},
    {QLatin1StringView("x.com"), QLatin1StringView("X")},
    {QLatin1StringView("twitter.com"), QLatin1StringView("X")},
    {QLatin1StringView("vercel.app"), QLatin1StringView("Vercel")},
    {QLatin1StringView("chatgpt.com"), QLatin1StringView("ChatGPT")},
    {QLatin1StringView("claude.ai"), QLatin1StringView("Claude")},
}};

// Canvas schools live on sub-hosts of this domain.
constexpr QLatin1StringView kCanvasDomain("instructure.com");

QString withoutWww(const QString &host)
{
    return host.startsWith(QLatin1StringView("www.")) ? host.mid(4) : host;
}

// The home folder of `user`, or none when there is no such user.
std::optional<QString> homeOf(const QString &user)
{
    // getpwnam_r takes the name in the system's 8-bit encoding.
    const QByteArray name = user.toLocal8Bit();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; the buffer then starts at 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // ERANGE means the buffer was too small for the entry, so it doubles and asks again. Any other
    // error ends the loop with `found` null, the same result as an unknown user.
    while (getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir)
        return std::nullopt;
    // pw_dir points into `buffer`, which dies on return; decoding makes a QString of its own
    // first.
    return QFile::decodeName(found->pw_dir);
}

// A path as stored in a file resource: no trailing "/", except for the root itself.
QString storedPath(QString path)
{
    // "/home/ann//" becomes "/home/ann", while "//" stops at "/" because the last character is
    // never removed.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Whole first grapheme upper-cased (which may give several letters, "ß" → "SS").
QString capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        end = text.size();
    return text.left(end).toUpper() + text.mid(end);
}

QString extensionOf(const QString &fileName)
{
    // Only the last dot counts: "archive.tar.gz" gives "gz".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // ".profile" is a hidden file without an extension, "name." has none either.
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

// Decimal units, as a file manager shows a file's size.
QString formattedSize(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1000)
        return bytes == 1 ? QStringLiteral("1 byte")
                          : QStringLiteral("%1 bytes").arg(locale.toString(bytes));
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// ASCII digits only; QChar::isDigit would also accept digits of other scripts, which form no
// percent escape.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Typed links as a browser's address bar takes them: characters a URL may hold only
// percent-encoded ("|", "{", "}", a "%" that starts no escape, …) are encoded in the path, query
// and fragment, as the browser encodes them before sending. Scheme, user and host are left as
// typed, so a character that has no place there still makes the text no link.
QString encodedAsBrowsersDo(const QString &text)
{
    const qsizetype scheme = text.indexOf(QLatin1StringView("://"));
    qsizetype start = scheme >= 0 ? scheme + 3 : 0;
    while (start < text.size() && text[start] != u'/' && text[start] != u'?' && text[start] != u'#')
        ++start;
    if (start == text.size())
        return text;
    static const QString kEncoded = QStringLiteral("\"<>[]^`{|}");
    QString out = text.left(start);
    out.reserve(text.size() + 16);
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        // The length test comes first and guards the two look-aheads. "/100%" becomes "/100%25"
        // and "/%zz" becomes "/%25zz", but "/%41" is already an escape and stays, so nothing is
        // encoded twice.
        const bool lonePercent = c == u'%' && (i + 2 >= text.size() || !isHexDigit(text[i + 1]) ||
                                               !isHexDigit(text[i + 2]));
        // Each character that gets here lies between 0x22 and 0x7D, so its hex form has two digits
        // without padding: "|" becomes "%7C".
        if (lonePercent || kEncoded.contains(c))
            out += u'%' + QString::number(c.unicode(), 16).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

QString Resource::absoluteText(const QUrl &url)
{
    // Encoded wherever a plain text form would not parse again (spaces, escaped delimiters),
    // while non-ASCII hosts and paths stay readable.
    return url.toString(QUrl::EncodeSpaces | QUrl::EncodeDelimiters | QUrl::EncodeReserved);
}

QString Resource::expandTilde(const QString &path)
{
    if (!path.startsWith(u'~'))
        return path;
    const qsizetype slash = path.indexOf(u'/');
    // In "~ann/docs" the slash is at 4, so the user is the 3 characters "ann" and the rest is
    // "/docs". Without a slash, -1 takes everything after "~".
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    const std::optional<QString> home = homeOf(user);
    // An unknown user leaves the "~" in place, so typedPath finds no leading "/" and reports no
    // path.
    return home ? *home + rest : path;
}

std::optional<QUrl> Resource::parseLink(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty() || typed.contains(u' '))
        return std::nullopt;
    const QString t = encodedAsBrowsersDo(typed);

    const QUrl url(t, QUrl::StrictMode);
    // Only these three schemes are accepted as typed. Another one falls through to the attempt
    // below rather than failing here, because "example.com:8080/x" parses with "example.com" as
    // its scheme and is still meant as a host.
    if (url.isValid()) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https") ||
            scheme == QLatin1StringView("mailto"))
            return url;
    }

    if (t.contains(u'.') && !t.startsWith(u'/')) {
        const QUrl web(QLatin1StringView("https://") + t, QUrl::StrictMode);
        if (web.isValid() && web.host().contains(u'.'))
            return web;
    }
    return std::nullopt;
}

Resource Resource::from(const QUrl &url)
{
    // The default id is a fresh UUID and takes part in operator==, so two resources made from the
    // same URL compare unequal.
    Resource resource;
    if (url.isLocalFile()) {
        resource.kind = ResourceKind::file;
        // Trailing slashes must go before the name is cut after the last "/": "/home/ann/" is
        // stored as "/home/ann" and named "ann". The root would get an empty name that way, so it
        // keeps "/".
        resource.value = storedPath(url.toLocalFile());
        resource.name = resource.value == QLatin1StringView("/")
                            ? resource.value
                            : resource.value.mid(resource.value.lastIndexOf(u'/') + 1);
    } else {
        resource.kind = ResourceKind::link;
        resource.name = displayName(url);
        resource.value = absoluteText(url);
    }
    return resource;
}

QString Resource::typedPath(const QString &text)
{
    const QString path = expandTilde(text.trimmed());
    return path.startsWith(u'/') ? path : QString();
}

std::optional<Resource> Resource::from(const QString &text)
{
    const QString path = typedPath(text);
    // Text that names no path skips the existence check and can only become a link.
    return from(text, !path.isEmpty() && QFileInfo::exists(path));
}

std::optional<Resource> Resource::from(const QString &text, bool pathExists)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    if (pathExists) {
        // The path is tested again because a caller may pass true for text that names none; such
        // text is still tried as a link. An existing path wins over a link.
        if (const QString path = typedPath(t); !path.isEmpty())
            return from(QUrl::fromLocalFile(path));
    }

    // A missing absolute path ends up as no resource, since parseLink turns down text that begins
    // with "/".
    if (const std::optional<QUrl> link = parseLink(t))
        return from(*link);
    return std::nullopt;
}

QString Resource::displayName(const QUrl &url)
{
    if (url.scheme() == QLatin1StringView("mailto"))
        return absoluteText(url).remove(QLatin1StringView("mailto:"));
    // Without a host there is no site to name, so the whole address serves as the name.
    if (url.host().isEmpty())
        return absoluteText(url);

    // The table and the two host rules must come before the general one, which would call
    // "docs.google.com" just "Google" and "github.com" "Github".
    const QString host = withoutWww(url.host().toLower());
    for (const WellKnownSite &site : kWellKnownSites) {
        if (host == site.host)
            return site.name;
    }
    if (host.endsWith(kCanvasDomain))
        return QStringLiteral("Canvas");
    if (host.startsWith(QLatin1StringView("brightspace.")))
        return QStringLiteral("Brightspace");

    // The label before the last one names the site: "news.example.org" gives "Example". A host
    // with a single label, such as "localhost", is used whole.
    const QStringList labels = host.split(u'.', Qt::SkipEmptyParts);
    return capitalized(labels.size() >= 2 ? labels.at(labels.size() - 2) : host);
}

QString Resource::detail() const
{
    if (isLink()) {
        const QUrl link(value, QUrl::StrictMode);
        // Mail links have no host and show their full value.
        if (!link.isValid() || link.host().isEmpty())
            return value;
        QString path = link.path();
        if (path.endsWith(u'/'))
            path.chop(1);
        return withoutWww(link.host()) + path;
    }

    // A relative path would be looked up against whatever folder the process runs in.
    if (!value.startsWith(u'/'))
        return fileDetail(false, false, std::nullopt);
    const QFileInfo info(value);
    return fileDetail(info.exists(), info.isDir(), info.size());
}

// `exists` is tested first, so the other two arguments do not matter for a missing file.
// "report.pdf" with 1500 bytes gives "PDF" and then the size; a file with neither extension nor
// known size gives an empty string.
QString Resource::fileDetail(bool exists, bool folder, std::optional<qint64> size) const
{
    if (!exists)
        return QStringLiteral("Not found");
    if (folder)
        return QStringLiteral("Folder");

    QStringList parts;
    const QString extension = extensionOf(value.mid(value.lastIndexOf(u'/') + 1));
    if (!extension.isEmpty())
        parts.append(extension.toUpper());
    if (size)
        parts.append(formattedSize(*size));
    return parts.join(QStringLiteral(" \u00B7 "));
}

bool Resource::fileExists() const
{
    return isFile() && value.startsWith(u'/') && QFileInfo::exists(value);
}

QUrl Resource::url() const
{
    if (isFile())
        return value.startsWith(u'/') ? QUrl::fromLocalFile(value) : QUrl();
    const QUrl link(value, QUrl::StrictMode);
    // QUrl also accepts relative references such as "notes" as valid, hence the separate test for
    // a scheme.
    return link.isValid() && !link.scheme().isEmpty() ? link : QUrl();
}

bool Resource::isRefusedScheme(const QString &scheme)
{
    // The argument is lower-cased before the lookup, so entries must be lower-case, and without
    // the colon.
    static const QStringList refused = {
        QStringLiteral("javascript"),  QStringLiteral("vbscript"),   QStringLiteral("livescript"),
        QStringLiteral("jscript"),     QStringLiteral("ecmascript"), QStringLiteral("mocha"),
        QStringLiteral("data"),        QStringLiteral("blob"),       QStringLiteral("filesystem"),
        QStringLiteral("view-source"), QStringLiteral("jar"),        QStringLiteral("wyciwyg"),
    };
    return refused.contains(scheme.toLower());
}

QString Resource::refusedScheme() const
{
    if (!isLink())
        return {};
    // Read as browsers read an address: blanks, tabs and line breaks anywhere in it are
    // ignored, so "java\tscript:" is still a script.
    QString compact;
    compact.reserve(value.size());
    for (const QChar c : value) {
        // Drops the space and every control character below it, more than QString::trimmed would,
        // as they may stand in the middle of the scheme.
        if (c.unicode() > 0x20)
            compact.append(c);
    }
    const qsizetype colon = compact.indexOf(u':');
    if (colon <= 0)
        return {};
    const QString scheme = compact.left(colon).toLower();
    return isRefusedScheme(scheme) ? scheme : QString();
}
