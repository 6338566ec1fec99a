// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/browsertabsource.h"
#include "panel/filechooser.h"
#include "panel/panelcontroller.h"
#include "panel/panelwindow.h"
#include "platform/x11.h"
#include "prefs/prefs.h"
#include "storetestsupport.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QQuickItemGrabResult>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>

#include <xcb/shape.h>

#include <cstdlib>

using namespace StoreTest;

class TestPanelController : public QObject {
    Q_OBJECT

private:
    Fixture m_fixture;
    Prefs m_prefs;

    struct Panel {
        std::unique_ptr<Store> store;
        std::unique_ptr<PanelController> controller;
        QString spacesFile;
    };

    Panel makePanel(const QString &spaceName = QStringLiteral("Default"))
    {
        Panel p;
        p.store = m_fixture.makeStore({space(spaceName)});
        p.spacesFile = m_fixture.spacesFile();
        // The file on disk is the seed; the test watches for the save that replaces it.
        QFile::remove(p.spacesFile);
        p.controller = std::make_unique<PanelController>(p.store.get());
        return p;
    }

    // Waits until the fade-out's completion has had its chance to run.
    static void waitPastOrderOut()
    {
        bool passed = false;
        at(2 * PanelController::orderOutMs, qApp, [&passed] { passed = true; });
        QTRY_VERIFY(passed);
    }

    static void showFully(PanelController &controller)
    {
        controller.show();
        QVERIFY(controller.panel()->isVisible());
        QTRY_COMPARE(controller.panel()->opacity(), 1.0);
    }

    // What `item` draws on its own, at the window's scale.
    static QImage grab(QQuickItem *item)
    {
        QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
        if (!result)
            return {};
        bool ready = false;
        QObject::connect(result.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
        if (!QTest::qWaitFor([&ready] { return ready; }, 10000))
            return {};
        return result->image().convertToFormat(QImage::Format_ARGB32);
    }

    // Takes the selection a compositing manager owns, as if one ran; released with the window.
    static xcb_window_t pretendCompositor()
    {
        xcb_connection_t *c = X11::connection();
        const xcb_window_t owner = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, X11::rootWindow(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(c, owner,
                                X11::atom("_NET_WM_CM_S" + QByteArray::number(X11::screenNumber())),
                                XCB_CURRENT_TIME);
        X11::flush();
        return owner;
    }

private Q_SLOTS:
    void initialPosition_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");
        // The usable area of one screen, and where the panel's top-left corner goes.
        QTest::newRow("whole screen") << QRect(0, 0, 1280, 800) << QPoint(450, 182);
        QTest::newRow("below a top bar") << QRect(0, 32, 1280, 768) << QPoint(450, 200);
        QTest::newRow("second screen, odd size") << QRect(1280, 0, 1025, 601) << QPoint(1603, 94);
        QTest::newRow("small screen") << QRect(0, 0, 400, 300) << QPoint(10, -38);
    }

    void initialPosition()
    {
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QCOMPARE(PanelController::initialPosition(available), position);
    }

    void windowIsTheFloatingPanel()
    {
        Panel p = makePanel();
        PanelWindow *window = p.controller->panel();
        QCOMPARE(window->title(), QStringLiteral("Stowly"));
        QCOMPARE(window->size(), QSize(380, 340));
        const Qt::WindowFlags flags = window->flags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QTRY_VERIFY2(p.controller->rootView(), "the panel's views did not load");
        QCOMPARE(window->color().alpha(), 0);
    }

    void viewPropertiesReachTheRootView()
    {
        Panel p = makePanel();
        BrowserTabSource early([] { return std::optional<QString>(); });
        BrowserTabSource late([] { return std::optional<QString>(); });
        // Before the views exist, then once they do.
        p.controller->setViewProperty(QStringLiteral("browser"), QVariant::fromValue(&early));
        QTRY_VERIFY(p.controller->rootView());
        QCOMPARE(p.controller->rootView()->property("browser").value<QObject *>(), &early);
        p.controller->setViewProperty(QStringLiteral("browser"), QVariant::fromValue(&late));
        QCOMPARE(p.controller->rootView()->property("browser").value<QObject *>(), &late);
    }

    void showThenHideFadesAndSavesOnce()
    {
        Panel p = makePanel();
        QSignalSpy hidden(p.controller.get(), &PanelController::hidden);
        p.store->setQuery(QStringLiteral("left over"));
        showFully(*p.controller);
        QCOMPARE(p.store->query(), QString()); // prepared for show

        p.controller->hide(true);
        QVERIFY(p.controller->isHiding());
        QVERIFY(p.controller->restoreFocusAfterHide());
        QTRY_VERIFY(!p.controller->panel()->isVisible());
        QVERIFY(!p.controller->isHiding());
        QCOMPARE(p.controller->panel()->opacity(), 1.0);
        QVERIFY(QFile::exists(p.spacesFile));
        QCOMPARE(hidden.count(), 1);

        waitPastOrderOut();
        QCOMPARE(hidden.count(), 1);
    }

    // The toggle key pressed twice quickly: the second press, during the fade-out, shows the
    // panel again, fading back in from where the fade-out had got to.
    void toggleDuringFadeOutShowsAgain()
    {
        Panel p = makePanel();
        QSignalSpy hidden(p.controller.get(), &PanelController::hidden);
        QVERIFY(!p.controller->toggleHides());
        showFully(*p.controller);
        QVERIFY(p.controller->toggleHides());
        p.controller->hide(true);
        QVERIFY(p.controller->isHiding());
        QVERIFY(!p.controller->toggleHides());
        const qreal reached = p.controller->panel()->opacity();
        p.controller->show();
        QVERIFY(!p.controller->isHiding());
        QVERIFY2(p.controller->panel()->opacity() >= reached - 0.05,
                 "the fade starts over from nothing");
        QVERIFY(p.controller->toggleHides());

        waitPastOrderOut();
        QVERIFY(p.controller->panel()->isVisible());
        QCOMPARE(hidden.count(), 0);
        QVERIFY2(!QFile::exists(p.spacesFile), "the cancelled completion saved");
        QTRY_COMPARE(p.controller->panel()->opacity(), 1.0);
    }

    // Without a compositor the window is cut to its shape. The shape must hold the outline the
    // views draw (continuous corners, antialiased) and nothing outside the drawn surface, or the
    // corners show the outline broken off and dark specks around it.
    void shapeFollowsTheDrawnOutline()
    {
        Panel p = makePanel();
        showFully(*p.controller);
        QVERIFY(!X11::compositorRunning());
        const QRegion shape = p.controller->panel()->mask();
        QVERIFY(!shape.isEmpty());
        QTRY_VERIFY(p.controller->rootView());
        auto *outline =
            p.controller->rootView()->findChild<QQuickItem *>(QStringLiteral("outline"));
        auto *surface =
            p.controller->rootView()->findChild<QQuickItem *>(QStringLiteral("surface"));
        QVERIFY(outline && surface);
        const QImage drawnOutline = grab(outline);
        const QImage drawnSurface = grab(surface);
        QCOMPARE(drawnOutline.size(), QSize(380, 340));
        QCOMPARE(drawnSurface.size(), QSize(380, 340));

        int strongest = 0;
        for (int y = 0; y < 340; ++y) {
            for (int x = 0; x < 380; ++x)
                strongest = std::max(strongest, qAlpha(drawnOutline.pixel(x, y)));
        }
        QVERIFY(strongest > 0);
        // The four corners, each 40 × 40: where the outline curves.
        int outlinePixels = 0;
        for (const QPoint &corner :
             {QPoint(0, 0), QPoint(340, 0), QPoint(0, 300), QPoint(340, 300)}) {
            for (int y = corner.y(); y < corner.y() + 40; ++y) {
                for (int x = corner.x(); x < corner.x() + 40; ++x) {
                    const bool kept = shape.contains(QPoint(x, y));
                    // Every pixel the outline covers for the most part is kept ...
                    if (qAlpha(drawnOutline.pixel(x, y)) * 10 >= strongest * 6) {
                        ++outlinePixels;
                        QVERIFY2(
                            kept,
                            qPrintable(
                                QStringLiteral("outline pixel %1, %2 is cut away").arg(x).arg(y)));
                    }
                    // ... and every pixel kept is part of the surface.
                    if (kept) {
                        QVERIFY2(qAlpha(drawnSurface.pixel(x, y)) > 0,
                                 qPrintable(QStringLiteral("pixel %1, %2 is outside the surface")
                                                .arg(x)
                                                .arg(y)));
                    }
                }
            }
        }
        QVERIFY2(outlinePixels > 4 * 40, "too little outline found in the corners");
    }

    // KWin announces its blur by a root window property named after the hint; only then (and only
    // with a compositor) do the views leave the contrast to the blur.
    void blurIsTakenFromTheDesktop()
    {
        Panel p = makePanel();
        xcb_connection_t *c = X11::connection();
        const xcb_atom_t announcement = X11::atom("_KDE_NET_WM_BLUR_BEHIND_REGION");
        xcb_window_t compositor = XCB_WINDOW_NONE;
        auto cleanup = qScopeGuard([&] {
            X11::deleteProperty(X11::rootWindow(), announcement);
            if (compositor != XCB_WINDOW_NONE)
                xcb_destroy_window(c, compositor);
            X11::flush();
        });
        auto showAgain = [&p] {
            p.controller->hide(false);
            QTRY_VERIFY(!p.controller->panel()->isVisible());
            showFully(*p.controller);
        };
        auto viewsKnow = [&p] { return p.controller->rootView()->property("blurBehind").toBool(); };

        showFully(*p.controller);
        QTRY_VERIFY(p.controller->rootView());
        QVERIFY(!p.controller->panel()->blursBehind());
        QVERIFY(!viewsKnow());

        // Announced without a compositor to do it: nothing blurs.
        const uint8_t dummy = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, X11::rootWindow(), announcement, announcement,
                            8, 1, &dummy);
        X11::flush();
        showAgain();
        QVERIFY(!p.controller->panel()->blursBehind());

        compositor = pretendCompositor();
        QTRY_VERIFY(X11::compositorRunning());
        showAgain();
        QVERIFY(p.controller->panel()->blursBehind());
        QVERIFY(viewsKnow());

        // A compositor that blurs nothing (the effect turned off).
        X11::deleteProperty(X11::rootWindow(), announcement);
        showAgain();
        QVERIFY(!p.controller->panel()->blursBehind());
        QVERIFY(!viewsKnow());
    }

    // Where a compositor runs, the panel carries its own shadow in a transparent margin: the
    // shadow follows the rounded outline (no notch at the corners), nothing of it lies under the
    // translucent panel, the pointer passes through the margin, and the panel stays where it was.
    // Without a compositor the window is the panel again.
    void shadowInAMarginWhereACompositorRuns()
    {
        Panel p = makePanel();
        xcb_connection_t *c = X11::connection();
        xcb_window_t compositor = XCB_WINDOW_NONE;
        auto cleanup = qScopeGuard([&] {
            if (compositor != XCB_WINDOW_NONE)
                xcb_destroy_window(c, compositor);
            X11::flush();
        });
        auto showAgain = [&p] {
            p.controller->hide(false);
            QTRY_VERIFY(!p.controller->panel()->isVisible());
            showFully(*p.controller);
        };
        PanelWindow *window = p.controller->panel();
        showFully(*p.controller);
        QTRY_VERIFY(p.controller->rootView());
        showAgain();
        const QPoint placed = window->panelPosition();
        QCOMPARE(window->size(), QSize(380, 340));
        QVERIFY(window->shadowMargins().isNull());

        compositor = pretendCompositor();
        QTRY_VERIFY(X11::compositorRunning());
        showAgain();
        const QMargins m = window->shadowMargins();
        QCOMPARE(m, PanelWindow::fullShadowMargins());
        QVERIFY(m.top() < m.bottom()); // the shadow falls downwards
        QCOMPARE(window->size(), QSize(380, 340).grownBy(m));
        QCOMPARE(window->panelPosition(), placed);
        QCOMPARE(p.controller->rootView()->position(), QPointF(m.left(), m.top()));
        QCOMPARE(p.controller->rootView()->property("shadowBlur").toInt(), PanelWindow::shadowBlur);
        const auto id = xcb_window_t(window->winId());
        QCOMPARE(X11::property32(id, X11::atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL),
                 QList<uint32_t>({uint32_t(m.left()), uint32_t(m.right()), uint32_t(m.top()),
                                  uint32_t(m.bottom())}));
        QCOMPARE(X11::property32(id, X11::atom("_COMPTON_SHADOW"), XCB_ATOM_CARDINAL),
                 QList<uint32_t>({0u}));

        // The pointer is taken by the panel only, not by its shadow.
        auto *rects = xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, id, XCB_SHAPE_SK_INPUT), nullptr);
        QVERIFY(rects);
        QRegion input;
        const xcb_rectangle_t *r = xcb_shape_get_rectangles_rectangles(rects);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(rects); ++i)
            input += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
        std::free(rects);
        QCOMPARE(input.boundingRect(), QRect(QPoint(m.left(), m.top()), QSize(380, 340)));
        QVERIFY(!input.contains(QPoint(m.left(), m.top()))); // a rounded corner
        QVERIFY(input.contains(QPoint(m.left() + 190, m.top() + 170)));

        // What the window shows around the panel, drawn: dark just outside each edge and in the
        // corners' rounded-off parts, clear under the panel and beyond the shadow's reach.
        const QImage drawn = window->grabWindow().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.size(), window->size() * window->devicePixelRatio());
        auto shadowAt = [&](int x, int y) {
            // The surface and the outline are drawn over the shadow: look at the shadow alone.
            return qAlpha(drawn.pixel(x, y));
        };
        const int left = m.left(), top = m.top(), bottom = m.top() + 339;
        QVERIFY2(shadowAt(left + 190, bottom + 6) > 40, "no shadow below the panel");
        QVERIFY2(shadowAt(left - 4, top + 170) > 10, "no shadow beside the panel");
        QCOMPARE(shadowAt(left + 190, drawn.height() - 1), 0);
        // Just outside the rounded corner, inside the panel's rectangle: the shadow is there
        // (a rectangular shadow would leave a notch), weaker than at a straight edge.
        const int corner = shadowAt(left + 1, bottom - 1);
        QVERIFY2(corner > 10, qPrintable(QStringLiteral("notch at the corner: %1").arg(corner)));
        QVERIFY(corner < shadowAt(left + 190, bottom + 2));

        // Without the compositor the window is the panel alone again, where it was.
        xcb_destroy_window(c, compositor);
        compositor = XCB_WINDOW_NONE;
        X11::flush();
        QTRY_VERIFY(!X11::compositorRunning());
        showAgain();
        QVERIFY(window->shadowMargins().isNull());
        QCOMPARE(window->size(), QSize(380, 340));
        QCOMPARE(window->panelPosition(), placed);
        QCOMPARE(p.controller->rootView()->position(), QPointF(0, 0));
        QVERIFY(X11::property32(id, X11::atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).isEmpty());
    }

    void hideWithoutFocusOverridesPendingOne()
    {
        Panel p = makePanel();
        showFully(*p.controller);
        p.controller->hide(true);
        p.controller->hide(false);
        QVERIFY(p.controller->isHiding());
        QVERIFY(!p.controller->restoreFocusAfterHide());
        QTRY_VERIFY(!p.controller->panel()->isVisible());
    }

    void hideOfHiddenPanelOnlyClearsFocusFlag()
    {
        Panel p = makePanel();
        QSignalSpy hidden(p.controller.get(), &PanelController::hidden);
        p.controller->hide(true);
        QVERIFY(!p.controller->isHiding());
        QVERIFY(p.controller->restoreFocusAfterHide());
        p.controller->hide(false);
        QVERIFY(!p.controller->isHiding());
        QVERIFY(!p.controller->restoreFocusAfterHide());
        waitPastOrderOut();
        QCOMPARE(hidden.count(), 0);
        QVERIFY(!QFile::exists(p.spacesFile));
    }

    void firstShowPlacesLaterShowKeepsDraggedPosition()
    {
        Panel p = makePanel();
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        showFully(*p.controller);
        QVERIFY(p.controller->hasPositionedPanel());
        QCOMPARE(p.controller->panel()->position(),
                 PanelController::initialPosition(screen->availableGeometry()));

        p.controller->hide(false);
        QTRY_VERIFY(!p.controller->panel()->isVisible());
        p.controller->panel()->setPosition(12, 34); // where the user dragged it
        showFully(*p.controller);
        QCOMPARE(p.controller->panel()->position(), QPoint(12, 34));
    }

    void closeRequestHidesAndOutlivesController()
    {
        Panel p = makePanel();
        showFully(*p.controller);
        p.store->requestClosePanel();
        QVERIFY(p.controller->isHiding());
        QVERIFY(p.controller->restoreFocusAfterHide());
        QTRY_VERIFY(!p.controller->panel()->isVisible());

        p.controller.reset();
        p.store->requestClosePanel(); // nobody there: nothing happens
        p.store->requestChooseFiles();
    }

    void chooseFilesAddsFilesAndFolders_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("added");
        // In the order the list shows them (folders first) or the names were typed.
        QTest::newRow("selected in the list")
            << QStringLiteral("select") << QStringList{"c folder", "a.txt", "b.txt"};
        QTest::newRow("typed together")
            << QStringLiteral("type \"b.txt\" \"c folder\"") << QStringList{"b.txt", "c folder"};
        QTest::newRow("a folder typed alone is opened")
            << QStringLiteral("type c folder") << QStringList{};
        QTest::newRow("cancelled") << QStringLiteral("cancel") << QStringList{};
    }

    void chooseFilesAddsFilesAndFolders()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, added);
        QTemporaryDir dir;
        for (const char *name : {"a.txt", "b.txt", "skip.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("c folder")));

        Panel p = makePanel(QStringLiteral("Inbox"));
        showFully(*p.controller);
        p.store->setIsAddingResource(true);

        QString prompt;
        bool dialogSeen = false;
        QTimer::singleShot(0, this, [&] {
            FileChooser *dialog = nullptr;
            QTRY_VERIFY(dialog = qobject_cast<FileChooser *>(QApplication::activeModalWidget()));
            dialogSeen = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Add to Inbox"));
            dialog->setDirectory(dir.path());
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QVERIFY(list && name && buttons);
            QPushButton *accept = buttons->button(QDialogButtonBox::Open);
            QVERIFY(accept);
            QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 4);
            // Sorted as shown: folders first, then files by name.
            QTRY_COMPARE(list->model()->index(0, 0, list->rootIndex()).data().toString(),
                         QStringLiteral("c folder"));

            if (how == QLatin1String("select")) {
                list->setFocus();
                for (int row = 0; row < 4; ++row) {
                    const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
                    if (index.data().toString() != QLatin1String("skip.txt"))
                        list->selectionModel()->select(index, QItemSelectionModel::Select |
                                                                  QItemSelectionModel::Rows);
                }
                prompt = accept->text();
                QVERIFY(accept->isEnabled());
                accept->click();
            } else if (how.startsWith(QLatin1String("type "))) {
                name->setFocus();
                QTest::keyClicks(name, how.mid(5));
                prompt = accept->text();
                QTest::keyClick(name, Qt::Key_Return);
                if (added.isEmpty()) {
                    // Opened instead of chosen.
                    QTRY_COMPARE(dialog->directory().absolutePath(),
                                 dir.filePath(QStringLiteral("c folder")));
                    QVERIFY(dialog->isVisible());
                    dialog->reject();
                }
            } else {
                prompt = accept->text();
                dialog->reject();
            }
        });
        p.store->requestChooseFiles();

        QVERIFY(dialogSeen);
        if (how != QLatin1String("type c folder"))
            QCOMPARE(prompt, QStringLiteral("Add to Inbox"));
        QStringList names;
        for (const Resource &r : p.store->activeSpace().resources) {
            QVERIFY(r.isFile());
            QCOMPARE(r.value, dir.filePath(r.name));
            names.append(r.name);
        }
        QCOMPARE(names, added);
        QCOMPARE(p.store->isAddingResource(), added.isEmpty());
        QVERIFY(p.controller->panel()->isVisible());
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir home;
    StoreTest::isolateHome(home);
    // A real X server: the window's X11 side (state hints, shape, opacity) runs as it does on a
    // desktop, only without a window manager.
    XvfbServer server;
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestPanelController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelcontroller.moc"
