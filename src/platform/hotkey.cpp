// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hotkey.h"

#include "platform/log.h"
#include "platform/portalshortcut.h"
#include "platform/x11.h"
#include "platform/x11keygrab.h"
#include "prefs/keycodes.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <algorithm>

namespace {

// A function-local static is built on first use, so setHandler() may run before any HotKey exists.
// The reference returned lets setHandler() replace the one function that pressed() calls for every
// HotKey in the process.
std::function<void()> &sharedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// What the server answers for a key code it cannot have.
constexpr int badValue = 2;

// An X11 client of a Wayland compositor's XWayland.
bool onXWayland()
{
    return X11::available() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool onGnome()
{
    // The variable holds a colon-separated list: "ubuntu:GNOME" splits into two names and matches
    // on the second. Whole names are compared, so "GNOME-Classic" alone does not match, and an
    // unset variable gives no match.
    const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").split(':');
    return std::any_of(desktops.cbegin(), desktops.cend(), [](const QByteArray &desktop) {
        return desktop.compare("GNOME", Qt::CaseInsensitive) == 0;
    });
}

// Where the user can bind `stowly toggle` instead.
QString wayOut()
{
    return onGnome() ? QStringLiteral("set it up in Stowly's Settings → Shortcuts, which adds it "
                                      "to GNOME's keyboard settings")
                     : QStringLiteral("bind a key to “stowly toggle” in the desktop's keyboard "
                                      "settings");
}

// GNOME Shell's major version as the shell tells it on the session bus (0 when it does not), to
// `answer` on the main thread; only asked for when a message depends on it.
void askGnomeShellVersion(QObject *context, std::function<void(int)> answer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.gnome.Shell") << QStringLiteral("ShellVersion");
    // The call does not block; after 2000 ms without a reply the watcher finishes with an error.
    // The watcher is a child of `context`, so once that object is destroyed `answer` is never run.
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answer = std::move(answer)](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *w;
                         // Only the part before the first dot counts: "48.1" gives 48. An error or
                         // text that is not a number gives 0, which callers comparing with
                         // gnomeWithPortalShortcuts handle like an old release.
                         answer(
                             reply.isError()
                                 ? 0
                                 : reply.value().variant().toString().section(u'.', 0, 0).toInt());
                     });
}

// GNOME's own portal backend offers global shortcuts from this release on.
constexpr int gnomeWithPortalShortcuts = 48;

} // namespace

// Picks one way for the object's whole life, then makes the first registration through it. At most
// one of m_grab and m_portal is ever set, and the other methods decide by which one exists.
HotKey::HotKey(const Shortcut &shortcut, QObject *parent) : QObject(parent)
{
    if (X11::available() && !onXWayland()) {
        m_way = Way::x11Grab;
        m_grab = std::make_unique<X11KeyGrab>([this] {
            // Leave the event dispatch first, as the handler may open windows.
            QMetaObject::invokeMethod(this, &HotKey::pressed, Qt::QueuedConnection);
        });
        // A renewal reports its result here without going through registerShortcut(), so the
        // failure is logged and the status set in this slot too.
        connect(m_grab.get(), &X11KeyGrab::renewed, this, [this](int status) {
            if (status != 0)
                logFailure(status);
            setStatus(status);
        });
    } else if (onXWayland() ||
               QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        m_way = Way::portal;
        // The portal gets a named connection of its own rather than the shared session bus. It
        // ties a connection to the application it first sees there, so PortalShortcut's
        // registration has to precede any other call on it.
        m_portal = std::make_unique<PortalShortcut>(QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, QStringLiteral("stowly-shortcuts")));
        connect(m_portal.get(), &PortalShortcut::activated, this, &HotKey::pressed,
                Qt::QueuedConnection);
        // This answer comes after registerShortcut() has already returned 0, and replaces that
        // status with the portal's response code.
        connect(m_portal.get(), &PortalShortcut::failed, this, [this](int response) {
            logFailure(response);
            setStatus(response);
        });
        connect(m_portal.get(), &PortalShortcut::unavailable, this, [this] {
            setStatus(unsupported);
            if (!onGnome()) {
                Log::write(QStringLiteral("Stowly: this desktop offers no global shortcuts to "
                                          "apps — ") +
                           wayOut() + u'.');
                return;
            }
            // The lambda captures nothing; `this` serves only as the context that drops the
            // question if the HotKey goes away first.
            askGnomeShellVersion(this, [](int version) {
                Log::write(version >= gnomeWithPortalShortcuts
                               ? QStringLiteral("Stowly: the desktop portal offers no global "
                                                "shortcuts here (GNOME's comes with its portal "
                                                "backend, xdg-desktop-portal-gnome, which does "
                                                "not answer) — ") +
                                     wayOut() + u'.'
                               : QStringLiteral("Stowly: GNOME lets apps register global "
                                                "shortcuts only from GNOME 48 on (through the "
                                                "desktop portal) — ") +
                                     wayOut() + u'.');
            });
        });
    } else {
        Log::write(QStringLiteral("Stowly: no global hot key on this display — ") + wayOut() +
                   u'.');
    }
    // The statusChanged() emitted during this call comes before the creator can connect to it, so
    // the first result has to be read from status().
    registerShortcut(shortcut);
}

// Defined here, where X11KeyGrab and PortalShortcut are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
HotKey::~HotKey() = default;

void HotKey::setHandler(std::function<void()> handler)
{
    sharedHandler() = std::move(handler);
}

std::optional<HotKey::X11Combination> HotKey::x11Combination(const Shortcut &shortcut)
{
    const std::optional<quint32> keycode = KeyCodes::toXkb(shortcut.keyCode);
    // Key codes in the X11 core protocol run from 8 to 255; anything outside cannot be grabbed.
    if (!keycode || *keycode < 8 || *keycode > 255)
        return std::nullopt;
    quint16 modifiers = 0;
    // The same mapping as PortalShortcut::trigger() (CTRL, ALT, SHIFT, LOGO), so a shortcut means
    // the same keys either way; change both together. For example, command with shift gives 4 | 1
    // = 5, and option with control gives 8 | 64 = 72.
    if (shortcut.modifiers & ModifierFlag::command)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (shortcut.modifiers & ModifierFlag::option)
        modifiers |= XCB_MOD_MASK_1;
    if (shortcut.modifiers & ModifierFlag::shift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (shortcut.modifiers & ModifierFlag::control)
        modifiers |= XCB_MOD_MASK_4;
    return X11Combination{*keycode, modifiers};
}

int HotKey::registerShortcut(const Shortcut &shortcut)
{
    // Stored before the attempt, because logFailure() names the shortcut from m_shortcut and
    // rebind() sends it again.
    m_shortcut = shortcut;
    if (m_grab) {
        m_grab->release();
        // A key without a usable code never reaches the server; it gets badValue directly, so both
        // cases end in the same log message.
        const std::optional<X11Combination> combination = x11Combination(shortcut);
        const int status =
            combination ? m_grab->grab(xcb_keycode_t(combination->keycode), combination->modifiers)
                        : badValue;
        if (status != 0)
            logFailure(status);
        setStatus(status);
        return status;
    }
    if (m_portal) {
        m_portal->bind(shortcut);
        // bind() only starts D-Bus calls whose replies arrive through the event loop, so a later
        // failure overwrites this 0 and not the reverse.
        setStatus(0);
        return 0;
    }
    setStatus(unsupported);
    return unsupported;
}

void HotKey::release()
{
    // m_shortcut and m_status stay as they were; only isRegistered(), which asks the grab itself,
    // reflects the release.
    if (m_grab)
        m_grab->release();
}

void HotKey::rebind()
{
    // Passing true makes PortalShortcut forget the trigger it has bound, which would otherwise end
    // the request early, and skip listing the session's existing shortcuts.
    if (m_portal)
        m_portal->bind(m_shortcut, true);
}

void HotKey::setStatus(int status)
{
    // Assigned before the signal, so slots that call status() read the new value.
    m_status = status;
    Q_EMIT statusChanged();
}

bool HotKey::isRegistered() const
{
    // Asks the grab or the portal instead of testing m_status, since 0 may mean only that a portal
    // request was sent.
    if (m_grab)
        return m_grab->isGrabbed();
    if (m_portal)
        return m_portal->isBound();
    return false;
}

void HotKey::pressed()
{
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (const std::function<void()> &handler = sharedHandler())
        handler();
}

void HotKey::logFailure(int status)
{
    const QString binding = m_shortcut.displayText();
    // The same number means different things per way: 2 is a portal response here but a missing
    // key code for X11. The portal branch therefore returns before the X11 checks.
    if (m_way == Way::portal) {
        const QString failed = QStringLiteral("Stowly: the desktop portal did not bind ") +
                               binding + QStringLiteral(" (response ") + QString::number(status) +
                               QStringLiteral(") — ");
        // The portal's answer says nothing of other apps: 1 is the user's "no", 2 anything else.
        if (status == 1) {
            Log::write(QStringLiteral("Stowly: ") + binding +
                       QStringLiteral(" was not bound — the desktop's shortcut dialog was "
                                      "cancelled."));
        } else if (const QString refusal = m_portal ? m_portal->registrationError() : QString();
                   !refusal.isEmpty()) {
            // The portal looks for the desktop entry of the application id, as installed.
            Log::write(failed + QStringLiteral("it does not know Stowly as an application (") +
                       refusal +
                       QStringLiteral("): Stowly's desktop entry io.stowly.Stowly.desktop must "
                                      "be installed, as the package installs it; or ") +
                       wayOut() + u'.');
        } else if (onGnome()) {
            // GNOME's own portal offers global shortcuts from GNOME 48 on; before that the
            // interface can only come from another desktop's portal backend (KDE's, talking to
            // a KDE shortcut service that is not running).
            askGnomeShellVersion(this, [failed](int version) {
                // `failed` is captured by value because this runs after logFailure() has returned.
                Log::write(version >= gnomeWithPortalShortcuts
                               ? failed + wayOut() + u'.'
                               : failed +
                                     QStringLiteral("its global shortcuts on this GNOME come "
                                                    "from another desktop's portal backend "
                                                    "(such as xdg-desktop-portal-kde), which "
                                                    "cannot work here; ") +
                                     wayOut() + u'.');
            });
        } else {
            Log::write(failed + wayOut() + u'.');
        }
        return;
    }
    if (status == badValue) {
        Log::write(QStringLiteral("Stowly: couldn't register ") + binding +
                   QStringLiteral(" (status 2) — the key has no code on this keyboard."));
        return;
    }
    // Every other X error ends here. BadAccess (10) does mean another client holds the
    // combination, but other codes share the message, hence "may".
    Log::write(QStringLiteral("Stowly: couldn't register ") + binding +
               QStringLiteral(" (status ") + QString::number(status) +
               QStringLiteral(") — another app may own it."));
}
