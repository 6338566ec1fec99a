// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QIcon;
class QKeyEvent;
class QMenu;
class QSystemTrayIcon;

// Stowly's icon in the system tray with its five-entry menu. Clicking the icon opens the menu; it
// never toggles the panel. The menu's key equivalents are fixed (they show the default bindings)
// and work while the menu is open.
class StatusItem : public QObject {
    Q_OBJECT

public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    QSystemTrayIcon *trayIcon() const { return m_tray.get(); }
    QMenu *menu() const { return m_menu.get(); }

    // Light glyph for dark desktops, dark glyph for light ones.
    static QString iconPath(bool darkAppearance);
    // Whether the application's palette is a dark one.
    static bool isDarkAppearance();

    // The icon theme's name of the symbolic tray icon, which a StatusNotifierItem host paints
    // in its bar's own text colour.
    static const QString symbolicIconName;
    // What the tray knows of the bar it draws the icon on.
    struct Bar {
        // The desktop (XDG_CURRENT_DESKTOP).
        QString desktop;
        // The icon goes to a StatusNotifierItem host (else into an XEmbed tray).
        bool statusNotifier = false;
        // The XEmbed tray's foreground colour for symbolic icons (_NET_SYSTEM_TRAY_COLORS).
        QColor trayForeground;
        // The application palette is a dark one.
        bool darkPalette = false;
    };
    // Whether the glyph for dark bars is the legible one there. GNOME's top bar is dark in its
    // light and dark styles alike, and so is swaybar's default; an XEmbed tray that names its
    // foreground colour says so; elsewhere the bar follows the desktop's colour scheme.
    static bool barIsDark(const Bar &bar);
    // The bar this icon is shown on now.
    static Bar currentBar();
    // The desktop's StatusNotifierItem host paints symbolic icons in its bar's text colour.
    static bool recoloursSymbolicIcons(const QString &desktop);

Q_SIGNALS:
    void openPanelRequested();
    void openSettingsRequested();
    void revealDataRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addEntry(const QString &title, const QKeySequence &shortcut);
    // The menu's key equivalents while it is open; true when the key was taken.
    bool handleMenuKey(const QKeyEvent *key);
    void updateIcon();
    static QIcon icon(const Bar &bar);
    void popUpMenu();

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    bool m_darkIcon = false;
};
