#include "app/statusitem.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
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
    return QObject::eventFilter(watched, event);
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
