// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelinput.h"

#include "prefs/keyevent.h"
#include "prefs/prefs.h"
#include "prefs/shortcut.h"
#include "store/store.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>

namespace {

// X11's Lock modifier; Qt keeps it only among the native modifiers (XKB uses the same bit on
// Wayland).
constexpr quint32 kNativeLockMask = 0x2;

bool matches(const Shortcut &binding, std::optional<quint16> keyCode, quint64 m4)
{
    return keyCode && *keyCode == binding.keyCode &&
           m4 == (binding.modifiers & PanelInput::fourModifierMask);
}

} // namespace

PanelInput::PanelInput(QQuickWindow *window, Store *store, Prefs *prefs,
                       std::function<void()> hidePanel, QObject *parent)
    : QObject(parent), m_window(window), m_store(store), m_prefs(prefs),
      m_hidePanel(std::move(hidePanel)), m_swipe(
                                             [this](double dx) {
                                                 if (m_store)
                                                     m_store->dragBy(dx, SwipeTracker::pageWidth);
                                             },
                                             [this] {
                                                 if (m_store)
                                                     m_store->endDrag(SwipeTracker::pageWidth);
                                             })
{
    if (m_window)
        m_window->installEventFilter(this);
}

PanelInput::~PanelInput()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

PanelInput *PanelInput::install(QQuickWindow *window, Store *store, Prefs *prefs,
                                std::function<void()> hidePanel)
{
    return new PanelInput(window, store, prefs, std::move(hidePanel), window);
}

bool PanelInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_store)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKey(*static_cast<QKeyEvent *>(event));
    case QEvent::Wheel:
        return handleWheel(*static_cast<QWheelEvent *>(event));
    default:
        return false;
    }
}

quint64 PanelInput::deviceIndependentFlags(const QKeyEvent &event)
{
    quint64 flags = KeyEvent::modifiers(event);
    if (event.nativeModifiers() & kNativeLockMask)
        flags |= capsLockFlag;
    if (event.modifiers() & Qt::KeypadModifier)
        flags |= keypadFlag;
    return flags;
}

bool PanelInput::isSearchText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\t')
            continue;
        if (isGraphicCharacter(c))
            continue;
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Separator_Space:
            continue;
        default:
            return false;
        }
    }
    return true;
}

bool PanelInput::isTextFieldEditing() const
{
    const QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool PanelInput::isPopupFocused() const
{
    for (const QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr; item;
         item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

bool PanelInput::handleKey(const QKeyEvent &event)
{
    if (!m_store || isPopupFocused())
        return false;
    Store &store = *m_store;
    const quint64 m4 = KeyEvent::modifiers(event) & fourModifierMask;
    const quint64 m3 = m4 & commandClassMask;
    const quint64 d = deviceIndependentFlags(event);
    const int key = event.key();
    const bool editing = isTextFieldEditing();

    // 1, 2: the search selection, while the search field has the keyboard.
    if (key == Qt::Key_Up && store.searchFocused() && m3 == 0) {
        store.moveSelection(-1);
        return true;
    }
    if (key == Qt::Key_Down && store.searchFocused() && m3 == 0) {
        store.moveSelection(+1);
        return true;
    }
    // 3: Escape closes the innermost layer, and the panel once nothing is left.
    if (key == Qt::Key_Escape) {
        if (!store.handleEscape() && m_hidePanel)
            m_hidePanel();
        return true;
    }
    // 4–6: the bindings, unless another text field takes the key. Copy wins over reveal, reveal
    // over open, when two share a key.
    if (store.searchFocused() || !editing) {
        const Shortcuts shortcuts = m_prefs ? m_prefs->shortcuts() : Shortcuts::defaults();
        const std::optional<quint16> keyCode = KeyEvent::keyCode(event);
        if (matches(shortcuts.copy, keyCode, m4)) {
            store.copySelected();
            return true;
        }
        if (matches(shortcuts.reveal, keyCode, m4)) {
            store.revealSelected();
            return true;
        }
        // An unmodified open key in the search field is the field's own Return.
        if (matches(shortcuts.open, keyCode, m4) && (m4 != 0 || !store.searchFocused())) {
            store.submitSearch();
            return true;
        }
    }
    const QString characters = KeyEvent::charactersIgnoringModifiers(event);
    // 7: Ctrl+1 … Ctrl+9, not from the keypad, not with caps lock on.
    if (d == ModifierFlag::command) {
        bool ok = false;
        const int n = characters.toInt(&ok, 10);
        if (ok && n >= 1 && n <= 9 && characters.size() == 1) {
            store.switchTo(n - 1);
            return true;
        }
    }
    // 8, 9: Ctrl+Tab and Ctrl+Shift+Tab page without wrapping.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (m4 & ModifierFlag::command)) {
        const int last = int(store.spaces().size()) - 1;
        if ((m4 & ModifierFlag::shift) || key == Qt::Key_Backtab)
            store.switchTo(std::max(store.activeIndex() - 1, 0));
        else
            store.switchTo(std::min(store.activeIndex() + 1, last));
        return true;
    }
    // 10: Ctrl+W hides the panel.
    if (d == ModifierFlag::command && characters == QLatin1StringView("w")) {
        if (m_hidePanel)
            m_hidePanel();
        return true;
    }
    // Ctrl+V outside a text field pastes onto the panel (a field pastes into itself).
    if (!editing && d == ModifierFlag::command && characters == QLatin1StringView("v") && m_paste) {
        m_paste();
        return true;
    }
    // 11: everything else belongs to the focused field, or is a shortcut of someone else.
    if (editing || m3 != 0)
        return false;
    // 12: type-to-search; the focus follows, and keys typed before it arrives are kept here.
    if (isSearchText(event.text())) {
        if (!store.isSearchOpen())
            store.setIsSearchOpen(true);
        store.setQuery(store.query() + event.text());
        store.setFocusRequest(store.focusRequest() + 1);
        return true;
    }
    return false;
}

bool PanelInput::handleWheel(const QWheelEvent &event)
{
    return m_swipe.handleWheel(event);
}
