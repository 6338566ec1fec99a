// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appshortcuts.h"

#include <QCoreApplication>
#include <QKeyEvent>

AppShortcuts::AppShortcuts(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

AppShortcuts::~AppShortcuts()
{
    qApp->removeEventFilter(this);
}

bool AppShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the window first and is then passed on to the focused item or widget:
    // looking at the window's copy sees each press once, ahead of every view.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier || key->isAutoRepeat())
        return false;
    switch (key->key()) {
    case Qt::Key_Comma:
        Q_EMIT settingsRequested();
        return true;
    case Qt::Key_Q:
        Q_EMIT quitRequested();
        return true;
    default:
        return false;
    }
}
