// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

#include <memory>

class Autostart;
class ColorScheme;
class GnomeShortcut;
class Prefs;
class QQmlEngine;
class QQuickView;
class QQuickWindow;
class QScreen;
class SettingsBridge;
class Store;

// Owns the settings window: an ordinary decorated window of 680 × 560 (at least 620 × 420) with
// no minimise button and a taskbar entry while open. It is made on the first show() and kept,
// hidden, for the whole run, so the pane on show survives a close. Every show centres it on the
// screen under the pointer, wholly inside the screen's available area frame and all, and brings
// it to the front with the keyboard; every close saves the spaces file at once.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    static constexpr int contentWidth = 680;
    static constexpr int contentHeight = 560;
    static constexpr int minimumWidth = 620;
    static constexpr int minimumHeight = 420;

    SettingsWindowController(Store *store, Prefs *prefs, QObject *parent = nullptr);

    // Where a window of `size` (frame excluded) goes in a screen's available `area` with the
    // window manager's `frame` around it: centred, made smaller where the area is too small (but
    // never below `minimum`), and moved so that its frame, title bar first, is on the screen.
    // Returns the window's own geometry, frame excluded.
    static QRect placement(const QRect &area, const QSize &size, const QMargins &frame,
                           const QSize &minimum);
    ~SettingsWindowController() override;

    void show();
    bool isVisible() const;
    QQuickWindow *window() const;
    SettingsBridge *bridge() const { return m_bridge.get(); }

    // A shortcut is being recorded: the global hot key should let go of its combination.
    bool isRecording() const;
    // What the Show Stowly row says about the toggle binding's registration (empty: in force),
    // and how it is in force when it is.
    void setHotKeyProblem(const QString &problem, const QString &way = {});

Q_SIGNALS:
    void recordingChanged(bool recording);
    void revealDataRequested();
    void hotKeyRebindRequested();
    // The window showed its first frame after a show() (for timing).
    void shown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWindow();
    QScreen *screenForWindow() const;
    void place();
    bool fitsOnScreen() const;
    void bringToFront();
    void closed();

    Store *m_store;
    Prefs *m_prefs;
    std::unique_ptr<GnomeShortcut> m_gnome;
    std::unique_ptr<SettingsBridge> m_bridge;
    std::unique_ptr<ColorScheme> m_colorScheme;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickView> m_window;
    bool m_awaitingFrame = false;
    // Shown, and not yet checked against the screen with the window manager's frame.
    bool m_checkFrame = false;
};
