// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include "app/appshortcuts.h"
#include "app/statusitem.h"
#include "app/timingtrace.h"
#include "panel/browsertabsource.h"
#include "panel/panelcontroller.h"
#include "panel/panelwindow.h"
#include "platform/autostart.h"
#include "platform/browsertabsuggestion.h"
#include "platform/hotkey.h"
#include "platform/linuxdesktopservices.h"
#include "platform/log.h"
#include "platform/x11.h"
#include "prefs/userdefaults.h"
#include "settings/settingsbridge.h"
#include "settings/settingswindowcontroller.h"
#include "store/store.h"
#include "tags/tagmonitor.h"

#include <QApplication>
#include <QPointer>
#include <QQuickItem>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {
const QString kHasLaunched = QStringLiteral("hasLaunched");
} // namespace

Application::Application(QObject *parent) : QObject(parent)
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::saveAtQuit);
    // Logging out: save first. The autostart entry starts Stowly at the next login, so the
    // session must not restore a second copy.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
        saveAtQuit();
    });
    connect(qApp, &QGuiApplication::saveStateRequest, this, [](QSessionManager &manager) {
        manager.setRestartHint(QSessionManager::RestartNever);
    });
}

Application::~Application() = default;

void Application::start(Start start)
{
    if (TimingTrace::requested())
        m_timingTrace = std::make_unique<TimingTrace>();
    // The hot key and the tray icon first: the icon tells the user Stowly has started, so the
    // key works by then; their requests wait in the event queue until the rest below is built,
    // however large the library is to load.
    const QPointer<Application> self(this);
    HotKey::setHandler([self] {
        if (self)
            self->togglePanel();
    });
    m_hotKey = std::make_unique<HotKey>(m_prefs.shortcuts().toggle);
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::openPanelRequested, this, &Application::openPanel);
    connect(m_statusItem.get(), &StatusItem::openSettingsRequested, this,
            &Application::openSettings);
    connect(m_statusItem.get(), &StatusItem::revealDataRequested, this, &Application::revealData);
    connect(m_statusItem.get(), &StatusItem::quitRequested, this, &Application::quit);
    // Sends the icon's docking request to an X11 tray now rather than when the event loop
    // starts. Only a flush: processing events here would serve requests before their handlers
    // exist.
    X11::flush();
    m_desktopServices = std::make_unique<LinuxDesktopServices>();
    m_store = std::make_unique<Store>(&m_prefs, m_desktopServices.get());
    m_panel = std::make_unique<PanelController>(m_store.get());
    m_settings = std::make_unique<SettingsWindowController>(m_store.get(), &m_prefs);
    FinderTagMonitor::Options tagOptions;
    tagOptions.onDelivery = [store = m_store.get()](const FinderTagMap &map,
                                                    const FinderTagChanges &changes) {
        store->syncFinderTaggedFiles(map, changes);
    };
    m_finderTagMonitor = std::make_unique<FinderTagMonitor>(tagOptions);
    m_browserTabSuggestion = std::make_unique<BrowserTabSuggestion>();
    m_browserTabSource = std::make_unique<BrowserTabSource>(
        [suggestion = m_browserTabSuggestion.get()] { return suggestion->currentURL(); });
    m_panel->setViewProperty(QStringLiteral("browser"),
                             QVariant::fromValue(m_browserTabSource.get()));

    // Any change of the bindings re-registers the toggle binding as it then stands; not while a
    // shortcut is being recorded, when the combination stays free for the recorder.
    m_prefs.setOnShortcutsChange([self] {
        if (self && self->m_hotKey && !self->m_settings->isRecording())
            self->m_hotKey->registerShortcut(self->m_prefs.shortcuts().toggle);
    });
    connect(m_settings.get(), &SettingsWindowController::recordingChanged, this,
            [this](bool recording) {
                if (recording)
                    m_hotKey->release();
                else
                    m_hotKey->registerShortcut(m_prefs.shortcuts().toggle);
            });
    const auto showHotKeyStatus = [this] {
        const bool portal = m_hotKey->way() == HotKey::Way::portal;
        m_settings->setHotKeyProblem(
            SettingsBridge::registrationProblem(m_hotKey->shortcut(), m_hotKey->status(), portal),
            portal ? QStringLiteral("Registered through the desktop portal.") : QString());
    };
    connect(m_hotKey.get(), &HotKey::statusChanged, this, showHotKeyStatus);
    connect(m_settings.get(), &SettingsWindowController::hotKeyRebindRequested, this,
            [this] { m_hotKey->rebind(); });
    showHotKeyStatus();
    connect(m_settings.get(), &SettingsWindowController::revealDataRequested, this,
            &Application::revealData);
    connect(m_settings.get(), &SettingsWindowController::shown, this, [this] {
        if (m_timingTrace)
            m_timingTrace->settingsShown();
    });

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        Log::write(QStringLiteral("Stowly: no system tray found — run `stowly` or use the hot key "
                                  "to open the panel"));
    m_appShortcuts = std::make_unique<AppShortcuts>();
    connect(m_appShortcuts.get(), &AppShortcuts::settingsRequested, this,
            &Application::openSettings);
    connect(m_appShortcuts.get(), &AppShortcuts::quitRequested, this, &Application::quit);

    // "Launch at Login" on for an entry whose program is gone, or that would start this program
    // without the quiet start: put right now, before the next login fails or pops up the panel.
    Autostart().repair();

    const bool firstLaunch = !UserDefaults::flag(kHasLaunched);
    if (firstLaunch)
        UserDefaults::setFlag(kHasLaunched, true);
    if (start == Start::withPanel || (firstLaunch && start == Start::quietly))
        openPanel();
}

void Application::openPanel()
{
    if (!m_panel)
        return;
    m_panel->show();
    if (m_timingTrace)
        m_timingTrace->panelShowing(m_panel->panel());
}

void Application::togglePanel()
{
    if (!m_panel)
        return;
    // A panel that another window has covered since it showed, or that is fading out, is
    // brought back rather than hidden: the user pressed the key to see it.
    if (m_panel->toggleHides())
        m_panel->hide(true);
    else
        openPanel();
}

void Application::setActivationToken(const QString &token)
{
    if (m_panel)
        m_panel->setActivationToken(token);
}

void Application::openSettings()
{
    if (m_timingTrace)
        m_timingTrace->settingsRequested();
    // An open menu (the tray's, when its Ctrl+, was pressed) would keep the keyboard and pointer
    // grab over the window that is about to take the focus; activating a QWindow does not close
    // widget popups by itself.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    if (m_panel)
        m_panel->hide(false);
    if (m_settings)
        m_settings->show();
}

void Application::revealData()
{
    if (!m_store)
        return;
    // Saving first makes the file current, and creates it (and its folder) when missing.
    m_store->saveNow();
    m_desktopServices->revealFile(m_store->filePath());
}

void Application::quit()
{
    // Straight out of the event loop: closing windows first would let one of them veto the quit.
    QCoreApplication::exit(0);
}

void Application::saveAtQuit()
{
    if (m_store)
        m_store->saveNow();
}
