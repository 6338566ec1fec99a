// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/firefoxsession.h"

#include "platform/profilefiles.h"

#include <QDir>

#include <lz4.h>

#include <cstdlib>
#include <cstring>

namespace FirefoxSession {

namespace {

// Unpacks a Firefox session store, picks the front page of its tabs out of the JSON, and works out
// which profile folder a browser process uses. decodeMozLz4 yields the JSON bytes that parse
// expects; parse drives a Scanner through nested callbacks and resolves 1-based positions once the
// counts are known. Separately, profileFor looks at the command line first, then at the ini files,
// and uses the profile locks to choose between defaults. Malformed input gives an empty optional
// instead of a partial session.
constexpr char kMagic[] = "mozLz40"; // with its terminating NUL: 8 bytes
// The LZ4 block starts after the 8 bytes of magic and the 4 bytes of decoded size.
constexpr qsizetype kHeader = 12;

// One usable section of profiles.ini. iniProfiles stores `path` already resolved against the root
// and drops sections without one.
struct IniProfile {
    QString name;
    QString path;
    bool isDefault = false;
};

// Reads profiles.ini-style files without QSettings' own interpretation of keys and values
// (profile paths may hold characters QSettings would unescape).
QList<QPair<QString, QList<QPair<QString, QString>>>> readIni(const QString &path)
{
    // A list keeps the sections in file order, which later becomes the order of preference between
    // default profiles.
    QList<QPair<QString, QList<QPair<QString, QString>>>> sections;
    // A file that cannot be read looks the same to callers as one without sections.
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
        // This rejects a line without '=' (-1) and one with an empty key (0). Keys ahead of the
        // first section have nowhere to go, and last() needs a section to exist.
        if (eq <= 0 || sections.isEmpty())
            continue;
        // The split is at the first '=', so "Path=a=b" keeps "a=b" as its value.
        sections.last().second.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// The first entry with exactly this key wins; a missing key gives an empty string, which callers
// compare like a value.
QString value(const QList<QPair<QString, QString>> &entries, const QString &key)
{
    for (const auto &[k, v] : entries) {
        if (k == key)
            return v;
    }
    return {};
}

// An empty path stays empty instead of turning into the root folder, so callers can test for it.
// Normalizing the rest lets the same folder reached from two files compare equal as text.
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
        // A section without IsRelative counts as relative, because the empty string differs from
        // "0".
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
    // The order is the preference: profileFor tries the locks in this order and falls back to the
    // first. One folder can be named by both ini files, hence the duplicate check.
    QStringList candidates;
    const auto addRelative = [&](const QString &path) {
        // Install sections are read without an IsRelative key, so a leading '/' decides whether
        // the path is absolute.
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

// Where a window was: "sizemode" and, for a normal one, its outer rectangle.
WindowPlace place(const QString &sizemode, qint64 x, qint64 y, qint64 width, qint64 height)
{
    using State = WindowPlace::State;
    // A size mode not listed below leaves the state as WindowPlace initializes it.
    WindowPlace place;
    if (sizemode == QLatin1StringView("normal"))
        place.state = State::normal;
    else if (sizemode == QLatin1StringView("maximized"))
        place.state = State::maximized;
    else if (sizemode == QLatin1StringView("minimized"))
        place.state = State::minimized;
    else if (sizemode == QLatin1StringView("fullscreen"))
        place.state = State::fullscreen;
    // The rectangle is kept for a normal window with a positive size below 1048576. A negative
    // position such as -1920, on a monitor left of the main one, is accepted; a missing size
    // arrives as 0 and leaves the bounds unset.
    constexpr qint64 kLimit = 1 << 20;
    if (place.state == State::normal && width > 0 && height > 0 && width < kLimit &&
        height < kLimit && std::abs(x) < kLimit && std::abs(y) < kLimit)
        place.bounds = QRect(int(x), int(y), int(width), int(height));
    return place;
}

// Turns a 1-based position into an index, or -1 when it names nothing. With three tabs, 3 gives 2,
// while 4 and the 0 of a missing key give -1.
int oneBased(qint64 value, qsizetype count)
{
    return value >= 1 && value <= count ? int(value - 1) : -1;
}

// Reads the session's JSON in one pass, decoding only the few values the front tab needs and
// skipping the rest (form data, scroll positions, closed windows) without building it.
class Scanner {
public:
    // The scanner keeps pointers into `json`, so the byte array must outlive it and stay
    // unmodified.
    explicit Scanner(const QByteArray &json)
        : m_p(json.constData()), m_end(json.constData() + json.size())
    {
    }

    // Trailing whitespace is allowed; parse uses this to refuse input with something after the
    // closing brace.
    bool atEnd()
    {
        space();
        return m_p == m_end;
    }

    // Calls `member(key)` for each member; it reads or skips the value.
    template <typename F> bool object(F &&member)
    {
        if (!enter('{'))
            return false;
        // The loop below demands at least one member, so the empty object is handled first.
        if (take('}'))
            return leave();
        // The key is a view of the raw bytes, with escapes left in. A comma must be followed by
        // another member, so a trailing comma fails. A false from `member` stops the scan, and the
        // enclosing levels pass it up.
        do {
            QByteArrayView key;
            if (!rawString(key) || !take(':') || !member(key))
                return false;
        } while (take(','));
        return take('}') && leave();
    }

    // Works like object(), but `item` takes no argument and must consume exactly one value, or the
    // check for ',' or ']' will fail.
    template <typename F> bool array(F &&item)
    {
        if (!enter('['))
            return false;
        if (take(']'))
            return leave();
        do {
            if (!item())
                return false;
        } while (take(','));
        return take(']') && leave();
    }

    // Reads a whole number leniently: a value of another kind is skipped and gives 0, which the
    // callers treat as a missing index. False means the JSON itself could not be read on.
    bool integer(qint64 &out)
    {
        space();
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == start) {
            // Not a number (null, say): no index, as when the key is missing.
            out = 0;
            // The position has not moved, so skipValue sees the value from its first byte.
            return skipValue();
        }
        bool ok = false;
        out = QByteArray(start, m_p - start).toLongLong(&ok);
        // A fraction or exponent is read past, and the number taken as not an index.
        if (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E')) {
            out = 0;
            // Scanning resumes at the '.' or 'e': for 1.5 the digits before it are already
            // consumed and ".5" goes here, leaving the position at the next comma or bracket.
            return skipNumber();
        }
        // Too many digits for 64 bits leave `ok` false; the number then counts as 0 and the scan
        // goes on.
        return ok || (out = 0, true);
    }

    // Decodes a string value. A value of another kind, such as null, is skipped and leaves `out`
    // empty, so one odd title does not cost the whole session.
    bool string(QString &out)
    {
        space();
        if (m_p < m_end && *m_p != '"') {
            out.clear();
            return skipValue();
        }
        QByteArrayView raw;
        if (!rawString(raw))
            return false;
        // Text without escapes is decoded straight from the buffer, avoiding the byte-by-byte
        // copy.
        if (!raw.contains('\\')) {
            out = QString::fromUtf8(raw);
            return true;
        }
        // Unescaped text is collected as UTF-8 bytes, because the bytes around an escape may
        // belong to multi-byte characters; the conversion to QString happens once, at the end.
        QByteArray text;
        text.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c != '\\') {
                text.append(c);
                continue;
            }
            if (++i >= raw.size())
                return false;
            switch (raw[i]) {
            case '"':
                text.append('"');
                break;
            case '\\':
                text.append('\\');
                break;
            case '/':
                text.append('/');
                break;
            case 'b':
                text.append('\b');
                break;
            case 'f':
                text.append('\f');
                break;
            case 'n':
                text.append('\n');
                break;
            case 'r':
                text.append('\r');
                break;
            case 't':
                text.append('\t');
                break;
            case 'u': {
                char32_t unit = 0;
                if (!hex4(raw, i + 1, unit))
                    return false;
                // This leaves `i` on the last hex digit, and the loop's own increment moves past
                // it.
                i += 4;
                // A high surrogate is half a character. Its partner would be another six-byte
                // escape at i + 1 to i + 6, which has to lie inside the text before it is looked
                // at.
                if (unit >= 0xd800 && unit < 0xdc00 && i + 6 < raw.size() && raw[i + 1] == '\\' &&
                    raw[i + 2] == 'u') {
                    char32_t low = 0;
                    if (hex4(raw, i + 3, low) && low >= 0xdc00 && low < 0xe000) {
                        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                        i += 6;
                    }
                }
                text.append(QString::fromUcs4(&unit, 1).toUtf8());
                break;
            }
            default:
                return false;
            }
        }
        out = QString::fromUtf8(text);
        return true;
    }

    // Moves past one value of whatever kind without storing it. Containers recurse through
    // object() and array(), so skipped data obeys the same nesting limit as data that is read.
    bool skipValue()
    {
        space();
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object([this](QByteArrayView) { return skipValue(); });
        case '[':
            return array([this] { return skipValue(); });
        case '"': {
            QByteArrayView ignored;
            return rawString(ignored);
        }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            // Whatever starts differently has to be a number; skipNumber fails when it finds no
            // number character, which rejects stray punctuation here.
            return skipNumber();
        }
    }

private:
    void space()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Consumes the character only when it matches. Otherwise the position stays on the next
    // non-blank byte, so the caller can test for another one, as with ',' and then the closing
    // bracket.
    bool take(char c)
    {
        space();
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    // Nesting is bounded so a hostile file cannot exhaust the stack.
    bool enter(char c)
    {
        if (m_depth >= 256 || !take(c))
            return false;
        ++m_depth;
        return true;
    }
    // Returns true so it can end a condition. It runs on success only: after a failed object or
    // array the depth stays raised, and the scanner should not be used further.
    bool leave()
    {
        --m_depth;
        return true;
    }
    bool word(const char *text)
    {
        const qsizetype n = qsizetype(std::strlen(text));
        if (m_end - m_p < n || std::memcmp(m_p, text, size_t(n)) != 0)
            return false;
        m_p += n;
        return true;
    }
    // Finds the end of a number without checking its grammar.
    bool skipNumber()
    {
        const char *start = m_p;
        // strchr also finds the terminating NUL of its list, so without the last test a zero byte
        // in the data would pass as part of a number.
        while (m_p < m_end && (std::strchr("+-.eE", *m_p) || (*m_p >= '0' && *m_p <= '9')) &&
               *m_p != '\0')
            ++m_p;
        return m_p != start;
    }
    // The bytes between the quotes, escapes left as they are.
    bool rawString(QByteArrayView &out)
    {
        if (!take('"'))
            return false;
        const char *start = m_p;
        for (;;) {
            // Jumping from quote to quote with memchr keeps long skipped strings, such as form
            // data, cheap.
            const char *quote =
                static_cast<const char *>(std::memchr(m_p, '"', size_t(m_end - m_p)));
            if (!quote)
                return false;
            // A quote preceded by an odd number of backslashes is part of the text.
            qsizetype slashes = 0;
            // In a\"b" the first quote follows one backslash and the search goes on; in a\\" two
            // backslashes escape each other and the quote closes the string. Stopping at `start`
            // keeps the count inside this string.
            for (const char *q = quote - 1; q >= start && *q == '\\'; --q)
                ++slashes;
            m_p = quote + 1;
            if (slashes % 2 == 0) {
                // The view points into the scanned buffer and copies nothing.
                out = QByteArrayView(start, quote - start);
                return true;
            }
        }
    }
    // Reads four hex digits of either case from index `at`, the first digit after the 'u'; "00e9"
    // gives 0xe9. It fails when fewer than four bytes remain.
    static bool hex4(QByteArrayView raw, qsizetype at, char32_t &out)
    {
        if (at + 4 > raw.size())
            return false;
        out = 0;
        for (qsizetype i = at; i < at + 4; ++i) {
            const char c = raw[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            out = out << 4 | char32_t(digit);
        }
        return true;
    }

    const char *m_p;
    const char *m_end;
    int m_depth = 0;
};

// One tab: the url and title of the entry its 1-based "index" names (the last when missing).
bool readTab(Scanner &in, BrowserTab &tab)
{
    // "index" may come before or after "entries", so the history is collected and the choice made
    // after the object ends.
    QList<BrowserTab> entries;
    qint64 index = 0;
    const bool ok = in.object([&](QByteArrayView key) {
        if (key == "index")
            return in.integer(index);
        if (key != "entries")
            return in.skipValue();
        return in.array([&] {
            BrowserTab entry;
            const bool read = in.object([&](QByteArrayView entryKey) {
                if (entryKey == "url")
                    return in.string(entry.url);
                if (entryKey == "title")
                    return in.string(entry.title);
                return in.skipValue();
            });
            entries.append(entry);
            return read;
        });
    });
    if (index < 1)
        index = entries.size();
    // An index past the end, such as 5 with three entries, leaves `tab` as it was passed in. The
    // tab still counts as read, so the positions of the tabs after it do not shift.
    if (index >= 1 && index <= entries.size())
        tab = entries.at(index - 1);
    return ok;
}

} // namespace

std::optional<QByteArray> decodeMozLz4(const QByteArray &data)
{
    // The length test comes first, so the comparison and the four size bytes read below stay
    // inside the data.
    if (data.size() < kHeader || std::memcmp(data.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    // Unsigned bytes keep values from 0x80 up from turning negative. Assembling them by shifts
    // works for either host byte order: 00 10 00 00 gives 4096.
    const auto *size = reinterpret_cast<const unsigned char *>(data.constData() + 8);
    const quint32 decoded =
        quint32(size[0]) | quint32(size[1]) << 8 | quint32(size[2]) << 16 | quint32(size[3]) << 24;
    // The size is a claim made by the file, so it is bounded before that much memory is allocated.
    if (decoded == 0 || decoded > quint32(ProfileFiles::kMaxSessionBytes))
        return std::nullopt;
    QByteArray out(qsizetype(decoded), Qt::Uninitialized);
    // LZ4 writes at most `decoded` bytes and returns a negative number for a malformed block, so
    // one comparison catches both broken and short output.
    const int written = LZ4_decompress_safe(data.constData() + kHeader, out.data(),
                                            int(data.size() - kHeader), int(decoded));
    if (written != int(decoded))
        return std::nullopt;
    return out;
}

std::optional<BrowserSession> parse(const QByteArray &json)
{
    Scanner in(json);
    BrowserSession session;
    qint64 selectedWindow = 0;
    bool sawWindows = false;
    const bool ok = in.object([&](QByteArrayView key) {
        if (key == "windows") {
            // Separates {"windows":[]}, a session with no windows, from an object without that
            // key, which is refused as not a session.
            sawWindows = true;
            return in.array([&] {
                BrowserWindow window;
                qint64 selected = 0;
                qint64 x = 0;
                qint64 y = 0;
                qint64 width = 0;
                qint64 height = 0;
                QString sizemode;
                const bool read = in.object([&](QByteArrayView windowKey) {
                    if (windowKey == "selected")
                        return in.integer(selected);
                    if (windowKey == "screenX")
                        return in.integer(x);
                    if (windowKey == "screenY")
                        return in.integer(y);
                    if (windowKey == "width")
                        return in.integer(width);
                    if (windowKey == "height")
                        return in.integer(height);
                    if (windowKey == "sizemode")
                        return in.string(sizemode);
                    if (windowKey != "tabs")
                        return in.skipValue();
                    return in.array([&] {
                        BrowserTab tab;
                        // The comma expression appends the tab when readTab succeeded and then
                        // yields true for the scanner.
                        return readTab(in, tab) && (window.tabs.append(tab), true);
                    });
                });
                // "selected" can precede "tabs" in the file, so it is checked against the tab
                // count after the whole window has been read.
                window.selected = oneBased(selected, window.tabs.size());
                window.place = place(sizemode, x, y, width, height);
                session.windows.append(window);
                return read;
            });
        }
        if (key == "selectedWindow")
            return in.integer(selectedWindow);
        return in.skipValue();
    });
    if (!ok || !in.atEnd() || !sawWindows)
        return std::nullopt;
    session.selectedWindow = oneBased(selectedWindow, session.windows.size());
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
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments.at(i);
        // Dropping one dash lets the comparisons below cover "--profile" as well as "-profile".
        if (argument.startsWith(QLatin1StringView("--")))
            argument.remove(0, 1);
        QString next = i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument.compare(QLatin1StringView("-profile"), Qt::CaseInsensitive) == 0) {
            // A -profile without a folder gives no answer instead of a guess at the default.
            if (next.isEmpty())
                return std::nullopt;
            // An explicit folder returns at once and so beats a -P name wherever that stands.
            return QDir::cleanPath(QDir::isAbsolutePath(next) ? next : cwd + u'/' + next);
        }
        // A -P followed by another option carries no name. Of several names the last one counts.
        if (argument == QLatin1StringView("-P") && !next.startsWith(u'-'))
            named = next;
    }
    if (!named.isEmpty()) {
        for (const IniProfile &profile : iniProfiles(root)) {
            if (profile.name == named)
                return profile.path;
        }
        // An unknown name does not fall back to the default profile, which would belong to a
        // different session.
        return std::nullopt;
    }
    const QStringList candidates = defaultProfiles(root);
    if (candidates.isEmpty())
        return std::nullopt;
    // Several installs can each have a default, so a lock held by this process decides before mere
    // order does.
    for (const QString &candidate : candidates) {
        if (ProfileFiles::lockOwner(candidate + QLatin1StringView("/lock")) == pid)
            return candidate;
    }
    // Another profile of this root may be the one in use; its lock says so.
    for (const QString &candidate : profiles(root)) {
        if (ProfileFiles::lockOwner(candidate + QLatin1StringView("/lock")) == pid)
            return candidate;
    }
    // No lock names the process, so this is the most likely profile, not a confirmed one.
    return candidates.first();
}

} // namespace FirefoxSession
