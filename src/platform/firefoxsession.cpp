#include "platform/firefoxsession.h"

#include "platform/profilefiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <lz4.h>

#include <cstring>

namespace FirefoxSession {

namespace {

constexpr char kMagic[] = "mozLz40"; // with its terminating NUL: 8 bytes
constexpr qsizetype kHeader = 12;

struct IniProfile {
    QString name;
    QString path;
    bool isDefault = false;
};

// Reads profiles.ini-style files without QSettings' own interpretation of keys and values
// (profile paths may hold characters QSettings would unescape).
QList<QPair<QString, QList<QPair<QString, QString>>>> readIni(const QString &path)
{
    QList<QPair<QString, QList<QPair<QString, QString>>>> sections;
    const std::optional<QByteArray> data = ProfileFiles::readSmall(path);
    if (!data)
        return sections;
    for (const QByteArray &raw : data->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || sections.isEmpty())
            continue;
        sections.last().second.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

QString value(const QList<QPair<QString, QString>> &entries, const QString &key)
{
    for (const auto &[k, v] : entries) {
        if (k == key)
            return v;
    }
    return {};
}

QString resolve(const QString &root, const QString &path, bool relative)
{
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(relative ? root + u'/' + path : path);
}

QList<IniProfile> iniProfiles(const QString &root)
{
    QList<IniProfile> result;
    for (const auto &[section, entries] : readIni(root + QLatin1StringView("/profiles.ini"))) {
        if (!section.startsWith(QLatin1StringView("Profile")))
            continue;
        const bool relative = value(entries, QStringLiteral("IsRelative")) != u'0';
        const QString path = resolve(root, value(entries, QStringLiteral("Path")), relative);
        if (!path.isEmpty())
            result.append({value(entries, QStringLiteral("Name")), path,
                           value(entries, QStringLiteral("Default")) == u'1'});
    }
    return result;
}

// Install defaults first (what current Firefox starts with), then the old Default=1 profile.
QStringList defaultProfiles(const QString &root)
{
    QStringList candidates;
    const auto addRelative = [&](const QString &path) {
        const QString full = resolve(root, path, !path.startsWith(u'/'));
        if (!full.isEmpty() && !candidates.contains(full))
            candidates.append(full);
    };
    for (const auto &[section, entries] : readIni(root + QLatin1StringView("/installs.ini")))
        addRelative(value(entries, QStringLiteral("Default")));
    const auto profilesIni = readIni(root + QLatin1StringView("/profiles.ini"));
    for (const auto &[section, entries] : profilesIni) {
        if (section.startsWith(QLatin1StringView("Install")))
            addRelative(value(entries, QStringLiteral("Default")));
    }
    for (const IniProfile &profile : iniProfiles(root)) {
        if (profile.isDefault && !candidates.contains(profile.path))
            candidates.append(profile.path);
    }
    return candidates;
}

int oneBased(const QJsonObject &object, QLatin1StringView key, qsizetype count)
{
    const int index = object.value(key).toInt(0) - 1;
    return index >= 0 && index < count ? index : -1;
}

} // namespace

std::optional<QByteArray> decodeMozLz4(const QByteArray &data)
{
    if (data.size() < kHeader || std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const auto *size = reinterpret_cast<const unsigned char *>(data.constData() + 8);
    const quint32 decoded =
        quint32(size[0]) | quint32(size[1]) << 8 | quint32(size[2]) << 16 | quint32(size[3]) << 24;
    if (decoded == 0 || decoded > quint32(ProfileFiles::kMaxSessionBytes))
        return std::nullopt;
    QByteArray out(qsizetype(decoded), Qt::Uninitialized);
    const int written = LZ4_decompress_safe(data.constData() + kHeader, out.data(),
                                            int(data.size() - kHeader), int(decoded));
    if (written != int(decoded))
        return std::nullopt;
    return out;
}

std::optional<BrowserSession> parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue windowsValue = root.value(QLatin1StringView("windows"));
    if (!windowsValue.isArray())
        return std::nullopt;

    BrowserSession session;
    const QJsonArray windows = windowsValue.toArray();
    for (const QJsonValue &windowValue : windows) {
        const QJsonObject windowObject = windowValue.toObject();
        const QJsonArray tabs = windowObject.value(QLatin1StringView("tabs")).toArray();
        BrowserWindow window;
        for (const QJsonValue &tabValue : tabs) {
            const QJsonObject tabObject = tabValue.toObject();
            const QJsonArray entries = tabObject.value(QLatin1StringView("entries")).toArray();
            // "index" is 1-based; a missing one means the last entry.
            int index = tabObject.value(QLatin1StringView("index")).toInt(int(entries.size())) - 1;
            BrowserTab tab;
            if (index >= 0 && index < entries.size()) {
                const QJsonObject entry = entries.at(index).toObject();
                tab.url = entry.value(QLatin1StringView("url")).toString();
                tab.title = entry.value(QLatin1StringView("title")).toString();
            }
            window.tabs.append(tab);
        }
        window.selected = oneBased(windowObject, QLatin1StringView("selected"), window.tabs.size());
        session.windows.append(window);
    }
    session.selectedWindow =
        oneBased(root, QLatin1StringView("selectedWindow"), session.windows.size());
    return session;
}

QStringList profiles(const QString &root)
{
    QStringList paths;
    for (const IniProfile &profile : iniProfiles(root))
        paths.append(profile.path);
    return paths;
}

std::optional<QString> profileFor(const QStringList &arguments, const QString &cwd,
                                  const QString &root, qint64 pid)
{
    QString named;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        if (argument.startsWith(QLatin1StringView("--")))
            argument.remove(0, 1);
        QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument.compare(QLatin1StringView("-profile"), Qt::CaseInsensitive) == 0) {
            if (next.isEmpty())
                return std::nullopt;
            return QDir::cleanPath(QDir::isAbsolutePath(next) ? next : cwd + u'/' + next);
        }
        if (argument == QLatin1StringView("-P") && !next.startsWith(u'-'))
            named = next;
    }
    if (!named.isEmpty()) {
        for (const IniProfile &profile : iniProfiles(root)) {
            if (profile.name == named)
                return profile.path;
        }
        return std::nullopt;
    }
    const QStringList candidates = defaultProfiles(root);
    if (candidates.isEmpty())
        return std::nullopt;
    for (const QString &candidate : candidates) {
        if (ProfileFiles::lockOwner(candidate + QLatin1StringView("/lock")) == pid)
            return candidate;
    }
    // Another profile of this root may be the one in use; its lock says so.
    for (const QString &candidate : profiles(root)) {
        if (ProfileFiles::lockOwner(candidate + QLatin1StringView("/lock")) == pid)
            return candidate;
    }
    return candidates.first();
}

} // namespace FirefoxSession
