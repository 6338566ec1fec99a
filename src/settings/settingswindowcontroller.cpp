// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingswindowcontroller.h"

#include "panel/panelviews.h"
#include "platform/gnomeshortcut.h"
#include "platform/x11.h"
#include "settings/colorscheme.h"
#include "settings/settingsbridge.h"
#include "store/store.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Stowly_SettingsPlugin)

SettingsWindowController::SettingsWindowController(Store *store, Prefs *prefs, QObject *parent)
    : QObject(parent), m_store(store), m_prefs(prefs), m_bridge(std::make_unique<SettingsBridge>())
{
    m_bridge->setStore(store);
    m_bridge->setPrefs(prefs);
    connect(m_bridge.get(), &SettingsBridge::recordingChanged, this,
            [this] { Q_EMIT recordingChanged(m_bridge->recording()); });
    connect(m_bridge.get(), &SettingsBridge::revealDataRequested, this,
            &SettingsWindowController::revealDataRequested);
    connect(m_bridge.get(), &SettingsBridge::hotKeyRebindRequested, this,
            &SettingsWindowController::hotKeyRebindRequested);
}

SettingsWindowController::~SettingsWindowController()
{
    // The views go before the bridge and the engine they use.
    m_window.reset();
}

QQuickWindow *SettingsWindowController::window() const
{
    return m_window.get();
}

bool SettingsWindowController::isRecording() const
{
    return m_bridge->recording();
}

void SettingsWindowController::setHotKeyProblem(const QString &problem, const QString &way)
{
    m_bridge->setHotKeyWay(way);
    m_bridge->setHotKeyProblem(problem);
}

void SettingsWindowController::show()
{
    if (!m_window) {
        // GNOME's keyboard settings are asked about once the user looks at the bindings, never
        // on the way to the panel.
        if (GnomeShortcut::available()) {
            m_gnome = std::make_unique<GnomeShortcut>(QCoreApplication::applicationFilePath());
            m_bridge->setGnomeShortcut(m_gnome.get());
        }
        makeWindow();
    } else if (m_gnome) {
        m_bridge->refreshGnome(); // changed in GNOME's own settings meanwhile, maybe
    }
    m_awaitingFrame = true;
    m_checkFrame = true;
    place();
    m_window->show();
    bringToFront();
}

void SettingsWindowController::bringToFront()
{
    m_window->raise();
    m_window->requestActivate();
    // Asked for by the user (a menu entry, a key, `stowly settings`): as a pager would ask, with
    // the time of the latest user event, so focus-stealing prevention lets it through.
    if (X11::available()) {
        const std::optional<xcb_window_t> active = X11::activeWindow();
        if (active != xcb_window_t(m_window->winId()))
            X11::requestActivation(xcb_window_t(m_window->winId()), 2, X11::userTime(),
                                   active.value_or(XCB_WINDOW_NONE));
    }
}

bool SettingsWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

void SettingsWindowController::makeWindow()
{
    m_colorScheme = std::make_unique<ColorScheme>();
    m_bridge->setDark(m_colorScheme->dark());
    connect(m_colorScheme.get(), &ColorScheme::darkChanged, this,
            [this] { m_bridge->setDark(m_colorScheme->dark()); });

    m_engine = std::make_unique<QQmlEngine>();
    PanelViews::prepareEngine(*m_engine);
    m_window = std::make_unique<QQuickView>(m_engine.get(), nullptr);
    m_window->setTitle(QStringLiteral("Stowly Settings"));
    // A titled, closable, resizable window without a minimise button.
    m_window->setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowCloseButtonHint);
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    m_window->resize(contentWidth, contentHeight);
    m_window->setMinimumSize(QSize(minimumWidth, minimumHeight));
    m_window->setColor(m_bridge->dark() ? QColor::fromRgbF(0.118f, 0.118f, 0.125f)
                                        : QColor::fromRgbF(0.961f, 0.961f, 0.968f));
    m_window->setInitialProperties(
        {{QStringLiteral("bridge"), QVariant::fromValue(m_bridge.get())}});
    m_window->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Stowly/Settings/SettingsRootView.qml")));
    for (const QQmlError &error : m_window->errors())
        qWarning("Stowly: settings view: %s", qPrintable(error.toString()));
    m_window->installEventFilter(this);
    connect(m_window.get(), &QQuickWindow::frameSwapped, this, [this] {
        if (!m_awaitingFrame)
            return;
        m_awaitingFrame = false;
        // A window mapped just now could not be activated before the window manager had it.
        bringToFront();
        Q_EMIT shown();
    });
}

QRect SettingsWindowController::placement(const QRect &area, const QSize &size,
                                          const QMargins &frame, const QSize &minimum)
{
    // Some window managers put the frame, not the window, where the window was asked to go,
    // which moves it down by the title bar: room is left for that too.
    const int slack = frame.top();
    const int roomWidth = area.width() - frame.left() - frame.right();
    const int roomHeight = area.height() - frame.top() - frame.bottom() - slack;
    const QSize fitted(std::max(minimum.width(), std::min(size.width(), roomWidth)),
                       std::max(minimum.height(), std::min(size.height(), roomHeight)));
    const int outerWidth = fitted.width() + frame.left() + frame.right();
    const int outerHeight = fitted.height() + frame.top() + frame.bottom() + slack;
    // Centred; then kept inside, the top-left edge winning where even the minimum is too big.
    int x = area.x() + (area.width() - outerWidth) / 2;
    int y = area.y() + (area.height() - outerHeight) / 2;
    x = std::max(area.x(), std::min(x, area.x() + area.width() - outerWidth));
    y = std::max(area.y(), std::min(y, area.y() + area.height() - outerHeight));
    return {QPoint(x + frame.left(), y + frame.top()), fitted};
}

QScreen *SettingsWindowController::screenForWindow() const
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void SettingsWindowController::place()
{
    QScreen *screen = screenForWindow();
    if (!screen)
        return;
    m_window->setScreen(screen);
    const QRect geometry = placement(screen->availableGeometry(), m_window->size(),
                                     m_window->frameMargins(), m_window->minimumSize());
    if (geometry.size() != m_window->size())
        m_window->resize(geometry.size());
    m_window->setPosition(geometry.topLeft());
}

bool SettingsWindowController::fitsOnScreen() const
{
    QScreen *screen = m_window->screen();
    return !screen || screen->availableGeometry().contains(m_window->frameGeometry());
}

void SettingsWindowController::closed()
{
    m_bridge->stopRecording();
    m_bridge->notifyClosing();
    m_store->saveNow();
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && m_checkFrame &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Expose) &&
        !m_window->frameMargins().isNull()) {
        // The frame's size is known once the window manager has framed the window: placed again
        // with it where the frame would reach past the screen's edge.
        m_checkFrame = false;
        if (!fitsOnScreen())
            place();
    }
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        closed();
        // Hidden rather than closed: closing would also destroy the native window, which the
        // next show would then have to make again.
        event->ignore();
        m_window->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
