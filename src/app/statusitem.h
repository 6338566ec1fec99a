#pragma once

#include <QObject>

#include <memory>

class QAction;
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
    void popUpMenu();

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    bool m_darkIcon = false;
};
