// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsbridge.h"

#include "model/spacecolor.h"
#include "platform/autostart.h"

#include <QDir>
#include <QTimer>

#include <cmath>

// Stands between the settings views and the store, the preferences, the autostart entry and
// GNOME's keyboard settings: getters build their rows afresh, edits are passed on, and changes
// come back as signals to forward. The largest part is a small state machine for the toggle
// binding, in which refreshGnome() settles on an empty state, "set", "offer" or "clash" with a
// text to match. The actions on GNOME's settings lead back to it. m_clash and m_gnomeSuggestion
// carry its findings to takeFromGnome() and useGnomeSuggestion().
const QString SettingsBridge::autostartError =
    QStringLiteral("Couldn't change this — Stowly could not update its autostart entry.");

SettingsBridge::SettingsBridge(QObject *parent) : QObject(parent) {}

SettingsBridge::~SettingsBridge() = default;

void SettingsBridge::setStore(Store *store)
{
    if (m_store == store)
        return;
    // Without this the old store's signals would go on announcing changes in data that is no
    // longer shown.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &Store::spacesChanged, this, &SettingsBridge::spacesChanged);
        // Forwarded as spacesChanged as well, because activeSpaceId() depends on the index.
        connect(m_store, &Store::activeIndexChanged, this, &SettingsBridge::spacesChanged);
        connect(m_store, &Store::accentColorChanged, this, &SettingsBridge::accentChanged);
    }
    // Announced for a null store too: spaces() is then empty and accent() falls back to blue.
    Q_EMIT storeChanged();
    Q_EMIT spacesChanged();
    Q_EMIT accentChanged();
}

void SettingsBridge::setPrefs(Prefs *prefs)
{
    if (m_prefs == prefs)
        return;
    if (m_prefs)
        disconnect(m_prefs, nullptr, this, nullptr);
    m_prefs = prefs;
    if (m_prefs)
        connect(m_prefs, &Prefs::shortcutsChanged, this, &SettingsBridge::shortcutRowsChanged);
    // Connected after the rows' signal, so on a direct call the rows are announced first and the
    // GNOME entry follows.
    if (m_prefs)
        connect(m_prefs, &Prefs::shortcutsChanged, this, &SettingsBridge::followToggleBinding);
    Q_EMIT prefsChanged();
    Q_EMIT shortcutRowsChanged();
}

void SettingsBridge::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
    // The accent is computed for the current appearance, so it changes along with the flag.
    Q_EMIT accentChanged();
}

void SettingsBridge::setHotKeyProblem(const QString &problem)
{
    if (m_hotKeyProblem == problem)
        return;
    m_hotKeyProblem = problem;
    Q_EMIT hotKeyProblemChanged();
    Q_EMIT shortcutRowsChanged();
    // Whether a problem is present decides if refreshGnome() treats the binding as already in
    // force, so the state is worked out again.
    if (m_gnome)
        refreshGnome();
}

void SettingsBridge::setHotKeyWay(const QString &way)
{
    if (m_hotKeyWay == way)
        return;
    m_hotKeyWay = way;
    // The way shares the problem's signal. The clash check reads the new way the next time
    // refreshGnome() runs.
    Q_EMIT hotKeyProblemChanged();
    Q_EMIT shortcutRowsChanged();
}

void SettingsBridge::setGnomeShortcut(GnomeShortcut *shortcut)
{
    // Null is accepted: the refresh then clears the state and the text.
    m_gnome = shortcut;
    refreshGnome();
}

QString SettingsBridge::gnomeTaken() const
{
    // This is the current toggle binding as shown, whether or not GNOME holds the key.
    return m_prefs ? m_prefs->shortcuts().toggle.displayText() : QString();
}

void SettingsBridge::setGnome(const QString &state, const QString &text)
{
    if (m_gnomeState == state && m_gnomeText == text)
        return;
    // shortcutRows() has its own wording for "set", so entering or leaving that state announces
    // the rows: "offer" to "set" does, "offer" to "clash" does not.
    const bool rowsChange =
        (m_gnomeState == QLatin1String("set")) != (state == QLatin1String("set"));
    m_gnomeState = state;
    m_gnomeText = text;
    Q_EMIT gnomeChanged();
    if (rowsChange)
        Q_EMIT shortcutRowsChanged();
}

void SettingsBridge::refreshGnome()
{
    // Forgotten first, so takeFromGnome() cannot act on a clash that this run no longer finds.
    m_clash.reset();
    if (!m_gnome || !m_prefs) {
        setGnome({}, {});
        return;
    }
    m_gnome->refresh();
    const Shortcut toggle = m_prefs->shortcuts().toggle;
    const QString wanted = GnomeShortcut::accelerator(toggle);
    // An entry counts as set only while its keys match the current binding. One that still holds
    // the previous keys falls through to the clash check and is moved further down.
    if (m_gnome->isSetUp() && GnomeShortcut::sameKeys(m_gnome->binding(), wanted)) {
        setGnome(QStringLiteral("set"), QStringLiteral("Set in GNOME's keyboard settings: ") +
                                            toggle.displayText() +
                                            QStringLiteral(" runs “stowly toggle”."));
        return;
    }
    if (!m_gnome->isSetUp() && m_hotKeyProblem.isEmpty()) {
        // The binding is in force another way. Through the desktop portal (GNOME 48 on) it is
        // only as good as GNOME lets it be: GNOME's own bindings keep their keys, and the
        // portal does not say so.
        m_clash = portalInForce() ? m_gnome->clash(toggle) : std::nullopt;
        // The binding already works and nothing stands in its way, so the state stays empty.
        if (!m_clash) {
            setGnome({}, {});
            return;
        }
        // GNOME keeps the key the user confirmed for the portal, whatever Stowly asks later: it
        // is changed in GNOME's settings, or GNOME's own binding gives it up.
        m_gnomeSuggestion = {};
        QString text = clashOpening(toggle) +
                       QStringLiteral(", so GNOME keeps it from the desktop portal's shortcut. "
                                      "Choose another key for “Show Stowly” in GNOME's Settings "
                                      "→ Apps → Stowly");
        // Taking the key away is offered only for GNOME's own bindings, since takeFromGnome()
        // leaves the user's custom shortcuts alone.
        text += m_clash->custom ? QStringLiteral(".")
                                : QStringLiteral(", or take ") + toggle.displayText() +
                                      QStringLiteral(" away from GNOME.");
        setGnome(QStringLiteral("clash"), text);
        return;
    }
    // Tested only now because a binding in force another way, handled above, needs no GNOME
    // spelling.
    if (wanted.isEmpty()) {
        setGnome(QStringLiteral("offer"),
                 toggle.displayText() +
                     QStringLiteral(" cannot be written in GNOME's keyboard settings. Choose "
                                    "another shortcut."));
        return;
    }
    m_clash = m_gnome->clash(toggle);
    if (!m_clash) {
        // setUpGnomeShortcut() calls this method again after a successful write, and that inner
        // run ends in the "set" branch once the entry holds the wanted keys.
        if (m_gnome->isSetUp()) {
            // The binding was recorded anew: the entry follows it.
            setUpGnomeShortcut();
            return;
        }
        setGnome(QStringLiteral("offer"),
                 QStringLiteral("Stowly can add “Show Stowly” to GNOME's keyboard settings as ") +
                     toggle.displayText() +
                     QStringLiteral(": GNOME then runs “stowly toggle” for it. Your own "
                                    "shortcuts stay as they are."));
        return;
    }
    // Worked out before the text, which offers the combination by name when there is one.
    m_gnomeSuggestion = freeGnomeCombination(toggle);
    QString text = clashOpening(toggle) +
                   (m_clash->custom ? QStringLiteral(" in GNOME's keyboard settings, so GNOME "
                                                     "would not pass it to Stowly.")
                                    : QStringLiteral(", so GNOME would not pass it to Stowly."));
    if (m_gnome->isSetUp())
        text += QStringLiteral(" GNOME's keyboard settings keep the shortcut Stowly set before.");
    // Key code 0 means that freeGnomeCombination() found all four candidates in use.
    if (m_gnomeSuggestion.keyCode != 0)
        text += QStringLiteral(" ") + m_gnomeSuggestion.displayText() +
                QStringLiteral(" is free: use it instead") +
                (m_clash->custom ? QStringLiteral(", or record another shortcut.")
                                 : QStringLiteral(", or take ") + toggle.displayText() +
                                       QStringLiteral(" away from GNOME."));
    else
        text += QStringLiteral(" Record another shortcut.");
    setGnome(QStringLiteral("clash"), text);
}

bool SettingsBridge::portalInForce() const
{
    // The portal itself is not asked. Its part is concluded from there being no GNOME entry of
    // Stowly's, no registration problem and a way that has been named.
    return m_gnome && !m_gnome->isSetUp() && m_hotKeyProblem.isEmpty() && !m_hotKeyWay.isEmpty();
}

QString SettingsBridge::clashOpening(const Shortcut &toggle) const
{
    // Callers fill m_clash first, as it is dereferenced here without a test.
    return toggle.displayText() +
           (m_clash->custom ? QStringLiteral(" already runs your shortcut “")
                            : QStringLiteral(" is GNOME's own key for “")) +
           m_clash->action + QStringLiteral("”");
}

Shortcut SettingsBridge::freeGnomeCombination(const Shortcut &toggle) const
{
    // The key code of the default toggle binding, Alt+Space, so every suggestion keeps the Space
    // key and varies only the modifiers.
    const quint16 space = 49;
    const Shortcuts &shortcuts = m_prefs->shortcuts();
    // Tried in this order: Ctrl+Alt, Alt+Shift, Ctrl+Shift, Super+Alt. With Alt+Space clashing,
    // Ctrl+Alt+Space is suggested unless another action or GNOME uses it.
    for (quint64 modifiers :
         {ModifierFlag::command | ModifierFlag::option, ModifierFlag::option | ModifierFlag::shift,
          ModifierFlag::command | ModifierFlag::shift,
          ModifierFlag::control | ModifierFlag::option}) {
        const Shortcut candidate{space, modifiers, QStringLiteral("Space")};
        // The toggle itself has just clashed, and a combination bound to another of Stowly's
        // actions would only trade one conflict for another.
        if (candidate == toggle ||
            !shortcuts.conflicts(candidate, Shortcuts::Binding::toggle).isEmpty())
            continue;
        if (!m_gnome->clash(candidate))
            return candidate;
    }
    return {};
}

void SettingsBridge::setUpGnomeShortcut()
{
    if (!m_gnome || !m_prefs)
        return;
    const Shortcut toggle = m_prefs->shortcuts().toggle;
    // Nothing is written over a clash. It is explained by a refresh, unless the state already
    // shows one.
    if (m_gnome->clash(toggle)) {
        if (m_gnomeState != QLatin1String("clash"))
            refreshGnome();
        return;
    }
    if (!m_gnome->setUp(toggle)) {
        // A failed write keeps the present state, so the same choice stays open. An empty state
        // becomes "offer" to give the message a state of its own.
        setGnome(m_gnomeState.isEmpty() ? QStringLiteral("offer") : m_gnomeState,
                 QStringLiteral("Couldn't change GNOME's keyboard settings — ") + m_gnome->error());
        return;
    }
    refreshGnome();
}

void SettingsBridge::useGnomeSuggestion()
{
    if (!m_prefs || m_gnomeSuggestion.keyCode == 0)
        return;
    m_prefs->setShortcut(Shortcuts::Binding::toggle, m_gnomeSuggestion);
    // The assignment alone would not create an entry where Stowly has none, because refreshGnome()
    // goes no further than an offer in that case.
    setUpGnomeShortcut();
}

void SettingsBridge::takeFromGnome()
{
    // Only a key of GNOME's own is taken, and only one that the last refresh reported.
    if (!m_gnome || !m_clash || m_clash->custom)
        return;
    // Read before anything is changed, so the path below rests on the situation in which the clash
    // was found.
    const bool throughPortal = portalInForce();
    if (!m_gnome->free(*m_clash)) {
        setGnome(m_gnomeState,
                 QStringLiteral("Couldn't change GNOME's keyboard settings — ") + m_gnome->error());
        return;
    }
    if (throughPortal) {
        // The portal's grab failed while GNOME held the key; it grabs it once GNOME has let go.
        requestRebindLater();
        refreshGnome();
        return;
    }
    // Without the portal nothing else would bind the freed key, so Stowly's own entry is written
    // for it.
    setUpGnomeShortcut();
}

// Each call asks for one rebind after gnomeSettleMs. The timer is tied to this object, so nothing
// is emitted once it is destroyed.
void SettingsBridge::requestRebindLater()
{
    // GNOME lets go of a key when its settings daemon or window manager hears of the changed
    // setting, a moment after the write; a grab asked for before that fails without a word.
    QTimer::singleShot(gnomeSettleMs, this, &SettingsBridge::hotKeyRebindRequested);
}

void SettingsBridge::removeGnomeShortcut()
{
    if (!m_gnome)
        return;
    // On failure the state stays as it was and only the text changes.
    if (!m_gnome->remove()) {
        setGnome(m_gnomeState,
                 QStringLiteral("Couldn't change GNOME's keyboard settings — ") + m_gnome->error());
        return;
    }
    // Where the desktop portal binds the key too (GNOME 48 on, with an entry left from before),
    // its grab failed while GNOME's settings daemon held the key: it grabs it now.
    if (portalInForce())
        requestRebindLater();
    refreshGnome();
}

// KeyRecorder::press() stops recording before it stores the binding, and that order matters: with
// recording() still true the change would be ignored here.
void SettingsBridge::followToggleBinding()
{
    // A new recording of the toggle binding moves Stowly's entry along (checked for clashes),
    // and is checked again where the last one clashed.
    if (!m_gnome || recording())
        return;
    // In "set" only different keys call for a refresh, so editing another action leaves GNOME's
    // settings alone. In "clash" any edit can matter, because the suggestion also avoids the other
    // actions' bindings.
    if ((m_gnomeState == QLatin1String("set") && m_prefs &&
         !GnomeShortcut::sameKeys(m_gnome->binding(),
                                  GnomeShortcut::accelerator(m_prefs->shortcuts().toggle))) ||
        m_gnomeState == QLatin1String("clash"))
        refreshGnome();
}

QColor SettingsBridge::accent() const
{
    if (!m_store)
        return colorOf(QStringLiteral("blue"), m_dark);
    return colorOf(SpaceColors::name(m_store->accentColor()), m_dark);
}

QString SettingsBridge::activeSpaceId() const
{
    // The active space is asked for only when the list has one to give.
    if (!m_store || m_store->spaces().isEmpty())
        return {};
    // The same form as the ids in spaces(), so the two can be compared as text, and spaceId()
    // parses it back.
    return m_store->activeSpace().id.toString(QUuid::WithoutBraces);
}

QVariantList SettingsBridge::spaces() const
{
    QVariantList rows;
    if (!m_store)
        return rows;
    for (const Space &space : m_store->spaces()) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), space.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), space.name},
            {QStringLiteral("color"), SpaceColors::name(space.color)},
            {QStringLiteral("count"), int(space.resources.size())},
            {QStringLiteral("intensity"), space.appearanceOpacity},
        });
    }
    return rows;
}

namespace {

// A description ("Works anywhere on your desktop") ended as a sentence, for another to follow.
QString sentence(const QString &text)
{
    return text.endsWith(u'.') ? text : text + u'.';
}

} // namespace

QVariantList SettingsBridge::shortcutRows() const
{
    QVariantList rows;
    if (!m_prefs)
        return rows;
    const Shortcuts &shortcuts = m_prefs->shortcuts();
    for (const Shortcuts::Action &action : Shortcuts::actions()) {
        // Only the toggle works outside the panel, so it alone carries hot-key messages and must
        // be recorded with a modifier.
        const bool global = action.binding == Shortcuts::Binding::toggle;
        QString detail;
        if (global && m_gnomeState == QLatin1String("set")) {
            // GNOME runs `stowly toggle`: whatever the app's own registration said no longer
            // matters.
            detail = sentence(detailText(shortcuts, action.binding, {})) +
                     QStringLiteral(" Set in GNOME's keyboard settings.");
        } else if (global && !m_gnomeState.isEmpty() && !m_hotKeyProblem.isEmpty()) {
            // The row under this one offers GNOME's own keyboard settings.
            detail = detailText(shortcuts, action.binding,
                                QStringLiteral("GNOME lets no app register a global shortcut "
                                               "before GNOME 48: add it to GNOME's keyboard "
                                               "settings below."));
        } else if (global && m_hotKeyProblem.isEmpty() && !m_hotKeyWay.isEmpty()) {
            // The description is closed with a full stop first: "Works anywhere on your desktop."
            // and then the way.
            detail = sentence(detailText(shortcuts, action.binding, {})) + u' ' + m_hotKeyWay;
        } else {
            detail = detailText(shortcuts, action.binding, global ? m_hotKeyProblem : QString());
        }
        rows.append(QVariantMap{
            {QStringLiteral("title"), action.title},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("binding"), int(action.binding)},
            {QStringLiteral("display"), shortcuts.binding(action.binding).displayText()},
            {QStringLiteral("requiresModifier"), global},
        });
    }
    return rows;
}

QVariantList SettingsBridge::colors()
{
    QVariantList list;
    for (SpaceColor color : SpaceColors::all())
        list.append(QVariantMap{{QStringLiteral("name"), SpaceColors::name(color)},
                                {QStringLiteral("displayName"), SpaceColors::displayName(color)}});
    return list;
}

QString SettingsBridge::spacesFileText() const
{
    return m_store ? tildePath(m_store->filePath(), QDir::homePath()) : QString();
}

void SettingsBridge::setBinding(int binding, const Shortcut &shortcut)
{
    // KeyRecorder's -1 for no binding is refused here. The upper bound relies on reveal being the
    // last enumerator, so a value added after it has to move the bound.
    if (m_prefs && binding >= 0 && binding <= int(Shortcuts::Binding::reveal))
        m_prefs->setShortcut(Shortcuts::Binding(binding), shortcut);
}

void SettingsBridge::restoreDefaults()
{
    // Stowly's entry in GNOME's keyboard settings goes with the binding it held; the user's own
    // entries stay.
    if (m_gnome && m_gnome->isSetUp())
        removeGnomeShortcut();
    // Assigned after the entry is removed: in the "set" state followToggleBinding() would
    // otherwise move the entry to the default keys instead of letting it go.
    if (m_prefs)
        m_prefs->setShortcuts(Shortcuts::defaults());
}

QString SettingsBridge::detailText(const Shortcuts &shortcuts, Shortcuts::Binding binding,
                                   const QString &problem)
{
    QString detail;
    // Conflicts outrank the description, and a problem is added after them: "Also assigned to
    // Open, Copy." followed by the problem. Without conflicts the problem stands alone.
    const QStringList others = shortcuts.conflicts(shortcuts.binding(binding), binding);
    if (others.isEmpty() && !problem.isEmpty()) {
        // The problem takes the description's place: it is what the user needs to know.
    } else if (others.isEmpty()) {
        for (const Shortcuts::Action &action : Shortcuts::actions()) {
            if (action.binding == binding)
                detail = action.description;
        }
    } else {
        detail = QStringLiteral("Also assigned to ") + others.join(QStringLiteral(", ")) + u'.';
    }
    if (!problem.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral(" ")) + problem;
    return detail;
}

QString SettingsBridge::registrationProblem(const Shortcut &shortcut, int status, bool portal)
{
    const QString wayOut =
        QStringLiteral("bind “stowly toggle” in your desktop's keyboard settings.");
    if (status == 0)
        return {};
    if (status < 0)
        return QStringLiteral("This desktop lets no app register a global shortcut: ") + wayOut;
    // The portal's codes are dealt with before the X11 ones below, so a 10 from the portal is
    // never read as BadAccess.
    if (portal && status == 1)
        return shortcut.displayText() +
               QStringLiteral(" was not confirmed in the desktop's dialog. Record it again, or ") +
               wayOut;
    if (portal)
        return QStringLiteral("The desktop portal did not register ") + shortcut.displayText() +
               QStringLiteral(" (it has no working global shortcuts here): ") + wayOut;
    // BadAccess: another client grabbed the combination first.
    if (status == 10)
        return shortcut.displayText() +
               QStringLiteral(" is taken by another program. Choose another shortcut, or ") +
               wayOut;
    return shortcut.displayText() +
           QStringLiteral(" could not be registered. Choose another shortcut, or ") + wayOut;
}

std::optional<QUuid> SettingsBridge::spaceId(const QString &text) const
{
    // Malformed text parses to a null id. A missing store gives nothing as well, which is why the
    // callers use m_store without testing it. Whether the store knows the id is not checked here.
    const QUuid id = QUuid::fromString(text);
    if (!m_store || id.isNull())
        return std::nullopt;
    return id;
}

void SettingsBridge::renameSpace(const QString &spaceId, const QString &name)
{
    if (const auto id = this->spaceId(spaceId))
        m_store->renameSpace(*id, name);
}

void SettingsBridge::setColor(const QString &colorName, const QString &spaceId)
{
    const std::optional<SpaceColor> color = SpaceColors::fromName(colorName);
    // An unknown colour name or an unreadable id leaves the space unchanged.
    if (const auto id = this->spaceId(spaceId); id && color)
        m_store->setColor(*color, *id);
}

void SettingsBridge::setColorIntensity(double intensity, const QString &spaceId)
{
    if (const auto id = this->spaceId(spaceId))
        m_store->setColorIntensity(intensity, *id);
}

void SettingsBridge::deleteSpace(const QString &spaceId)
{
    if (const auto id = this->spaceId(spaceId))
        m_store->deleteSpace(*id);
}

void SettingsBridge::moveSpace(int from, int to)
{
    if (m_store)
        m_store->moveSpace({from}, to);
}

void SettingsBridge::addSpace(const QString &name)
{
    // The name goes on as typed; nameProblem() is a separate question that this call does not ask.
    if (m_store)
        m_store->addSpace(name);
}

QString SettingsBridge::nameProblem(const QString &name) const
{
    return Store::spaceNameProblem(name);
}

QColor SettingsBridge::colorOf(const QString &colorName, bool dark)
{
    // An unknown name becomes graphite, so the caller gets a usable colour in any case.
    const SpaceColor color = SpaceColors::fromName(colorName).value_or(SpaceColor::graphite);
    const SpaceColors::Rgb c = SpaceColors::rgb(color, dark ? SpaceColors::Appearance::dark
                                                            : SpaceColors::Appearance::light);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

QString SettingsBridge::percentText(double value)
{
    // Rounded rather than cut off, because 0.29 * 100 is slightly below 29 in floating point and
    // would show as 28%.
    return QString::number(std::lround(value * 100)) + u'%';
}

QString SettingsBridge::itemCountText(int count)
{
    // Zero takes the plural: "0 items".
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString SettingsBridge::tildePath(const QString &path, const QString &home)
{
    // Both paths are cleaned first, so a trailing or doubled slash does not spoil the comparison.
    const QString cleanHome = QDir::cleanPath(home);
    const QString cleanPath = QDir::cleanPath(path);
    // With "/" as home every absolute path would count as lying inside it, so nothing is
    // shortened.
    if (cleanHome.isEmpty() || cleanHome == QLatin1String("/"))
        return cleanPath;
    if (cleanPath == cleanHome)
        return QStringLiteral("~");
    // The added slash keeps a sibling out: with home "/home/ab", "/home/abc/x" stays whole, while
    // "/home/ab/x" loses its first 8 characters and becomes "~/x".
    if (cleanPath.startsWith(cleanHome + u'/'))
        return u'~' + cleanPath.mid(cleanHome.size());
    return cleanPath;
}

void SettingsBridge::setAutostart(Autostart *autostart)
{
    m_autostart = autostart;
}

bool SettingsBridge::launchAtLogin() const
{
    // The object handed to setAutostart() is preferred, and without one a temporary with default
    // settings answers. setLaunchAtLogin() chooses the same way, so both look at the same entry.
    if (m_autostart)
        return m_autostart->isEnabled();
    return Autostart().isEnabled();
}

bool SettingsBridge::setLaunchAtLogin(bool enabled)
{
    if (m_autostart)
        return m_autostart->setEnabled(enabled);
    return Autostart().setEnabled(enabled);
}

void SettingsBridge::recorderStarted()
{
    // Recorders are counted because a second can start before the first has stopped: the count
    // goes 1, 2, 1, 0 and the signal comes only at the first and last step.
    if (++m_recorders == 1)
        Q_EMIT recordingChanged();
}

void SettingsBridge::recorderStopped()
{
    // The test for a positive count keeps a surplus stop from driving it below zero, after which
    // the next start would not be announced.
    if (m_recorders > 0 && --m_recorders == 0)
        Q_EMIT recordingChanged();
}
