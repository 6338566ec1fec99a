// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gnomeshortcut.h"

#include "platform/portalshortcut.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Gives Stowly a system-wide key by writing a custom shortcut into GNOME's settings through the
// gsettings tool, and finds or frees bindings that already use the key. Values travel as GVariant
// text: quoted and listText write it, GnomeShortcut::strings reads it back. refresh finds Stowly's
// own entry and records it in m_path and m_binding; setUp and remove call it themselves, while
// clash relies on m_path being current to leave that entry out. A failed gsettings call leaves its
// reason in m_error.
const QString mediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
// Besides GNOME's own media bindings, this schema holds the list of paths of the user's custom
// shortcuts; an entry missing from that list is not an active shortcut.
const QString customList = QStringLiteral("custom-keybindings");
const QString customSchema =
    QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
// Settings paths end in a slash, and so do the entries built from this one.
const QString customBase =
    QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
// GNOME's own bindings, in the order a clash is reported.
const QStringList bindingSchemas = {
    QStringLiteral("org.gnome.desktop.wm.keybindings"),
    QStringLiteral("org.gnome.shell.keybindings"),
    QStringLiteral("org.gnome.mutter.keybindings"),
    QStringLiteral("org.gnome.mutter.wayland.keybindings"),
    mediaKeys,
};
// The limit holds for one gsettings call; a method that makes several can wait longer in total.
constexpr int gsettingsTimeoutMs = 5000;

// GVariant text of a string (single-quoted, with backslash escapes).
QString quoted(const QString &text)
{
    QString escaped = text;
    // Backslashes go first; in the other order, the backslash added before a quote would itself be
    // doubled. The text it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

QString listText(const QStringList &items)
{
    // An empty array has no element to show its type, so the text has to name it as an array of
    // strings.
    if (items.isEmpty())
        return QStringLiteral("@as []");
    QStringList parts;
    for (const QString &item : items)
        parts.append(quoted(item));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// Modifier bits and the lower-case key name of an accelerator.
struct Keys {
    int modifiers = 0;
    QString key;
};

// Reduces an accelerator to a form that ignores case, modifier order and aliases:
// "<Control><Shift>F5" and "<shift><primary>f5" both give modifiers 1 | 4 = 5 and the key "f5".
Keys parse(const QString &accelerator)
{
    // Modifiers not recognized below share the bit `other`, so such a binding still differs from
    // the same key without them.
    enum { control = 1, alt = 2, shift = 4, super = 8, other = 16 };
    Keys keys;
    QString rest = accelerator.trimmed();
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        // Without a closing bracket the rest is taken as the key name, which also ends the loop.
        if (end < 0)
            break;
        const QString name = rest.mid(1, end - 1).toLower();
        if (name == QLatin1String("control") || name == QLatin1String("ctrl") ||
            name == QLatin1String("primary") || name == QLatin1String("ctl"))
            keys.modifiers |= control;
        else if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
            keys.modifiers |= alt;
        else if (name == QLatin1String("shift") || name == QLatin1String("shft"))
            keys.modifiers |= shift;
        else if (name == QLatin1String("super") || name == QLatin1String("mod4"))
            keys.modifiers |= super;
        else
            keys.modifiers |= other;
        rest = rest.mid(end + 1);
    }
    keys.key = rest.toLower();
    return keys;
}

} // namespace

GnomeShortcut::GnomeShortcut(QString program) : m_program(std::move(program)) {}

bool GnomeShortcut::available()
{
    // The variable is a colon-separated list, so "ubuntu:GNOME" counts as GNOME too.
    const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    const bool gnome = std::any_of(desktops.cbegin(), desktops.cend(), [](const QByteArray &d) {
        return d.compare("GNOME", Qt::CaseInsensitive) == 0;
    });
    if (!gnome || QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return false;
    QProcess process;
    process.start(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")});
    // The wait also fails when the program could not be started.
    if (!process.waitForFinished(gsettingsTimeoutMs) || process.exitCode() != 0)
        return false;
    // The custom entry schema has no fixed path and is not among those listed here, so its parent
    // is looked up: dropping the last part leaves the media-keys schema. Splitting into lines
    // makes this a whole-name match.
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(u'\n')
        .contains(customSchema.section(u'.', 0, -2));
}

// Rewrites a portal trigger in GNOME's notation, for example "CTRL+ALT+s" as "<Control><Alt>s".
// Empty when the portal has no name for the key.
QString GnomeShortcut::accelerator(const Shortcut &shortcut)
{
    // The portal's trigger names keys by their keysyms, as GNOME does.
    const QString trigger = PortalShortcut::trigger(shortcut);
    if (trigger.isEmpty())
        return {};
    QStringList parts = trigger.split(u'+');
    const QString key = parts.takeLast();
    QString text;
    for (const QString &part : parts) {
        if (part == QLatin1String("CTRL"))
            text += QStringLiteral("<Control>");
        else if (part == QLatin1String("ALT"))
            text += QStringLiteral("<Alt>");
        else if (part == QLatin1String("SHIFT"))
            text += QStringLiteral("<Shift>");
        else if (part == QLatin1String("LOGO"))
            text += QStringLiteral("<Super>");
    }
    return text + key;
}

bool GnomeShortcut::sameKeys(const QString &a, const QString &b)
{
    const Keys first = parse(a), second = parse(b);
    // An accelerator without a key equals nothing, not even another empty one, so disabled
    // bindings do not show up as clashes.
    return !first.key.isEmpty() && first.modifiers == second.modifiers && first.key == second.key;
}

// Collects the quoted strings of a value, whatever surrounds them: "['a', 'b']" gives two items,
// "@as []" none. A plain string value gives one item, which is why callers read single settings
// with value(0) or first().
QStringList GnomeShortcut::strings(const QString &variantText)
{
    // GVariant quotes a string in single quotes, or in double quotes when it holds a single one.
    static const QRegularExpression string(
        QStringLiteral(R"re('((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression escape(QStringLiteral(R"(\\(.))"));
    QStringList items;
    for (auto it = string.globalMatch(variantText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The start is -1 for a group that took no part in the match. Testing the captured text
        // instead would confuse an empty '' with the double-quoted form.
        QString item = match.captured(match.capturedStart(1) >= 0 ? 1 : 2);
        // Matching from left to right takes an escaped backslash as one pair, which undoes what
        // quoted() does.
        item.replace(escape, QStringLiteral("\\1"));
        items.append(item);
    }
    return items;
}

// Returns the lowest free number: with custom0 and custom2 taken, custom1. The loop ends because
// `taken` is finite.
QString GnomeShortcut::freePath(const QStringList &taken)
{
    const QSet<QString> used(taken.cbegin(), taken.cend());
    for (int n = 0;; ++n) {
        const QString path = customBase + QStringLiteral("custom%1/").arg(n);
        if (!used.contains(path))
            return path;
    }
}

// Runs gsettings and returns its trimmed output, or nothing with the reason in m_error. Arguments
// are passed as a list, so no shell interprets them. Success does not clear an earlier m_error,
// which therefore means something only after a failure.
std::optional<QString> GnomeShortcut::run(const QStringList &arguments) const
{
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForFinished(gsettingsTimeoutMs)) {
        process.kill();
        // The killed process is waited for, so the QProcess is not destroyed while it still runs.
        process.waitForFinished();
        m_error = QStringLiteral("gsettings did not answer");
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        if (m_error.isEmpty())
            m_error = QStringLiteral("gsettings failed");
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

std::optional<QString> GnomeShortcut::get(const QString &schema, const QString &key) const
{
    return run({QStringLiteral("get"), schema, key});
}

// `value` must already be GVariant text, as made by quoted() or listText().
bool GnomeShortcut::set(const QString &schema, const QString &key, const QString &value)
{
    return run({QStringLiteral("set"), schema, key, value}).has_value();
}

// gsettings addresses a schema without a fixed path as "schema:path".
QString GnomeShortcut::entrySchema(const QString &path) const
{
    return customSchema + u':' + path;
}

QString GnomeShortcut::command() const
{
    // GNOME splits the command line as a shell would.
    QString program = m_program;
    // A program in "/opt/my apps" is wrapped in single quotes. A quote inside it becomes '\'' ,
    // which closes the quoting, adds a literal quote and opens it again. This is for the
    // shell-like split and comes before the GVariant quoting in setUp.
    if (program.contains(u' ') || program.contains(u'\'') || program.contains(u'"'))
        program = u'\'' + program.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return program + QStringLiteral(" toggle");
}

bool GnomeShortcut::isStowlyCommand(const QString &command) const
{
    // Stowly's entry, also when the program has moved since it was written.
    static const QRegularExpression form(QStringLiteral(R"(^'?(.*/)?stowly'?\s+toggle\s*$)"));
    return form.match(command.trimmed()).hasMatch();
}

// Looks through the listed custom shortcuts for the first whose command is Stowly's. Both fields
// are cleared beforehand, so a failed read leaves no stale entry behind.
void GnomeShortcut::refresh()
{
    m_path.clear();
    m_binding.clear();
    const std::optional<QString> list = get(mediaKeys, customList);
    if (!list)
        return;
    for (const QString &path : strings(*list)) {
        const std::optional<QString> command = get(entrySchema(path), QStringLiteral("command"));
        const QStringList commands = command ? strings(*command) : QStringList();
        if (!commands.isEmpty() && isStowlyCommand(commands.first())) {
            m_path = path;
            const std::optional<QString> binding =
                get(entrySchema(path), QStringLiteral("binding"));
            const QStringList bindings = binding ? strings(*binding) : QStringList();
            // An entry without a binding gives an empty string here.
            m_binding = bindings.value(0);
            return;
        }
    }
}

std::optional<GnomeShortcut::Clash> GnomeShortcut::clash(const Shortcut &shortcut) const
{
    const QString wanted = accelerator(shortcut);
    if (wanted.isEmpty())
        return std::nullopt;
    for (const QString &schema : bindingSchemas) {
        // One call lists a schema's keys with their values, which saves starting a process per
        // key.
        const std::optional<QString> listing = run({QStringLiteral("list-recursively"), schema});
        if (!listing)
            continue; // a schema this GNOME does not have
        for (const QString &line : listing->split(u'\n')) {
            // "<schema> <key> <value>"
            const QString key = line.section(u' ', 1, 1);
            // The values of this key are paths, not accelerators; the entries behind them are
            // checked further down.
            if (key.isEmpty() || key == customList)
                continue;
            // The value is the rest of the line, since lists contain spaces. Values without
            // strings, such as numbers, yield nothing to compare.
            const QStringList accelerators = strings(line.section(u' ', 2));
            const auto same = std::find_if(
                accelerators.cbegin(), accelerators.cend(),
                [&wanted](const QString &accelerator) { return sameKeys(accelerator, wanted); });
            if (same == accelerators.cend())
                continue;
            const std::optional<QString> description =
                run({QStringLiteral("describe"), schema, key});
            // The first line of the description, without its full stop, names the action to the
            // user; the key name stands in when there is none.
            QString action = description ? description->section(u'\n', 0, 0).trimmed() : key;
            if (action.endsWith(u'.'))
                action.chop(1);
            return Clash{schema, key, action.isEmpty() ? key : action, *same, false};
        }
    }
    // The user's other custom shortcuts.
    const std::optional<QString> list = get(mediaKeys, customList);
    for (const QString &path : list ? strings(*list) : QStringList()) {
        // Stowly's own entry is no clash. It is known here through m_path, so refresh() has to
        // have run before.
        if (path == m_path)
            continue;
        const std::optional<QString> binding = get(entrySchema(path), QStringLiteral("binding"));
        const QString accelerator = binding ? strings(*binding).value(0) : QString();
        if (accelerator.isEmpty() || !sameKeys(accelerator, wanted))
            continue;
        const std::optional<QString> name = get(entrySchema(path), QStringLiteral("name"));
        // The schema carries the entry's path, so it addresses this one shortcut. The final true
        // marks it as the user's own, which free() refuses to change.
        return Clash{entrySchema(path), QStringLiteral("binding"),
                     name ? strings(*name).value(0) : path, accelerator, true};
    }
    return std::nullopt;
}

bool GnomeShortcut::setUp(const Shortcut &shortcut)
{
    const QString wanted = accelerator(shortcut);
    if (wanted.isEmpty()) {
        m_error = shortcut.displayText() + QStringLiteral(" has no name in GNOME's settings");
        return false;
    }
    // An entry written earlier is found again and updated in place, so repeated calls do not add
    // duplicates.
    refresh();
    const std::optional<QString> list = get(mediaKeys, customList);
    if (!list)
        return false;
    const QStringList paths = strings(*list);
    QString path = m_path;
    if (path.isEmpty()) {
        // A path that no entry lists and that holds nothing left over from an earlier one.
        QStringList taken = paths;
        for (;;) {
            path = freePath(taken);
            const std::optional<QString> command =
                get(entrySchema(path), QStringLiteral("command"));
            if (!command)
                return false;
            // Settings can outlive their place in the list. Somebody else's leftover command makes
            // the path count as taken; an empty one or Stowly's own may be overwritten.
            const QString leftOver = strings(*command).value(0);
            if (leftOver.isEmpty() || isStowlyCommand(leftOver))
                break;
            // Adding the path makes freePath move on to the next number.
            taken.append(path);
        }
    }
    const QString schema = entrySchema(path);
    // The fields of a new entry are written before its path is listed, so GNOME does not see it
    // half filled. The command is quoted twice, for the shell-like split and for GVariant.
    if (!set(schema, QStringLiteral("name"), quoted(QStringLiteral("Show Stowly"))) ||
        !set(schema, QStringLiteral("command"), quoted(command())) ||
        !set(schema, QStringLiteral("binding"), quoted(wanted)))
        return false;
    if (!paths.contains(path)) {
        // Read again right before the write, so an entry added meanwhile is kept.
        const std::optional<QString> current = get(mediaKeys, customList);
        if (!current)
            return false;
        QStringList updated = strings(*current);
        updated.append(path);
        if (!set(mediaKeys, customList, listText(updated)))
            return false;
    }
    // The fields change after the writes have succeeded, so a failure does not make them claim a
    // binding that was not set.
    m_path = path;
    m_binding = wanted;
    return true;
}

bool GnomeShortcut::remove()
{
    refresh();
    // With no entry found there is nothing to undo, and that counts as success.
    if (m_path.isEmpty())
        return true;
    const std::optional<QString> list = get(mediaKeys, customList);
    if (!list)
        return false;
    QStringList paths = strings(*list);
    paths.removeAll(m_path);
    // Unlisting comes first: if it fails, the entry is still complete and working.
    if (!set(mediaKeys, customList, listText(paths)))
        return false;
    const QString schema = entrySchema(m_path);
    // The results are ignored because the entry is already inactive. Should a command remain,
    // setUp recognizes it as Stowly's and can reuse the path.
    for (const QString &key :
         {QStringLiteral("name"), QStringLiteral("command"), QStringLiteral("binding")})
        run({QStringLiteral("reset"), schema, key});
    m_path.clear();
    m_binding.clear();
    return true;
}

bool GnomeShortcut::free(const Clash &clash)
{
    if (clash.custom) {
        m_error = QStringLiteral("that key belongs to one of your own shortcuts");
        return false;
    }
    // The value is read afresh, so the action keeps its other accelerators as they are now.
    const std::optional<QString> value = get(clash.schema, clash.key);
    if (!value)
        return false;
    QStringList accelerators = strings(*value);
    // Comparing by keys also removes other spellings of the same binding, such as <Primary>a
    // beside <Control>a.
    accelerators.removeIf(
        [&clash](const QString &accelerator) { return sameKeys(accelerator, clash.accelerator); });
    // When the last accelerator goes, an empty array is written, which leaves the action without a
    // key.
    return set(clash.schema, clash.key, listText(accelerators));
}
