// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/shortcut.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;
class SettingsBridge;
Q_MOC_INCLUDE("settings/settingsbridge.h")

// The shortcut recorder's key handling. While it records, every key press of the application
// comes here (an application-wide event filter) and none reaches a control. The next acceptable
// press becomes the new binding, Escape cancels, and a refused key raises `rejected` for 0.7 s.
class KeyRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool rejected READ rejected NOTIFY rejectedChanged)
    Q_PROPERTY(bool requiresModifier MEMBER m_requiresModifier NOTIFY requiresModifierChanged)
    // Told when recording starts and stops, so the global hot key can be let go meanwhile.
    Q_PROPERTY(SettingsBridge *bridge READ bridge WRITE setBridge NOTIFY bridgeChanged)
    // The binding a recording replaces (Shortcuts::Binding), or -1 to store nothing.
    Q_PROPERTY(int binding MEMBER m_binding NOTIFY bindingChanged)
    // The last binding recorded, as shown ("Ctrl+Shift+R"); for views and tests.
    Q_PROPERTY(QString lastRecorded READ lastRecorded NOTIFY lastRecordedChanged)

public:
    static constexpr int flashMs = 700;
    // The stored key code of Escape.
    static constexpr quint16 escapeKeyCode = 53;

    enum class Outcome { cancelled, recorded, refused };
    Q_ENUM(Outcome)

    explicit KeyRecorder(QObject *parent = nullptr);
    ~KeyRecorder() override;

    bool recording() const { return m_recording; }
    bool rejected() const { return m_rejected; }
    SettingsBridge *bridge() const { return m_bridge; }
    QString lastRecorded() const { return m_lastRecorded.displayText(); }
    const Shortcut &lastShortcut() const { return m_lastRecorded; }
    void setBridge(SettingsBridge *bridge);

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // A click on the button: starts, or cancels a recording under way.
    Q_INVOKABLE void toggle();

    // Judges one key press while recording (does nothing otherwise): the key's stored code (none
    // for keys without one), its modifier flags and what it types with Shift alone.
    Outcome press(std::optional<quint16> keyCode, quint64 modifiers, const QString &characters);
    // The same for views and tests; a negative key code means none.
    Q_INVOKABLE int pressKey(int keyCode, double modifiers, const QString &characters);

Q_SIGNALS:
    void recordingChanged();
    void rejectedChanged();
    void requiresModifierChanged();
    void bridgeChanged();
    void bindingChanged();
    void lastRecordedChanged();
    // At most once per recording.
    void recorded(const Shortcut &shortcut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRecording(bool recording);
    void setRejected(bool rejected);
    Outcome handle(const QKeyEvent &event);

    QPointer<SettingsBridge> m_bridge;
    bool m_recording = false;
    bool m_rejected = false;
    bool m_requiresModifier = false;
    int m_binding = -1;
    Shortcut m_lastRecorded;
};
