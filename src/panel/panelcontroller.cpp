// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/panelcontroller.h"

#include "model/resource.h"
#include "panel/favicons.h"
#include "panel/filechooser.h"
#include "panel/panelinput.h"
#include "panel/panelviews.h"
#include "panel/panelwindow.h"
#include "platform/log.h"
#include "platform/x11.h"
#include "prefs/prefs.h"
#include "store/store.h"

#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// The standard ease-out and ease-in timing curves.
QEasingCurve cubicBezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

const QEasingCurve easeOut = cubicBezier({0.0, 0.0}, {0.58, 1.0});
const QEasingCurve easeIn = cubicBezier({0.42, 0.0}, {1.0, 1.0});

} // namespace

PanelController::PanelController(Store *store, QObject *parent)
    : QObject(parent), m_store(store), m_panel(std::make_unique<PanelWindow>()),
      m_fade(m_panel.get(), "fadeLevel")
{
    m_firstFrameWait.setSingleShot(true);
    m_firstFrameWait.setInterval(firstFrameWaitMs);
    connect(&m_firstFrameWait, &QTimer::timeout, this, &PanelController::startFadeIn);

    // Loading the views takes the QML engine some 70 ms. Done as soon as the event loop runs,
    // it stays out of the start-up path and is over long before the first hot key press; a
    // show() that comes earlier loads them itself.
    QTimer::singleShot(0, this, &PanelController::loadViews);
    // On a compositor without a seat the panel shows its bare surface until one comes.
    connect(&m_seat, &WaylandSeat::appeared, this, &PanelController::loadViews);

    QPointer<PanelController> self(this);
    m_store->setRequestChooseFiles([self] {
        if (self)
            self->chooseFiles();
    });
    m_store->setRequestClosePanel([self] {
        if (self)
            self->hide(true);
    });
    connect(m_panel.get(), &QWindow::activeChanged, this, [this] {
        if (m_panel->isActive())
            m_keyboardSinceShow = true;
    });
    // The panel's own keys and swipes, ahead of its controls.
    PanelInput *input = PanelInput::install(m_panel.get(), m_store, m_store->prefs(), [self] {
        if (self)
            self->hide(true);
    });
    // Pasting onto the panel is the views' (the add field may open).
    input->setPaste([self] {
        QObject *bridge = self && self->m_rootView
                              ? self->m_rootView->property("bridge").value<QObject *>()
                              : nullptr;
        if (bridge)
            QMetaObject::invokeMethod(bridge, "paste");
    });
}

PanelController::~PanelController()
{
    cancelPendingFadeIn();
    m_fade.stop();
    // The views go before the engine that made them.
    delete m_rootView;
    m_panel.reset();
    m_engine.reset();
}

void PanelController::loadViews()
{
    if (m_engine || !m_seat.available())
        return;
    m_engine = std::make_unique<QQmlEngine>();
    PanelViews::prepareEngine(*m_engine);
    // Site icons wait for the panel's first frame: fetching them sooner would load the network
    // and TLS stacks for a panel nobody has seen, and into the frame the user waits for.
    if (FaviconLoader *favicons = PanelViews::faviconLoader(*m_engine))
        favicons->setHeld(true);
    QQmlComponent component(m_engine.get(), PanelViews::rootViewUrl());
    QObject *object = nullptr;
    if (component.isReady()) {
        QVariantMap properties = m_viewProperties;
        properties.insert(QStringLiteral("store"), QVariant::fromValue(m_store));
        properties.insert(QStringLiteral("prefs"), QVariant::fromValue(m_store->prefs()));
        object = component.createWithInitialProperties(properties);
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        Log::write(QStringLiteral("Stowly: could not load the panel's views — ") +
                   component.errorString().trimmed());
        return;
    }
    item->setParent(m_panel->contentItem());
    item->setParentItem(m_panel->contentItem());
    item->setSize(QSizeF(PanelWindow::panelWidth, PanelWindow::panelHeight));
    m_rootView = item;
    placeViews();
    m_panel->setPaintsOwnSurface(false);
}

void PanelController::placeViews()
{
    const QMargins margins = m_panel->shadowMargins();
    if (m_rootView)
        m_rootView->setPosition(QPointF(margins.left(), margins.top()));
    // The views draw the shadow in the margin, when there is one.
    setViewProperty(QStringLiteral("shadowBlur"), margins.isNull() ? 0 : PanelWindow::shadowBlur);
    setViewProperty(QStringLiteral("shadowOffset"), PanelWindow::shadowOffset);
}

void PanelController::setViewProperty(const QString &name, const QVariant &value)
{
    m_viewProperties.insert(name, value);
    if (m_rootView)
        m_rootView->setProperty(name.toUtf8().constData(), value);
}

QPoint PanelController::initialPosition(const QRect &available)
{
    const double midX = available.x() + available.width() / 2.0;
    const int x = qRound(midX - PanelWindow::panelWidth / 2.0);
    // Measured from the bottom edge upwards: how far the panel's bottom sits above the area's.
    const int bottomGap = qRound(0.56 * available.height() - PanelWindow::panelHeight / 2.0);
    const int y = available.y() + available.height() - bottomGap - PanelWindow::panelHeight;
    return {x, y};
}

void PanelController::positionIfNeeded()
{
    if (m_hasPositionedPanel)
        return;
    const QPoint pointer = QCursor::pos();
    QScreen *screen = nullptr;
    for (QScreen *candidate : QGuiApplication::screens()) {
        if (candidate->geometry().contains(pointer)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return; // tried again at the next show
    m_panel->setScreen(screen);
    m_panel->setPanelPosition(initialPosition(screen->availableGeometry()));
    m_hasPositionedPanel = true;
}

void PanelController::show()
{
    m_isHiding = false; // a pending fade-out completion now does nothing
    m_fade.stop();
    loadViews();
    positionIfNeeded();
    m_store->prepareForShow();

    m_previousWindow.remember(m_panel->winId());
    m_keyboardSinceShow = m_panel->isActive();
    const bool appearing = !m_panel->isVisible();
    cancelPendingFadeIn();
    // Transparent before it is mapped, so a compositor never shows it whole first. A panel
    // still on screen (fading out, or in) fades in from where it is.
    if (appearing) {
        m_panel->setFadeLevel(0);
        m_panel->prepareToShow();
        placeViews();
    }
    setViewProperty(QStringLiteral("blurBehind"), m_panel->blursBehind());
    m_panel->show();
    m_panel->raise();
    takeKeyboard();

    if (!appearing) {
        startFadeIn();
        return;
    }
    // A window just mapped shows nothing until its first frame is drawn: the fade starts with
    // that frame, or it would be half over before there is anything to see.
    m_firstFrame = connect(m_panel.get(), &QQuickWindow::frameSwapped, this,
                           &PanelController::startFadeIn, Qt::QueuedConnection);
    m_firstFrameWait.start();
}

bool PanelController::isCovered() const
{
    if (!m_panel->isVisible() || m_isHiding || !m_keyboardSinceShow)
        return false;
    // On X11 the window manager's word: Qt learns of a lost focus only some 400 ms later (it
    // waits for a focus-in that may follow), and a toggle pressed in between must still raise.
    if (X11::available()) {
        if (const std::optional<xcb_window_t> active = X11::activeWindow())
            return *active != xcb_window_t(m_panel->winId());
    }
    return !m_panel->isActive();
}

bool PanelController::toggleHides() const
{
    return m_panel->isVisible() && !m_isHiding && !isCovered();
}

void PanelController::startFadeIn()
{
    cancelPendingFadeIn();
    if (m_engine) {
        if (FaviconLoader *favicons = PanelViews::faviconLoader(*m_engine))
            favicons->setHeld(false);
    }
    if (m_isHiding || !m_panel->isVisible())
        return;
    m_fade.stop();
    const qreal from = m_panel->fadeLevel();
    // The rest of the way, at the speed of a whole fade-in.
    m_fade.setDuration(std::max(1, qRound(fadeInMs * (1.0 - from))));
    m_fade.setEasingCurve(easeOut);
    m_fade.setStartValue(from);
    m_fade.setEndValue(1.0);
    m_fade.start();
}

void PanelController::cancelPendingFadeIn()
{
    disconnect(m_firstFrame);
    m_firstFrameWait.stop();
}

void PanelController::takeKeyboard()
{
    // Qt's Wayland client activates a window with the token in XDG_ACTIVATION_TOKEN, and
    // clears the variable once used.
    if (!m_activationToken.isEmpty() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", m_activationToken.toUtf8());
    m_activationToken.clear();
    m_panel->requestActivate();
}

void PanelController::hide(bool restoreFocus)
{
    if (!restoreFocus)
        m_restoreFocusAfterHide = false;
    m_activationToken.clear();
    if (!m_panel->isVisible() || m_isHiding)
        return;
    m_restoreFocusAfterHide = restoreFocus;
    m_isHiding = true;

    cancelPendingFadeIn();
    m_fade.stop();
    m_fade.setDuration(fadeOutMs);
    m_fade.setEasingCurve(easeIn);
    m_fade.setStartValue(m_panel->fadeLevel());
    m_fade.setEndValue(0.0);
    m_fade.start();

    QTimer::singleShot(orderOutMs, this, &PanelController::finishHiding);
}

void PanelController::finishHiding()
{
    if (!m_isHiding)
        return; // shown again meanwhile
    const bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m_fade.stop();
    m_panel->hide();
    m_panel->setFadeLevel(1);
    m_isHiding = false;
    m_store->saveNow();
    if (m_restoreFocusAfterHide && wasActive)
        m_previousWindow.restore(m_panel->winId());
    Q_EMIT hidden();
}

void PanelController::chooseFiles()
{
    if (m_choosingFiles)
        return; // one dialog at a time
    m_choosingFiles = true;

    FileChooser dialog(QStringLiteral("Add to ") + m_store->activeSpace().name);
    // Above the always-on-top panel, and tied to it for the window manager.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.winId();
    if (QWindow *handle = dialog.windowHandle())
        handle->setTransientParent(m_panel.get());
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    if (dialog.exec() == QDialog::Accepted) {
        QList<Resource> resources;
        for (const QString &path : dialog.chosenPaths())
            resources.append(Resource::from(QUrl::fromLocalFile(path)));
        m_store->add(resources);
        m_store->setIsAddingResource(false);
    }
    m_choosingFiles = false;

    if (m_panel->isVisible() && !m_isHiding) {
        m_panel->raise();
        takeKeyboard();
    }
}
