#include "platform/hotkey.h"

#include "platform/log.h"
#include "platform/portalshortcut.h"
#include "platform/x11.h"
#include "platform/x11keygrab.h"
#include "prefs/keycodes.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace {

std::function<void()> &sharedHandler()
{
    static std::function<void()> handler;
    return handler;
}

// What the server answers for a key code it cannot have.
constexpr int badValue = 2;

} // namespace

HotKey::HotKey(const Shortcut &shortcut, QObject *parent) : QObject(parent)
{
    if (X11::available()) {
        m_grab = std::make_unique<X11KeyGrab>([this] {
            // Leave the event dispatch first, as the handler may open windows.
            QMetaObject::invokeMethod(this, &HotKey::pressed, Qt::QueuedConnection);
        });
        connect(m_grab.get(), &X11KeyGrab::renewed, this, [this](int status) {
            if (status != 0)
                logFailure(status);
            setStatus(status);
        });
    } else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        m_portal = std::make_unique<PortalShortcut>(QDBusConnection::sessionBus());
        connect(m_portal.get(), &PortalShortcut::activated, this, &HotKey::pressed,
                Qt::QueuedConnection);
        connect(m_portal.get(), &PortalShortcut::failed, this, [this](int response) {
            logFailure(response);
            setStatus(response);
        });
        connect(m_portal.get(), &PortalShortcut::unavailable, this, [this] {
            setStatus(unsupported);
            Log::write(QStringLiteral("Stowly: this desktop offers no global shortcuts to apps — "
                                      "bind a key to “stowly toggle” in its keyboard settings."));
        });
    } else {
        Log::write(QStringLiteral("Stowly: no global hot key on this display — bind a key to "
                                  "“stowly toggle” in the desktop's keyboard settings."));
    }
    registerShortcut(shortcut);
}

HotKey::~HotKey() = default;

void HotKey::setHandler(std::function<void()> handler)
{
    sharedHandler() = std::move(handler);
}

std::optional<HotKey::X11Combination> HotKey::x11Combination(const Shortcut &shortcut)
{
    const std::optional<quint32> keycode = KeyCodes::toXkb(shortcut.keyCode);
    if (!keycode || *keycode < 8 || *keycode > 255)
        return std::nullopt;
    quint16 modifiers = 0;
    if (shortcut.modifiers & ModifierFlag::command)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (shortcut.modifiers & ModifierFlag::option)
        modifiers |= XCB_MOD_MASK_1;
    if (shortcut.modifiers & ModifierFlag::shift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (shortcut.modifiers & ModifierFlag::control)
        modifiers |= XCB_MOD_MASK_4;
    return X11Combination{*keycode, modifiers};
}

int HotKey::registerShortcut(const Shortcut &shortcut)
{
    m_shortcut = shortcut;
    if (m_grab) {
        m_grab->release();
        const std::optional<X11Combination> combination = x11Combination(shortcut);
        const int status =
            combination ? m_grab->grab(xcb_keycode_t(combination->keycode), combination->modifiers)
                        : badValue;
        if (status != 0)
            logFailure(status);
        setStatus(status);
        return status;
    }
    if (m_portal) {
        m_portal->bind(shortcut);
        setStatus(0);
        return 0;
    }
    setStatus(unsupported);
    return unsupported;
}

void HotKey::release()
{
    if (m_grab)
        m_grab->release();
}

void HotKey::setStatus(int status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

bool HotKey::isRegistered() const
{
    if (m_grab)
        return m_grab->isGrabbed();
    if (m_portal)
        return m_portal->isBound();
    return false;
}

void HotKey::pressed()
{
    if (const std::function<void()> &handler = sharedHandler())
        handler();
}

void HotKey::logFailure(int status) const
{
    Log::write(QStringLiteral("Stowly: couldn't register ") + m_shortcut.displayText() +
               QStringLiteral(" (status ") + QString::number(status) +
               QStringLiteral(") — another app may own it."));
}
