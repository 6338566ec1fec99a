// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/keyrecorder.h"

#include "prefs/keyevent.h"
#include "settings/settingsbridge.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

KeyRecorder::KeyRecorder(QObject *parent) : QObject(parent) {}

KeyRecorder::~KeyRecorder()
{
    stop();
}

void KeyRecorder::setBridge(SettingsBridge *bridge)
{
    if (m_bridge == bridge)
        return;
    if (m_recording && m_bridge)
        m_bridge->recorderStopped();
    if (m_bridge)
        disconnect(m_bridge, nullptr, this, nullptr);
    m_bridge = bridge;
    if (m_bridge) {
        connect(m_bridge, &SettingsBridge::stopRecordingRequested, this, &KeyRecorder::stop);
        if (m_recording)
            m_bridge->recorderStarted();
    }
    Q_EMIT bridgeChanged();
}

void KeyRecorder::start()
{
    setRejected(false);
    if (m_recording)
        return;
    qApp->installEventFilter(this);
    setRecording(true);
}

void KeyRecorder::stop()
{
    if (!m_recording)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    setRecording(false);
}

void KeyRecorder::toggle()
{
    if (m_recording)
        stop();
    else
        start();
}

void KeyRecorder::setRecording(bool recording)
{
    m_recording = recording;
    if (m_bridge) {
        if (recording)
            m_bridge->recorderStarted();
        else
            m_bridge->recorderStopped();
    }
    Q_EMIT recordingChanged();
}

void KeyRecorder::setRejected(bool rejected)
{
    if (m_rejected == rejected)
        return;
    m_rejected = rejected;
    Q_EMIT rejectedChanged();
}

KeyRecorder::Outcome KeyRecorder::press(std::optional<quint16> keyCode, quint64 modifiers,
                                        const QString &characters)
{
    if (!m_recording)
        return Outcome::cancelled;
    if (keyCode == escapeKeyCode) {
        stop();
        return Outcome::cancelled;
    }
    const quint64 flags = modifiers & ModifierFlag::mask;
    const std::optional<QString> label =
        keyCode ? Shortcut::label(*keyCode, characters) : std::nullopt;
    if (label && (!m_requiresModifier || flags != 0)) {
        const Shortcut shortcut{*keyCode, flags, *label};
        m_lastRecorded = shortcut;
        // Stopped first: the new binding is then registered as the only one, hot key included.
        stop();
        if (m_bridge && m_binding >= 0)
            m_bridge->setBinding(m_binding, shortcut);
        Q_EMIT lastRecordedChanged();
        Q_EMIT recorded(shortcut);
        return Outcome::recorded;
    }
    // Each flash ends 0.7 s after its own start, whatever came since.
    setRejected(true);
    QTimer::singleShot(flashMs, this, [this] { setRejected(false); });
    return Outcome::refused;
}

int KeyRecorder::pressKey(int keyCode, double modifiers, const QString &characters)
{
    const std::optional<quint16> code =
        keyCode >= 0 && keyCode <= 0xFFFF ? std::optional<quint16>(quint16(keyCode)) : std::nullopt;
    return int(press(code, quint64(modifiers), characters));
}

KeyRecorder::Outcome KeyRecorder::handle(const QKeyEvent &event)
{
    // Escape by its Qt key too: synthesised presses carry no scan code.
    if (event.key() == Qt::Key_Escape)
        return press(escapeKeyCode, 0, {});
    return press(KeyEvent::keyCode(event), KeyEvent::modifiers(event),
                 KeyEvent::charactersIgnoringModifiers(event));
}

bool KeyRecorder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // A press on its own of a modifier or lock key is part of the combination being held,
        // not a key of its own.
        switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            break;
        }
        // A press travels from the window to the item with the focus; it is judged once, where
        // it is first seen, and goes no further.
        Q_UNUSED(watched);
        handle(*key);
        return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::KeyRelease:
        // Nothing else types or runs a shortcut while recording.
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
