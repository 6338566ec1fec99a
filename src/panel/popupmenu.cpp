// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/popupmenu.h"

#include "platform/x11.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPalette>
#include <QProxyStyle>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWindow>

#include <algorithm>

namespace {

// The menu's own highlights under the current entry; every other colour is the panel's Theme's.
const QColor highlight = QColor::fromRgbF(0.30f, 0.48f, 0.95f, 0.9f);
const QColor destructiveHighlight = QColor::fromRgbF(0.85f, 0.25f, 0.25f, 0.9f);

// Lengths are in Qt's device-independent pixels. MenuStyle sizes the entries with them and
// MenuWindow paints with them, so the two agree on where the text goes.
constexpr int menuRadius = 8;
constexpr int menuPadding = 5;
constexpr int itemHeight = 24;
constexpr int itemRadius = 5;
constexpr int textLeft = 10;
constexpr int textRight = 22;
constexpr int minItemWidth = 180;
// Long names (a Space's, say) are shortened in the middle beyond this.
constexpr int maxItemWidth = 360;
constexpr int separatorHeight = 9;
constexpr int fontPixels = 13;

// Dynamic property on each plain entry's action: build() sets it, paintEvent() picks the colours
// by it and describe() reads it back.
const char destructiveProperty[] = "stowlyDestructive";

// Shown text ↔ action text: QMenu reads "&" as a mnemonic marker and a tab as the start of a
// shortcut column; names may hold either.
QString actionText(const QString &text)
{
    // "R&D" becomes "R&&D". The tab's replacement by a space is not undone by shownText(), so such
    // a name reads back with a space from entries() and must be passed that way to choose().
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    escaped.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return escaped;
}

// Undoes the doubling of actionText(). Pairs are taken from the left without overlap, so a name
// holding "&&" is stored as "&&&&" and comes back as "&&".
QString shownText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("&&"), QLatin1String("&"));
    return shown;
}

// Sizes of the panel's menus; the painting is MenuWindow's own.
class MenuStyle : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion base, which answers whatever is not overridden
    // here, whatever style the desktop has set.
    MenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        switch (metric) {
        // No frame or tear-off strip, so the margins below are the only space between the window's
        // edge and the entries.
        case PM_MenuPanelWidth:
        case PM_MenuDesktopFrameWidth:
        case PM_MenuTearoffHeight:
            return 0;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return menuPadding;
        // QMenu adds this to the entry's right edge, which ends one padding short of the window's
        // edge, so a submenu opens flush with its parent instead of over it.
        case PM_SubMenuOverlap:
            return menuPadding;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type != CT_MenuItem)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator)
            return {minItemWidth, separatorHeight};
        if (!item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        // Measured on the shown text, since the stored "&&" would count one character too many.
        // Text 100 wide needs 132 with its margins and is raised to 180; text 400 wide needs 432
        // and is held to 360, leaving 328 for the text, which paintEvent() then elides.
        const int width = QFontMetrics(item->font).horizontalAdvance(shownText(item->text));
        return {std::clamp(width + textLeft + textRight, minItemWidth, maxItemWidth), itemHeight};
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_Menu_Mask:
            // Without a compositor the corners are cut off by a window shape.
            if (widget && !widget->testAttribute(Qt::WA_TranslucentBackground)) {
                // The region is filled in only when the caller passed a mask to receive it; the
                // answer 1 says that the menu is shaped.
                if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
                    QPainterPath path;
                    path.addRoundedRect(QRectF(widget->rect()), menuRadius, menuRadius);
                    mask->region = QRegion(path.toFillPolygon().toPolygon());
                }
                return 1;
            }
            return 0;
        // With these off, a disabled entry does not become the current one, and a chosen menu goes
        // away without a flash or a fade.
        case SH_Menu_Scrollable:
        case SH_Menu_AllowActiveAndDisabled:
        case SH_Menu_FlashTriggeredItem:
        case SH_Menu_FadeOutOnHide:
            return 0;
        case SH_Menu_SpaceActivatesItem:
        case SH_Menu_MouseTracking:
        case SH_Menu_SubMenuDontStartSloppyOnLeave:
            return 1;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }
};

QStyle *menuStyle()
{
    // One instance serves all menus and submenus. QWidget::setStyle() does not take ownership, so
    // the application object owns it and must exist before the first call.
    static QStyle *style = [] {
        auto *made = new MenuStyle;
        made->setParent(qApp);
        return made;
    }();
    return style;
}

// The colours of the panel's Theme that the menus use.
struct MenuPalette {
    QColor fill;
    QColor border;
    QColor hairline;
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor destructive;
};

// Read from the Theme of `engine` as it is now (its faintest text depends on the blur behind the
// panel); without one, from the widgets' palette.
MenuPalette readPalette(QQmlEngine *engine)
{
    QObject *theme = nullptr;
    if (engine) {
        // The id is negative while the type is not registered; the null theme then leads to the
        // fallback palette below.
        const int type = qmlTypeId("Stowly.Panel", 1, 0, "Theme");
        if (type >= 0)
            theme = engine->singletonInstance<QObject *>(type);
    }
    if (!theme) {
        const QPalette palette;
        return {palette.color(QPalette::Window),
                palette.color(QPalette::Mid),
                palette.color(QPalette::Midlight),
                palette.color(QPalette::WindowText),
                palette.color(QPalette::PlaceholderText),
                palette.color(QPalette::Disabled, QPalette::WindowText),
                QColor(Qt::red)};
    }
    // The names must match the Theme's properties: an unknown one yields an invalid colour without
    // an error. The order in the list is that of MenuPalette's fields.
    const auto colour = [theme](const char *name) { return theme->property(name).value<QColor>(); };
    return {colour("regularMaterial"), colour("border"),   colour("hairline"),   colour("primary"),
            colour("secondary"),       colour("tertiary"), colour("destructive")};
}

// A QMenu painted in the panel's looks: a dark rounded card with a blue (red for destructive
// entries) highlight under the current entry.
class MenuWindow : public QMenu {
public:
    // The colours are copied, so an open menu keeps them even if the Theme changes meanwhile.
    MenuWindow(bool translucent, const MenuPalette &colours, QWidget *parent = nullptr)
        : QMenu(parent), m_colours(colours)
    {
        setStyle(menuStyle());
        QFont font = this->font();
        font.setPixelSize(fontPixels);
        setFont(font);
        // Also the record of the compositing decision: the style's mask, paintEvent() and build()
        // read this attribute back, so one menu and its submenus stay consistent.
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        // Popups have no visible title; it names the window for tools and tests.
        setWindowTitle(QStringLiteral("Stowly Context Menu"));
    }

protected:
    // Replaces QMenu's painting altogether but takes each entry's place from actionGeometry(), so
    // what is drawn matches what QMenu reacts to under the pointer.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRegion(event->region());
        const bool translucent = testAttribute(Qt::WA_TranslucentBackground);
        if (translucent) {
            // Source mode overwrites the pixels with transparency; blending a transparent colour
            // over them would change nothing. The normal mode must be back before the card is
            // drawn.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        QColor fill = m_colours.fill;
        // Nothing blends the window with what is behind it here, so the card has to be opaque.
        if (!translucent)
            fill.setAlphaF(1);
        QPainterPath card;
        // Inset by half the 0.8 border pen, so the stroke runs from 0 to 0.8 inside the edge and
        // is not clipped.
        card.addRoundedRect(QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4), menuRadius, menuRadius);
        painter.fillPath(card, fill);
        painter.setPen(QPen(m_colours.border, 0.8));
        painter.drawPath(card);

        for (QAction *action : actions()) {
            if (!action->isVisible())
                continue;
            const QRect rect = actionGeometry(action);
            if (!event->rect().intersects(rect))
                continue;
            if (action->isSeparator()) {
                // In a separator 9 high the centre is row 4, which leaves four rows free above the
                // line and four below.
                painter.fillRect(QRectF(rect.left(), rect.center().y(), rect.width(), 1),
                                 m_colours.hairline);
                continue;
            }
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            const bool destructive = action->property(destructiveProperty).toBool();
            // A disabled entry gets no highlight even if the menu reports it as selected.
            const bool current = (option.state & QStyle::State_Selected) && action->isEnabled();
            if (current) {
                QPainterPath back;
                back.addRoundedRect(QRectF(rect), itemRadius, itemRadius);
                painter.fillPath(back, destructive ? destructiveHighlight : highlight);
            }
            // The order decides: disabled wins over everything, and a current destructive entry is
            // white because its highlight is already red.
            painter.setPen(!action->isEnabled() ? m_colours.tertiary
                           : current            ? QColor(Qt::white)
                           : destructive        ? m_colours.destructive
                                                : m_colours.primary);
            painter.setFont(font());
            const QRect textRect = rect.adjusted(textLeft, 0, -textRight, 0);
            // The text is drawn without mnemonic handling, so the doubled "&" must be undone
            // first. Eliding in the middle keeps both ends of a long name readable.
            const QString text = fontMetrics().elidedText(shownText(action->text()),
                                                          Qt::ElideMiddle, textRect.width());
            painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
            if (action->menu()) {
                // A chevron pointing right.
                const QPointF tip(rect.right() - 9.5, rect.center().y() + 0.5);
                QPainterPath chevron;
                chevron.moveTo(tip + QPointF(-3, -4));
                chevron.lineTo(tip);
                chevron.lineTo(tip + QPointF(-3, 4));
                painter.setPen(QPen(current ? QColor(Qt::white) : m_colours.secondary, 1.6,
                                    Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPath(chevron);
            }
        }
    }

public:
    const MenuPalette &colours() const { return m_colours; }

private:
    MenuPalette m_colours;
};

bool compositing()
{
    // Wayland always blends (and offscreen has no shapes to cut).
    return !X11::available() || X11::compositorRunning();
}

} // namespace

PopupMenu::PopupMenu(QObject *parent) : QObject(parent) {}

// Defined here, where QMenu is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
PopupMenu::~PopupMenu() = default;

bool PopupMenu::isOpened() const
{
    return m_opened;
}

void PopupMenu::popup(const QVariantList &entries, QQuickItem *item, QPointF position)
{
    // Disconnecting before hiding keeps the old menu's aboutToHide from reaching setOpened(): if
    // it was open, `opened` stays true across the replacement and openedChanged() is not emitted.
    if (m_menu) {
        // Its signals may still be running: let it go after them.
        m_menu->disconnect(this);
        m_menu->hide();
        m_menu.release()->deleteLater();
    }
    // Compositing and colours are looked up for each new menu, as both can change between two
    // openings. Without a QML engine the widgets' palette is used.
    m_menu = std::make_unique<MenuWindow>(compositing(), readPalette(qmlEngine(this)));
    build(m_menu.get(), entries);
    // Connected before the menu is shown, or the first aboutToShow would be missed.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { setOpened(true); });
    connect(m_menu.get(), &QMenu::aboutToHide, this, [this] { setOpened(false); });
    QPoint global = position.toPoint();
    if (item) {
        global = item->mapToGlobal(position).toPoint();
        if (QQuickWindow *window = item->window()) {
            // Wayland places popups relative to their parent window.
            m_menu->winId();
            // The handle exists only once the native window does, which is why winId() is called
            // first.
            if (QWindow *handle = m_menu->windowHandle())
                handle->setTransientParent(window);
            // A menu does not outlive the panel it was opened on (hidden by the hot key, say).
            connect(window, &QWindow::visibleChanged, m_menu.get(), [this](bool visible) {
                if (!visible)
                    close();
            });
        }
    }
    // Returns at once; the choice arrives later through triggered().
    m_menu->popup(global);
}

void PopupMenu::setOpened(bool opened)
{
    if (m_opened == opened)
        return;
    m_opened = opened;
    Q_EMIT openedChanged();
}

// Only hides the menu. It is kept until the next popup(), so entries() and choose() still work on
// it after closing.
void PopupMenu::close()
{
    if (m_menu)
        m_menu->hide();
}

// Calls itself for submenus. `menu` must be a MenuWindow, since its colours are handed down
// through a static_cast.
void PopupMenu::build(QMenu *menu, const QVariantList &entries)
{
    const bool translucent = menu->testAttribute(Qt::WA_TranslucentBackground);
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        if (entry.value(QStringLiteral("separator")).toBool()) {
            menu->addSeparator();
            continue;
        }
        const QString text = actionText(entry.value(QStringLiteral("text")).toString());
        // The presence of the key decides, so an empty list still makes a submenu. Its `key`,
        // `enabled` and `destructive` are not read.
        if (entry.contains(QStringLiteral("submenu"))) {
            // Owned by its parent menu, as addMenu() does not take ownership; deleting the top
            // menu frees the whole tree.
            auto *submenu =
                new MenuWindow(translucent, static_cast<MenuWindow *>(menu)->colours(), menu);
            submenu->setTitle(text);
            submenu->setWindowTitle(QStringLiteral("Stowly Context Menu: ") + shownText(text));
            build(submenu, entry.value(QStringLiteral("submenu")).toList());
            menu->addMenu(submenu);
            continue;
        }
        QAction *action = menu->addAction(text);
        const QString key = entry.value(QStringLiteral("key")).toString();
        action->setData(key);
        action->setProperty(destructiveProperty,
                            entry.value(QStringLiteral("destructive")).toBool());
        // An entry that does not mention `enabled` is enabled.
        action->setEnabled(entry.value(QStringLiteral("enabled"), true).toBool());
        connect(action, &QAction::triggered, this, [this, key] { Q_EMIT triggered(key); });
    }
}

QVariantList PopupMenu::entries() const
{
    return m_menu ? describe(m_menu.get()) : QVariantList();
}

// Walks the actions in the order build() added them and calls itself for submenus.
QVariantList PopupMenu::describe(const QMenu *menu)
{
    QVariantList list;
    for (const QAction *action : menu->actions()) {
        QVariantMap entry;
        if (action->isSeparator()) {
            entry.insert(QStringLiteral("separator"), true);
        } else if (action->menu()) {
            entry.insert(QStringLiteral("text"), shownText(action->text()));
            entry.insert(QStringLiteral("submenu"), describe(action->menu()));
        } else {
            entry.insert(QStringLiteral("text"), shownText(action->text()));
            entry.insert(QStringLiteral("key"), action->data());
            entry.insert(QStringLiteral("destructive"), action->property(destructiveProperty));
            entry.insert(QStringLiteral("enabled"), action->isEnabled());
        }
        list.append(entry);
    }
    return list;
}

bool PopupMenu::choose(const QStringList &texts)
{
    QMenu *menu = m_menu.get();
    for (qsizetype i = 0; menu && i < texts.size(); ++i) {
        QAction *found = nullptr;
        // Compares shown texts, so callers pass "R&D" and not the escaped form. The search does
        // not stop at a match: of several entries with the same text the last one counts.
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && shownText(action->text()) == texts.at(i))
                found = action;
        }
        if (!found || !found->isEnabled())
            return false;
        if (i + 1 < texts.size()) {
            // Null if the entry has no submenu, which ends the loop and returns false. An empty
            // `texts` also ends there.
            menu = found->menu();
            continue;
        }
        // A path has to end at a plain entry; a submenu by itself cannot be chosen.
        if (found->menu())
            return false;
        // Hidden first, so `opened` is already false when triggered() goes out. If a handler opens
        // another menu meanwhile, `found` stays valid because popup() defers deleting the old one.
        if (m_menu)
            m_menu->hide();
        found->trigger();
        return true;
    }
    return false;
}
