// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statusitem.h"

#include "platform/x11.h"

#include <QAction>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdlib>

const QString StatusItem::symbolicIconName = QStringLiteral("io.stowly.Stowly-symbolic");

StatusItem::StatusItem(QObject *parent) : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    // Popups have no visible title; this one names the menu's window for tools and tests.
    m_menu->setWindowTitle(QStringLiteral("Stowly Menu"));

    connect(addEntry(QStringLiteral("Open Stowly"), QKeySequence(Qt::ALT | Qt::Key_Space)),
            &QAction::triggered, this, &StatusItem::openPanelRequested);
    m_menu->addSeparator();
    connect(addEntry(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            &QAction::triggered, this, &StatusItem::openSettingsRequested);
    connect(addEntry(QStringLiteral("Show Data in File Manager"), QKeySequence()),
            &QAction::triggered, this, &StatusItem::revealDataRequested);
    m_menu->addSeparator();
    connect(addEntry(QStringLiteral("Quit Stowly"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &StatusItem::quitRequested);

    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setToolTip(QStringLiteral("Stowly — open Settings from this menu"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // The context reason already opened the menu through the tray itself.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    popUpMenu();
            });
    m_menu->installEventFilter(this);
    const Bar bar = currentBar();
    m_darkIcon = barIsDark(bar);
    m_tray->setIcon(icon(bar));
    qApp->installEventFilter(this);
    m_tray->show();
}

StatusItem::~StatusItem()
{
    qApp->removeEventFilter(this);
}

QString StatusItem::iconPath(bool darkAppearance)
{
    return darkAppearance ? QStringLiteral(":/icons/stowly-menu-dark.svg")
                          : QStringLiteral(":/icons/stowly-menu-light.svg");
}

bool StatusItem::isDarkAppearance()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

bool StatusItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        updateIcon();
    if (watched == m_menu.get() &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return handleMenuKey(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool StatusItem::handleMenuKey(const QKeyEvent *key)
{
    // Qt closes a menu when Alt alone is pressed, as it would hand the keys to a menu bar; this
    // menu has none, and "Open Stowly"'s own key begins with Alt.
    if (key->key() == Qt::Key_Alt)
        return true;
    if (key->type() != QEvent::KeyPress || key->isAutoRepeat())
        return false;
    // An open popup menu does not run its own entries' shortcuts: match them here.
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (QAction *action : m_menu->actions()) {
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed && action->isEnabled()) {
            m_menu->close();
            action->trigger();
            return true;
        }
    }
    return false;
}

QAction *StatusItem::addEntry(const QString &title, const QKeySequence &shortcut)
{
    QAction *action = m_menu->addAction(title);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // A tray menu counts as a context menu, where Qt hides shortcuts unless told.
        action->setShortcutVisibleInContextMenu(true);
    }
    return action;
}

void StatusItem::updateIcon()
{
    const Bar bar = currentBar();
    const bool dark = barIsDark(bar);
    if (dark == m_darkIcon)
        return;
    m_darkIcon = dark;
    m_tray->setIcon(icon(bar));
}

QIcon StatusItem::icon(const Bar &bar)
{
    QIcon glyph(iconPath(barIsDark(bar)));
    // GNOME's AppIndicator extension and Plasma paint a symbolic icon that they find by name in
    // the icon theme (an installed Stowly) in their bar's own text colour; other hosts (swaybar,
    // XEmbed trays) draw an icon as it is, so they get the glyph chosen for their bar.
    if (!bar.statusNotifier || !recoloursSymbolicIcons(bar.desktop) ||
        !QIcon::hasThemeIcon(symbolicIconName))
        return glyph;
    return QIcon::fromTheme(symbolicIconName, glyph);
}

bool StatusItem::recoloursSymbolicIcons(const QString &desktop)
{
    const QStringList desktops = desktop.split(u':');
    return std::any_of(desktops.cbegin(), desktops.cend(), [](const QString &name) {
        return name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0;
    });
}

bool StatusItem::barIsDark(const Bar &bar)
{
    if (!bar.statusNotifier && bar.trayForeground.isValid())
        return bar.trayForeground.lightness() >= 128;
    if (bar.statusNotifier) {
        const QStringList desktops = bar.desktop.split(u':');
        for (const QString &desktop : desktops) {
            if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
                desktop.compare(QLatin1String("sway"), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return bar.darkPalette;
}

StatusItem::Bar StatusItem::currentBar()
{
    Bar bar;
    bar.desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    bar.darkPalette = isDarkAppearance();
    // Qt hands the icon to a StatusNotifierItem host whenever a watcher runs.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    bar.statusNotifier =
        bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
    if (!bar.statusNotifier && X11::available()) {
        // System tray protocol 0.4: normal, error, warning and success colours, 16 bits each.
        xcb_connection_t *connection = X11::connection();
        const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(X11::screenNumber());
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, X11::atom(selection)), nullptr);
        if (owner && owner->owner != XCB_WINDOW_NONE) {
            const QList<uint32_t> colors = X11::property32(
                owner->owner, X11::atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL);
            if (colors.size() >= 3)
                bar.trayForeground =
                    QColor::fromRgb(int(colors[0] >> 8), int(colors[1] >> 8), int(colors[2] >> 8));
        }
        free(owner);
    }
    return bar;
}

void StatusItem::popUpMenu()
{
    if (m_menu->isVisible())
        return;
    m_menu->popup(QCursor::pos());
}
