// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/prefs.h"

#include <QObject>

#include <memory>

class AppShortcuts;
class BrowserTabSource;
class BrowserTabSuggestion;
class FinderTagMonitor;
class HotKey;
class LinuxDesktopServices;
class PanelController;
class SettingsWindowController;
class StatusItem;
class TimingTrace;
class Store;

// The composition root: owns every long-lived object for the whole run, makes them in the
// start-up order, wires their callbacks, and saves the spaces file at quit.
class Application : public QObject {
    Q_OBJECT

public:
    // Makes Prefs, which loads itself; everything else waits for start().
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    // What the end of start-up shows.
    enum class Start {
        // As the login starts it (`stowly --autostart`): the panel on the very first launch
        // only.
        quietly,
        // The panel in any case: the application menu, the command line or `stowly toggle`
        // started this process.
        withPanel,
        // Nothing, not even on the first launch: the session bus started this process for a
        // request that it delivers next, and that request decides what shows (a Toggle would
        // otherwise hide the panel that start-up had just shown).
        forBusRequest,
    };

    // The start-up sequence.
    void start(Start start = Start::quietly);

    Prefs &prefs() { return m_prefs; }
    Store *store() const { return m_store.get(); }
    PanelController *panel() const { return m_panel.get(); }
    BrowserTabSuggestion *browserTabSuggestion() const { return m_browserTabSuggestion.get(); }
    StatusItem *statusItem() const { return m_statusItem.get(); }

    // The menu's and the command line's actions.
    void openPanel();
    void togglePanel();
    void openSettings();
    void revealData();
    // The activation token a launcher gave the request that comes next (Wayland): the panel
    // uses it to take the focus when that request shows it.
    void setActivationToken(const QString &token);
    // Ends the run; the spaces file is saved on the way out.
    void quit();

private:
    void saveAtQuit();

    // In dependency order: each is made after, and destroyed before, what it uses.
    Prefs m_prefs;
    std::unique_ptr<LinuxDesktopServices> m_desktopServices;
    std::unique_ptr<Store> m_store;
    // Made after the panel, but its views use it: it goes after them.
    std::unique_ptr<BrowserTabSuggestion> m_browserTabSuggestion;
    std::unique_ptr<BrowserTabSource> m_browserTabSource;
    std::unique_ptr<PanelController> m_panel;
    std::unique_ptr<SettingsWindowController> m_settings;
    std::unique_ptr<FinderTagMonitor> m_finderTagMonitor;
    std::unique_ptr<HotKey> m_hotKey;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<AppShortcuts> m_appShortcuts;
    std::unique_ptr<TimingTrace> m_timingTrace;
};
