// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/swipetracker.h"

#include <QObject>
#include <QPointer>

#include <functional>

class Prefs;
class QKeyEvent;
class QQuickWindow;
class Store;

// The panel's own keys and swipes, looked at before the panel's controls see them: an event
// filter on the panel window. Key presses run the panel's fixed keys, the open, copy and reveal
// bindings and type-to-search; horizontal two-finger swipes page between Spaces. Whatever it
// does not take goes on to the focused control unchanged.
class PanelInput : public QObject {
    Q_OBJECT

public:
    // Modifier bits of a key press, as the stored bindings use them, plus the lock states.
    static constexpr quint64 capsLockFlag = 0x10000;
    static constexpr quint64 keypadFlag = 0x200000;
    static constexpr quint64 fourModifierMask = 0x1E0000;
    static constexpr quint64 commandClassMask = 0x1C0000;

    // `hidePanel` hides the panel and hands the focus back.
    PanelInput(QQuickWindow *window, Store *store, Prefs *prefs, std::function<void()> hidePanel,
               QObject *parent = nullptr);
    ~PanelInput() override;

    // Filters `window` for the rest of its life; the filter is owned by the window.
    static PanelInput *install(QQuickWindow *window, Store *store, Prefs *prefs,
                               std::function<void()> hidePanel);

    // True when the key press was taken (it must not reach the panel's controls).
    bool handleKey(const QKeyEvent &event);
    bool handleWheel(const QWheelEvent &event);

    // The modifier bits of a key press, including caps lock and the keypad.
    static quint64 deviceIndependentFlags(const QKeyEvent &event);
    // Whether typing this text opens the search with it: letters, marks, numbers, punctuation,
    // symbols, spaces and tab, and nothing else.
    static bool isSearchText(const QString &text);

    SwipeTracker &swipe() { return m_swipe; }
    // Ctrl+V outside a text field pastes onto the panel through `paste`.
    void setPaste(std::function<void()> paste) { m_paste = std::move(paste); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A text field of the panel has the keyboard.
    bool isTextFieldEditing() const;
    // A menu or other popup of the panel has the keyboard: it handles its own keys.
    bool isPopupFocused() const;

    QPointer<QQuickWindow> m_window;
    QPointer<Store> m_store;
    QPointer<Prefs> m_prefs;
    std::function<void()> m_hidePanel;
    std::function<void()> m_paste;
    SwipeTracker m_swipe;
};
