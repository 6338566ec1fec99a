// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/activewindow.h"
#include "platform/waylandseat.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QTimer>
#include <QVariantMap>

#include <memory>

class PanelWindow;
class QQmlEngine;
class Store;

// Owns the floating panel: fills it with the panel's views, shows and hides it with short
// fades, places it the first time, hands the focus back when it goes, and runs the file chooser
// for the Store. Everything happens on the main thread.
class PanelController : public QObject {
    Q_OBJECT

public:
    static constexpr int fadeInMs = 160;
    static constexpr int fadeOutMs = 120;
    // The fade-out's completion runs a little after the fade itself.
    static constexpr int orderOutMs = 130;
    // The longest a fade-in waits for the window's first frame.
    static constexpr int firstFrameWaitMs = 100;

    explicit PanelController(Store *store, QObject *parent = nullptr);
    ~PanelController() override;

    // Fades the panel in and gives it the keyboard; places it on the pointer's screen the first
    // time.
    void show();
    // Fades the panel out; once it is gone the spaces file is saved and, with `restoreFocus`,
    // the window that had the focus before gets it back.
    void hide(bool restoreFocus);

    // A launcher's activation token (Wayland) for the next show: with it the compositor lets
    // the panel take the focus. A hide drops it.
    void setActivationToken(const QString &token) { m_activationToken = token; }

    PanelWindow *panel() const { return m_panel.get(); }
    // The root view, once loaded (right after construction, when the event loop runs); null
    // before and when the views could not be loaded.
    QQuickItem *rootView() const { return m_rootView; }
    // Sets a property of the root view now, or as it is created when it is not there yet.
    void setViewProperty(const QString &name, const QVariant &value);

    bool isHiding() const { return m_isHiding; }
    // What the toggle key does now: hide a panel that is up and in front. A panel fading out is
    // shown again (the key pressed twice quickly: the user wants to see it), and a covered one
    // is brought back.
    bool toggleHides() const;
    // Shown, and since then had the keyboard and lost it to another window: the user pressed the
    // hot key to see it, so it is brought back rather than hidden. A panel the compositor never
    // gave the keyboard is not covered: the key hides it.
    bool isCovered() const;
    bool restoreFocusAfterHide() const { return m_restoreFocusAfterHide; }
    bool hasPositionedPanel() const { return m_hasPositionedPanel; }

    // Where the panel goes on a screen whose usable area (without panels and docks) is
    // `available`: centred across, its centre at 56 % of the height counted from the bottom.
    static QPoint initialPosition(const QRect &available);

Q_SIGNALS:
    // The fade-out finished and the panel is gone (after the save).
    void hidden();

private:
    // Once: the first call loads the views, later ones do nothing.
    void loadViews();
    void positionIfNeeded();
    // Puts the views where the window holds the panel, with or without a shadow around it.
    void placeViews();
    void takeKeyboard();
    void startFadeIn();
    void cancelPendingFadeIn();
    void finishHiding();
    // The opacity that fades: the window's, or its content's where windows cannot fade.
    void chooseFiles();

    Store *m_store;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PanelWindow> m_panel;
    QPointer<QQuickItem> m_rootView;
    QVariantMap m_viewProperties;
    QPropertyAnimation m_fade;
    // A fade-in waiting for the first frame of a window just mapped.
    QMetaObject::Connection m_firstFrame;
    QTimer m_firstFrameWait;
    ActiveWindow m_previousWindow;
    QString m_activationToken;
    // The views hold text fields, which need a seat on Wayland.
    WaylandSeat m_seat;

    bool m_isHiding = false;
    bool m_restoreFocusAfterHide = true;
    bool m_hasPositionedPanel = false;
    bool m_keyboardSinceShow = false;
    bool m_choosingFiles = false;
};
