// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portalshortcut.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QHash>
#include <QRegularExpression>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString registryInterface = QStringLiteral("org.freedesktop.host.portal.Registry");
// The application id the portal knows Stowly by outside a sandbox: its desktop entry's name.
// GNOME's portal binds no shortcut for an application without one.
const QString appId = QStringLiteral("io.stowly.Stowly");
const QString toggleId = QStringLiteral("toggle");
// The same every run: KDE's portal names the component of the session's shortcuts after it
// (for an app outside a sandbox), so the key the user gave it there is kept across restarts.
const QString sessionToken = QStringLiteral("stowly");
constexpr uint responseOther = 2;

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcutEntry)

namespace {

// The ids in a portal's a(sa{sv}) list of shortcuts.
QStringList shortcutIds(const QVariant &value)
{
    QStringList ids;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return ids;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(sa{sv})"))
        return ids;
    for (const PortalShortcutEntry &entry : qdbus_cast<QList<PortalShortcutEntry>>(argument))
        ids.append(entry.id);
    return ids;
}

// The one shortcut Stowly binds, with its preferred trigger when it has one.
QList<PortalShortcutEntry> shortcutList(const QString &trigger)
{
    QVariantMap properties{{QStringLiteral("description"), QStringLiteral("Show Stowly")}};
    if (!trigger.isEmpty())
        properties.insert(QStringLiteral("preferred_trigger"), trigger);
    return {{toggleId, properties}};
}

QString pathText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

PortalShortcut::PortalShortcut(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    // Slots take the whole message: a slot with D-Bus types in its signature can fail to connect
    // while QtDBus is still registering those types.
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
}

PortalShortcut::~PortalShortcut()
{
    stopListening();
    closeSession();
}

QString PortalShortcut::trigger(const Shortcut &shortcut)
{
    static const QHash<quint16, QString> keysyms = {
        {49, QStringLiteral("space")},     {36, QStringLiteral("Return")},
        {76, QStringLiteral("KP_Enter")},  {48, QStringLiteral("Tab")},
        {51, QStringLiteral("BackSpace")}, {117, QStringLiteral("Delete")},
        {53, QStringLiteral("Escape")},    {123, QStringLiteral("Left")},
        {124, QStringLiteral("Right")},    {126, QStringLiteral("Up")},
        {125, QStringLiteral("Down")},     {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")},      {116, QStringLiteral("Page_Up")},
        {121, QStringLiteral("Page_Down")}};
    QString key = keysyms.value(shortcut.keyCode);
    if (key.isEmpty()) {
        const QString &label = shortcut.keyLabel;
        static const QRegularExpression functionKey(QStringLiteral("^F([1-9]|1[0-9]|20)$"));
        if (functionKey.match(label).hasMatch())
            key = label;
        else if (label.size() == 1 && label.at(0).isLetterOrNumber() && label.at(0).unicode() < 128)
            key = label.toLower();
        else
            return {};
    }
    QString text;
    if (shortcut.modifiers & ModifierFlag::command)
        text += QStringLiteral("CTRL+");
    if (shortcut.modifiers & ModifierFlag::option)
        text += QStringLiteral("ALT+");
    if (shortcut.modifiers & ModifierFlag::shift)
        text += QStringLiteral("SHIFT+");
    if (shortcut.modifiers & ModifierFlag::control)
        text += QStringLiteral("LOGO+");
    return text + key;
}

void PortalShortcut::bind(const Shortcut &shortcut, bool again)
{
    m_wanted = shortcut;
    m_wantsBinding = true;
    if (again) {
        m_boundTrigger.clear();
        m_firstBinding = false;
    }
    if (m_step != Step::none)
        return; // taken up when the step in flight finishes
    if (!m_checked) {
        checkAvailable();
        return;
    }
    if (m_available)
        startBinding();
}

void PortalShortcut::checkAvailable()
{
    m_step = Step::checking;
    // Named before any other call on this connection: the portal ties a connection to the
    // application it first sees there. Portals before 1.19 have no registry, and a registration
    // the portal refuses leaves Stowly unnamed; either way the binding goes on and the portal's
    // answer tells.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        portalService, portalPath, registryInterface, QStringLiteral("Register"));
    registration << appId << QVariantMap();
    auto *registered = new QDBusPendingCallWatcher(m_bus.asyncCall(registration), this);
    connect(registered, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                m_registered = !w->isError();
                // A portal without the registry is older, not wrong; a refusal is the reason
                // the binding will fail where the portal needs the name (GNOME's does).
                static const QStringList absent{
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                    QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                    QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")};
                if (w->isError() && !absent.contains(w->error().name()))
                    m_registrationError = w->error().message();
                askVersion();
            });
}

void PortalShortcut::askVersion()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << shortcutsInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_checked = true;
        m_available = !w->isError();
        m_step = Step::none;
        if (!m_available) {
            Q_EMIT unavailable();
            return;
        }
        if (m_wantsBinding)
            startBinding();
    });
}

void PortalShortcut::startBinding()
{
    const QString wanted = trigger(m_wanted);
    if (m_bound && wanted == m_boundTrigger) {
        m_wantsBinding = false;
        return;
    }
    m_wantsBinding = false;
    m_inFlightTrigger = wanted;
    closeSession();
    createSession();
}

QString PortalShortcut::listenForResponse()
{
    stopListening();
    const QString token =
        QStringLiteral("stowly%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    m_bus.connect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(QDBusMessage)));
    return token;
}

void PortalShortcut::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(portalService, m_requestPath, requestInterface, QStringLiteral("Response"),
                     this, SLOT(onResponse(QDBusMessage)));
    m_requestPath.clear();
}

void PortalShortcut::watchRequestReply(const QDBusPendingCall &call)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            stopListening();
            respond(responseOther, {});
            return;
        }
        const QString path = reply.value().path();
        if (!m_requestPath.isEmpty() && path != m_requestPath) {
            stopListening();
            m_requestPath = path;
            m_bus.connect(portalService, m_requestPath, requestInterface,
                          QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
        }
    });
}

void PortalShortcut::createSession()
{
    m_step = Step::creating;
    const QString token = listenForResponse();
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, shortcutsInterface, QStringLiteral("CreateSession"));
    // The shortcuts go along here too: KDE's portal before Plasma 6 registers a session's
    // shortcuts only from this option (an early form of the interface) and answers
    // BindShortcuts without registering anything. Later portals ignore it.
    call << QVariantMap{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), sessionToken},
        {QStringLiteral("shortcuts"), QVariant::fromValue(shortcutList(m_inFlightTrigger))}};
    watchRequestReply(m_bus.asyncCall(call));
}

void PortalShortcut::listInSession()
{
    m_step = Step::listing;
    const QString token = listenForResponse();
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, shortcutsInterface, QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session))
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    watchRequestReply(m_bus.asyncCall(call));
}

void PortalShortcut::bindInSession()
{
    m_step = Step::binding;
    const QString token = listenForResponse();
    const QList<PortalShortcutEntry> shortcuts = shortcutList(m_inFlightTrigger);
    QDBusMessage call = QDBusMessage::createMethodCall(
        portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    watchRequestReply(m_bus.asyncCall(call));
}

void PortalShortcut::closeSession()
{
    m_bound = false;
    if (m_session.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                                       QStringLiteral("Close"));
    m_bus.asyncCall(call);
    m_session.clear();
}

void PortalShortcut::onResponse(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    const uint response = args.isEmpty() ? responseOther : args.at(0).toUInt();
    QVariantMap results;
    if (args.size() > 1)
        results = qdbus_cast<QVariantMap>(args.at(1));
    respond(response, results);
}

void PortalShortcut::respond(uint response, const QVariantMap &results)
{
    stopListening();
    if (m_step == Step::creating) {
        m_session = pathText(results.value(QStringLiteral("session_handle")));
        if (response == 0 && !m_session.isEmpty()) {
            // A portal that took the shortcuts with the session has bound them already;
            // binding again would only send the user to the desktop's shortcut settings.
            if (shortcutIds(results.value(QStringLiteral("shortcuts"))).contains(toggleId)) {
                keepBinding();
                return;
            }
            if (m_firstBinding)
                listInSession();
            else
                bindInSession();
            return;
        }
        m_session.clear();
        if (response == 0)
            response = responseOther; // a session without a handle is no session
    } else if (m_step == Step::listing) {
        // KDE keeps an application's shortcuts and brings them back with a new session, with
        // the key the user chose there; binding them again would only open System Settings
        // on its shortcuts page (Plasma 6.1 to 6.3) at every start. Where the session starts
        // empty (GNOME), the binding goes on.
        if (response == 0 &&
            shortcutIds(results.value(QStringLiteral("shortcuts"))).contains(toggleId)) {
            keepBinding();
            return;
        }
        bindInSession();
        return;
    } else if (m_step == Step::binding) {
        // GNOME's portal 48.0 answers 2 after a binding it made, with the shortcuts it bound:
        // those count. A cancelled dialog (1) binds nothing.
        m_bound = response == 0 ||
                  (response != 1 &&
                   shortcutIds(results.value(QStringLiteral("shortcuts"))).contains(toggleId));
        if (m_bound)
            response = 0;
        if (m_bound)
            m_boundTrigger = m_inFlightTrigger;
    } else {
        return;
    }
    m_step = Step::none;
    if (response != 0)
        Q_EMIT failed(int(response));
    finishStep();
}

void PortalShortcut::keepBinding()
{
    m_bound = true;
    m_boundTrigger = m_inFlightTrigger;
    m_step = Step::none;
    finishStep();
}

void PortalShortcut::finishStep()
{
    m_firstBinding = false;
    if (m_wantsBinding)
        startBinding();
}

void PortalShortcut::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2)
        return;
    const QDBusObjectPath session = args.at(0).value<QDBusObjectPath>();
    const QString id = args.at(1).toString();
    if (m_bound && session.path() == m_session && id == toggleId)
        Q_EMIT activated();
}
