// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/colorscheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
// Keeps one dark flag from two sources: the portal's stated preference, which wins, and the
// lightness of the palette. The constructor takes the palette's answer so that dark() is usable at
// once, then subscribes to the portal's signal and sends an asynchronous read. Replies and signals
// pass through darkFromValue() into setPortalValue(); that and palette events end in update(), the
// one place after construction that changes the flag and announces it.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
} // namespace

ColorScheme::ColorScheme(QObject *parent) : QObject(parent)
{
    m_dark = paletteIsDark();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The signal's variant argument is read from the message itself.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QDBusMessage)));
        // Reading comes after subscribing, so a change made between the two steps is not missed.
        readPortal();
    }
    // A palette change (a theme switch on desktops without the portal) is seen by the
    // application object.
    qApp->installEventFilter(this);
}

ColorScheme::~ColorScheme()
{
    // qApp is null once the application object is gone, and there is then no filter to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

std::optional<bool> ColorScheme::darkFromValue(const QVariant &value)
{
    // Each turn takes off one layer, four at most: a QDBusVariant in a QDBusVariant around uint 1
    // needs two turns, leaves the loop on the third and gives true. Anything still wrapped
    // afterwards fails the type test below.
    QVariant v = value;
    // Read() answers a variant inside a variant; D-Bus arguments arrive unread.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument argument = v.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType)
                return std::nullopt;
            v = qdbus_cast<QDBusVariant>(argument).variant();
        } else {
            break;
        }
    }
    // A negative int turns into a large uint and lands in the default case, like any unknown
    // value.
    if (v.userType() != QMetaType::UInt && v.userType() != QMetaType::Int)
        return std::nullopt;
    switch (v.toUInt()) {
    case uint(Preference::dark):
        return true;
    case uint(Preference::light):
        return false;
    default:
        return std::nullopt;
    }
}

bool ColorScheme::paletteIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

void ColorScheme::readPortal()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadOne"));
    message << kGroup << kKey;
    // As a child of this object the watcher goes with it, so no late reply reaches a destroyed
    // receiver. The call gives up after 2000 ms.
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *w) { onRead(w, true); });
}

void ColorScheme::onRead(QDBusPendingCallWatcher *watcher, bool retryWithRead)
{
    // Deletion waits for the event loop because this runs inside the watcher's own finished
    // signal.
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        setPortalValue(darkFromValue(reply.arguments().constFirst()));
        return;
    }
    // Portals before version 2 have only Read().
    if (retryWithRead &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        message << kGroup << kKey;
        auto *next = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(message, 2000), this);
        // Passing false ends the chain: an unknown-method error for Read is not tried again. After
        // any failure m_portalDark keeps its value.
        connect(next, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *w) { onRead(w, false); });
    }
}

void ColorScheme::onSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    // The signal carries group, key and value for whichever setting changed, so the others are
    // filtered out here.
    if (arguments.size() == 3 && arguments.at(0).toString() == kGroup &&
        arguments.at(1).toString() == kKey)
        setPortalValue(darkFromValue(arguments.at(2)));
}

void ColorScheme::setPortalValue(std::optional<bool> dark)
{
    // An empty value is stored too: when the portal goes back to no preference, the palette
    // decides again.
    m_portalDark = dark;
    update();
}

void ColorScheme::update()
{
    const bool dark = m_portalDark.value_or(paletteIsDark());
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

bool ColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    // The event is only observed, and passing it to the base class lets it travel on.
    return QObject::eventFilter(watched, event);
}
