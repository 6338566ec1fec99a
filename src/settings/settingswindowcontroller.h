#pragma once

#include <QObject>

#include <memory>

class Prefs;
class QWidget;
class Store;

// Owns the settings window. The window is made on the first show(), is an ordinary window with a
// taskbar entry while open, and saves the spaces file when it closes.
class SettingsWindowController : public QObject {
    Q_OBJECT

public:
    SettingsWindowController(Store *store, Prefs *prefs, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // Shows the window (made on first use) in front, with the keyboard.
    void show();
    bool isVisible() const;
    QWidget *window() const { return m_window.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeWindow();

    Store *m_store;
    Prefs *m_prefs;
    std::unique_ptr<QWidget> m_window;
};
