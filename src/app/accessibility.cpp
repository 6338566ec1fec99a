// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessibility.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusConnection>
#include <QMetaObject>
#include <QQuickItem>
#include <QTimer>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>
#include <utility>

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QtGui/private/qguiapplication_p.h>
#endif

namespace {

// Qt Quick's account of an item, completed where it falls short of what a screen reader needs.
class AccessibleItem : public QAccessibleQuickItem {
public:
    explicit AccessibleItem(QQuickItem *item) : QAccessibleQuickItem(item) {}

    // A list's children in the order they are on screen: a list view keeps its rows as they
    // were made and reused, not in their order.
    QAccessibleInterface *child(int index) const override
    {
        if (role() != QAccessible::List)
            return QAccessibleQuickItem::child(index);
        const QList<QAccessibleInterface *> children = orderedChildren();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (role() != QAccessible::List)
            return QAccessibleQuickItem::indexOfChild(child);
        return int(orderedChildren().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        // Qt Quick says nothing of it: a greyed-out "Add" would read as one that can be pressed.
        if (!item()->isEnabled())
            state.disabled = true;
        return state;
    }

    // Qt Quick asks an item for minimumValue and maximumValue; its controls call them from, to.
    QVariant minimumValue() const override { return either("minimumValue", "from"); }
    QVariant maximumValue() const override { return either("maximumValue", "to"); }

    void setCurrentValue(const QVariant &value) override
    {
        QAccessibleQuickItem::setCurrentValue(value);
        userMoved();
    }

    QStringList actionNames() const override
    {
        return QAccessibleQuickItem::actionNames() + ownActions();
    }

    void doAction(const QString &name) override
    {
        if (ownActions().contains(name)) {
            runOwnAction(name);
            return;
        }
        // A continuous control (stepSize 0) takes its own steps, as from the arrow keys; Qt
        // Quick's default would add nothing.
        const bool increase = name == QAccessibleActionInterface::increaseAction();
        if ((increase || name == QAccessibleActionInterface::decreaseAction()) &&
            hasMethod(increase ? "increase()" : "decrease()")) {
            QMetaObject::invokeMethod(item(), increase ? "increase" : "decrease");
            userMoved();
            return;
        }
        QAccessibleQuickItem::doAction(name);
    }

private:
    QList<QAccessibleInterface *> orderedChildren() const
    {
        QList<QAccessibleInterface *> children;
        for (int i = 0, n = childCount(); i < n; ++i) {
            if (QAccessibleInterface *child = QAccessibleQuickItem::child(i))
                children.append(child);
        }
        const auto place = [this](const QAccessibleInterface *child) {
            const auto *childItem = qobject_cast<const QQuickItem *>(child->object());
            const QPointF at = childItem ? childItem->mapToItem(item(), QPointF()) : QPointF();
            return std::pair(at.y(), at.x());
        };
        std::stable_sort(children.begin(), children.end(),
                         [&](const QAccessibleInterface *a, const QAccessibleInterface *b) {
                             return place(a) < place(b);
                         });
        return children;
    }

    QVariant either(const char *name, const char *fallback) const
    {
        const QVariant value = item()->property(name);
        return value.isValid() ? value : item()->property(fallback);
    }

    bool hasMethod(const char *signature) const
    {
        return item()->metaObject()->indexOfMethod(signature) >= 0;
    }

    // A value set from outside is the user's, as a drag is: a control tells its users of those
    // through moved() (its value alone also changes when the bound setting does).
    void userMoved() const
    {
        if (item()->metaObject()->indexOfSignal("moved()") >= 0)
            QMetaObject::invokeMethod(item(), "moved");
    }

    QStringList ownActions() const { return item()->property("accessibleActions").toStringList(); }

    void runOwnAction(const QString &name) const
    {
        if (hasMethod("accessibleAction(QString)"))
            QMetaObject::invokeMethod(item(), "accessibleAction", Q_ARG(QString, name));
        else
            QMetaObject::invokeMethod(item(), "accessibleAction", Q_ARG(QVariant, name));
    }
};

// Tried before Qt Quick's own factory (the last installed goes first), and only where that one
// would make its generic interface: items with interfaces of their own keep them.
QAccessibleInterface *itemFactory(const QString &className, QObject *object)
{
    if (className != QLatin1StringView("QQuickItem"))
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new AccessibleItem(item);
}

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
// Qt 6.4 connects to an accessibility bus it is told of at start (AT_SPI_BUS_ADDRESS, or the
// AT_SPI_BUS property of the X root window) inside its bridge's constructor, and announces the
// connection there, before the bridge listens: the bridge stays inactive, never registers with
// the bus's registry, and screen readers never see the application. (Told of the bus later, by
// the session bus's org.a11y.Bus, Qt announces it afterwards and all is well; that is the way
// Qt 5 took.) Later Qt versions look again once the event loop runs; this does the same.
void activateConnectedBridge()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *bridge = integration ? integration->accessibility() : nullptr;
    auto *object = dynamic_cast<QObject *>(bridge);
    if (!object || bridge->isActive())
        return;
    // The bridge's own connection, made under this name.
    if (!QDBusConnection(QStringLiteral("a11y")).isConnected())
        return;
    QMetaObject::invokeMethod(object, "enabledChanged", Q_ARG(bool, true));
}
#endif

} // namespace

namespace Accessibility {

void install()
{
    QAccessible::installFactory(itemFactory);
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QTimer::singleShot(0, [] { activateConnectedBridge(); });
#endif
}

} // namespace Accessibility
