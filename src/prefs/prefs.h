// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcuts.h"

#include <QByteArray>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <optional>

// The user's preferences: the four key bindings and the panel's opacity. Loaded once at
// construction from the user-defaults entry "prefs" (a JSON blob) and written back there after
// every assignment, even of an equal value; observers hear only of real changes.
class Prefs : public QObject {
    Q_OBJECT
    Q_PROPERTY(Shortcuts shortcuts READ shortcuts WRITE setShortcuts NOTIFY shortcutsChanged)
    Q_PROPERTY(
        double windowOpacity READ windowOpacity WRITE setWindowOpacity NOTIFY windowOpacityChanged)
    // Shortcuts::actions() for views: maps with "title", "description" and "binding" (as int).
    Q_PROPERTY(QVariantList actions READ actions CONSTANT)

public:
    // Stored opacities are brought into this range when loaded.
    static constexpr double minimumOpacity = 0.45;
    static constexpr double maximumOpacity = 1.0;

    explicit Prefs(QObject *parent = nullptr);

    const Shortcuts &shortcuts() const { return m_shortcuts; }
    void setShortcuts(const Shortcuts &shortcuts);
    // Replaces one binding: one assignment of the whole set.
    Q_INVOKABLE void setShortcut(Shortcuts::Binding which, const Shortcut &shortcut);

    double windowOpacity() const { return m_windowOpacity; }
    void setWindowOpacity(double opacity);

    static QVariantList actions();

    // Runs after every assignment to the bindings (equal ones included), never for the opacity.
    const std::function<void()> &onShortcutsChange() const { return m_onShortcutsChange; }
    void setOnShortcutsChange(std::function<void()> callback);

    // The persisted form.
    struct Stored {
        Shortcuts shortcuts;
        double windowOpacity = 1.0;
    };
    // Nothing when the record cannot be read as a whole; the opacity is returned as stored.
    static std::optional<Stored> decode(const QByteArray &json);
    // Nothing when the values cannot be written as JSON (an opacity that is not finite).
    static std::optional<QByteArray> encode(const Stored &stored);

Q_SIGNALS:
    void shortcutsChanged();
    void windowOpacityChanged();

private:
    void writeBack() const;

    Shortcuts m_shortcuts;
    double m_windowOpacity = 1.0;
    std::function<void()> m_onShortcutsChange;
};
