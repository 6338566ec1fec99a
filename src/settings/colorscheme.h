// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusPendingCallWatcher;

// Whether the desktop prefers dark windows: the desktop portal's org.freedesktop.appearance
// color-scheme, followed live through its SettingChanged signal. Without a portal, or when it
// states no preference, the lightness of the application palette's window colour decides.
class ColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)

public:
    // The portal's values.
    enum class Preference : uint { none = 0, dark = 1, light = 2 };

    explicit ColorScheme(QObject *parent = nullptr);
    ~ColorScheme() override;

    bool dark() const { return m_dark; }

    // The reading of a color-scheme value (a uint, possibly wrapped in variants and D-Bus
    // arguments): dark, light, or nothing for no preference and values that make no sense.
    static std::optional<bool> darkFromValue(const QVariant &value);
    // The palette's judgement.
    static bool paletteIsDark();

Q_SIGNALS:
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void readPortal();
    void onRead(QDBusPendingCallWatcher *watcher, bool retryWithRead);
    void setPortalValue(std::optional<bool> dark);
    void update();

    std::optional<bool> m_portalDark;
    bool m_dark = false;
};
