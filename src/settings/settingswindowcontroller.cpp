#include "settings/settingswindowcontroller.h"

#include "store/store.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr int kWidth = 720;
constexpr int kHeight = 480;
} // namespace

SettingsWindowController::SettingsWindowController(Store *store, Prefs *prefs, QObject *parent)
    : QObject(parent), m_store(store), m_prefs(prefs)
{
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show()
{
    if (!m_window)
        makeWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool SettingsWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

void SettingsWindowController::makeWindow()
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Stowly Settings"));
    m_window->resize(kWidth, kHeight);
    m_window->installEventFilter(this);
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        m_store->saveNow();
    return QObject::eventFilter(watched, event);
}
