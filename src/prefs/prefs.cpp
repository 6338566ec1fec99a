// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/prefs.h"

#include "prefs/userdefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Keeps the shortcuts and the window opacity in memory and stores both as one compact JSON record
// under a single key. The constructor fills the members through decode(); each setter changes its
// member, signals a real difference, then writes the whole record through encode(). A missing or
// null field keeps its default, but a malformed one makes decode() refuse the whole record.
const QString prefsKey = QStringLiteral("prefs");

// A whole number in [0, limit), or nothing.
std::optional<quint64> unsignedInteger(const QJsonValue &value, double limit)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The negated comparison also turns away NaN, which would pass a plain `number < 0` test.
    if (!(number >= 0) || number >= limit || std::trunc(number) != number)
        return std::nullopt;
    // Integers that fit are kept exactly by QJsonValue; take them from there.
    const qint64 exact = value.toInteger(-1);
    // From 2^63 up the value does not fit qint64, so toInteger() gives -1 and the double is
    // converted instead.
    return exact >= 0 ? quint64(exact) : quint64(number);
}

std::optional<Shortcut> decodeShortcut(const QJsonObject &object)
{
    // The limit is exclusive: 65535 passes and 65536 is refused, so the narrowing to quint16 below
    // cannot wrap.
    const auto keyCode = unsignedInteger(object.value(QLatin1String("keyCode")), 65536.0);
    const auto modifiers =
        unsignedInteger(object.value(QLatin1String("modifiers")), 18446744073709551616.0);
    const QJsonValue keyLabel = object.value(QLatin1String("keyLabel"));
    if (!keyCode || !modifiers || !keyLabel.isString())
        return std::nullopt;
    return Shortcut{quint16(*keyCode), *modifiers, keyLabel.toString()};
}

QJsonObject encodeShortcut(const Shortcut &shortcut)
{
    // Modifier values beyond qint64 only come from a hand-edited record; they go out as numbers.
    const QJsonValue modifiers = shortcut.modifiers <= quint64(std::numeric_limits<qint64>::max())
                                     ? QJsonValue(qint64(shortcut.modifiers))
                                     : QJsonValue(double(shortcut.modifiers));
    return {{QLatin1String("keyCode"), int(shortcut.keyCode)},
            {QLatin1String("modifiers"), modifiers},
            {QLatin1String("keyLabel"), shortcut.keyLabel}};
}

// QJsonObject::value() gives undefined for a missing key; an explicit null is treated the same
// way.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

Prefs::Prefs(QObject *parent) : QObject(parent)
{
    const QVariant stored = UserDefaults::value(prefsKey);
    if (!stored.isValid())
        return;
    // Anything unreadable means all defaults; the stored value stays until the next write.
    if (const auto decoded = decode(stored.toByteArray())) {
        // Assigned directly rather than through the setters, so loading emits no signal and writes
        // nothing back.
        m_shortcuts = decoded->shortcuts;
        // decode() accepts any number as opacity; the range is applied here.
        m_windowOpacity = std::clamp(decoded->windowOpacity, minimumOpacity, maximumOpacity);
    }
}

void Prefs::setShortcuts(const Shortcuts &shortcuts)
{
    // Compared before the assignment, but signalled after it, so a slot that reads the shortcuts
    // gets the new ones.
    const bool changed = m_shortcuts != shortcuts;
    m_shortcuts = shortcuts;
    if (changed)
        Q_EMIT shortcutsChanged();
    // The write and the callback follow even when nothing changed; the callback comes last, after
    // the record has been handed to UserDefaults.
    writeBack();
    if (m_onShortcutsChange)
        m_onShortcutsChange();
}

void Prefs::setShortcut(Shortcuts::Binding which, const Shortcut &shortcut)
{
    // Changes one binding in a copy, so the comparison in setShortcuts() still sees the old set.
    Shortcuts updated = m_shortcuts;
    updated.setBinding(which, shortcut);
    setShortcuts(updated);
}

void Prefs::setWindowOpacity(double opacity)
{
    const bool changed = m_windowOpacity != opacity;
    m_windowOpacity = opacity;
    if (changed)
        Q_EMIT windowOpacityChanged();
    writeBack();
}

QVariantList Prefs::actions()
{
    QVariantList list;
    for (const Shortcuts::Action &action : Shortcuts::actions()) {
        list << QVariantMap{{QStringLiteral("title"), action.title},
                            {QStringLiteral("description"), action.description},
                            {QStringLiteral("binding"), int(action.binding)}};
    }
    return list;
}

void Prefs::setOnShortcutsChange(std::function<void()> callback)
{
    // Replaces the earlier callback; an empty function turns the notification off.
    m_onShortcutsChange = std::move(callback);
}

void Prefs::writeBack() const
{
    // The two settings share one record, so both are written whichever changed. When encode()
    // gives nothing, the earlier record stays.
    if (const auto json = encode({m_shortcuts, m_windowOpacity}))
        UserDefaults::setValue(prefsKey, *json);
}

std::optional<Prefs::Stored> Prefs::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();

    // Starts from the defaults, which remain for whatever the record leaves out.
    Stored stored;
    const QJsonValue opacity = root.value(QLatin1String("windowOpacity"));
    if (!absent(opacity)) {
        if (!opacity.isDouble())
            return std::nullopt;
        stored.windowOpacity = opacity.toDouble();
    }

    const QJsonValue shortcuts = root.value(QLatin1String("shortcuts"));
    if (absent(shortcuts))
        return stored;
    if (!shortcuts.isObject())
        return std::nullopt;
    const QJsonObject bindings = shortcuts.toObject();
    const std::pair<QLatin1String, Shortcuts::Binding> names[] = {
        {QLatin1String("toggle"), Shortcuts::Binding::toggle},
        {QLatin1String("open"), Shortcuts::Binding::open},
        {QLatin1String("copy"), Shortcuts::Binding::copy},
        {QLatin1String("reveal"), Shortcuts::Binding::reveal},
    };
    for (const auto &[name, which] : names) {
        const QJsonValue value = bindings.value(name);
        if (absent(value))
            continue;
        // One bad binding discards the bindings and opacity already read: a valid "toggle" is lost
        // when "copy" is the number 5.
        if (!value.isObject())
            return std::nullopt;
        const auto shortcut = decodeShortcut(value.toObject());
        if (!shortcut)
            return std::nullopt;
        stored.shortcuts.setBinding(which, *shortcut);
    }
    return stored;
}

std::optional<QByteArray> Prefs::encode(const Stored &stored)
{
    // JSON has no infinity or NaN; Qt would write null, which decode() would read back as the
    // default opacity.
    if (!std::isfinite(stored.windowOpacity))
        return std::nullopt;
    const Shortcuts &s = stored.shortcuts;
    // These names must match the ones decode() looks up, or a saved binding would count as absent
    // and return to its default.
    const QJsonObject shortcuts{{QLatin1String("toggle"), encodeShortcut(s.toggle)},
                                {QLatin1String("open"), encodeShortcut(s.open)},
                                {QLatin1String("copy"), encodeShortcut(s.copy)},
                                {QLatin1String("reveal"), encodeShortcut(s.reveal)}};
    // Built afresh, so other members an earlier record had are dropped by the next write.
    const QJsonObject root{{QLatin1String("shortcuts"), shortcuts},
                           {QLatin1String("windowOpacity"), stored.windowOpacity}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
