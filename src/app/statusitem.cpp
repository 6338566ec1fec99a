#include "app/statusitem.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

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
    m_darkIcon = isDarkAppearance();
    m_tray->setIcon(QIcon(iconPath(m_darkIcon)));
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
    const bool dark = isDarkAppearance();
    if (dark == m_darkIcon)
        return;
    m_darkIcon = dark;
    m_tray->setIcon(QIcon(iconPath(dark)));
}

void StatusItem::popUpMenu()
{
    if (m_menu->isVisible())
        return;
    m_menu->popup(QCursor::pos());
}
