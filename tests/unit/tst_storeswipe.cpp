// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "storetestsupport.h"

using namespace StoreTest;

namespace {
// At this width the 22 % turn threshold is 83.6, so a slow drag of 100 turns the page and one of
// 46 does not.
constexpr double kWidth = 380;
}

// Drives a Store through page drags without any view: dragBy accumulates steps, endDrag decides
// whether the active index moves by one and then clears the drag. The table-driven test covers
// release outcomes, the other two the raw travel limit and the side effects on selector and
// search.
class TestStoreSwipe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each drag is a list of steps fed to dragBy, then endDrag.
    void swipe_data()
    {
        QTest::addColumn<int>("spaces");
        QTest::addColumn<int>("active");
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<double>("offset"); // dragOffset before release
        QTest::addColumn<int>("activeAfter");

        // With no neighbour on that side the offset is a quarter of the travel: 200 / 4 = 50.
        QTest::newRow("first Space, pulled right: a quarter, springs back")
            << 3 << 0 << QList<double>{100, 100} << 50.0 << 0;
        QTest::newRow("middle, slow drag past 22 %")
            << 3 << 1 << QList<double>{-50, -50} << -100.0 << 2;
        QTest::newRow("middle, slow drag short of 22 %")
            << 3 << 1 << QList<double>{-40, -3, -3} << -46.0 << 1;
        // Travel of 30 is well short of 83.6; the last step of -8 turns the page, where -4 in the
        // next row does not.
        QTest::newRow("flick left after a short travel")
            << 3 << 1 << QList<double>{-22, -8} << -30.0 << 2;
        QTest::newRow("too slow for a flick") << 3 << 1 << QList<double>{-26, -4} << -30.0 << 1;
        QTest::newRow("flick right") << 3 << 1 << QList<double>{10, 7} << 17.0 << 0;
        // The last step of 7 is as fast as in the row above, but points right while the travel is
        // still -23.
        QTest::newRow("flick against the travel does not turn")
            << 3 << 1 << QList<double>{-30, 7} << -23.0 << 1;
        QTest::newRow("last Space, pulled left past the threshold springs back")
            << 3 << 2 << QList<double>{-200} << -50.0 << 2;
        QTest::newRow("clamped to the width") << 3 << 1 << QList<double>{500} << 380.0 << 0;
        QTest::newRow("single Space: a quarter either way")
            << 1 << 0 << QList<double>{-100} << -25.0 << 0;
    }

    void swipe()
    {
        QFETCH(int, spaces);
        QFETCH(int, active);
        QFETCH(QList<double>, steps);
        QFETCH(double, offset);
        QFETCH(int, activeAfter);
        QList<Space> list;
        for (int i = 0; i < spaces; ++i)
            list.append(space(QString::number(i)));
        Fixture fx;
        auto store = fx.makeStore(list, active);

        for (double step : steps)
            store->dragBy(step, kWidth);
        // Checked before endDrag, which zeroes the drag. The last delta is the step as given, even
        // where the travel is clamped: 500, not 380.
        QCOMPARE(store->lastDragDelta(), steps.last());
        QCOMPARE(store->dragOffset(), offset);

        store->endDrag(kWidth);
        QCOMPARE(store->activeIndex(), activeAfter);
        QCOMPARE(store->rawDrag(), 0.0);
        QCOMPARE(store->lastDragDelta(), 0.0);
        // Only a changed index schedules a save; springing back leaves nothing to write.
        QCOMPARE(store->isSavePending(), activeAfter != active);
    }

    void rawDragStaysWithinTheWidth()
    {
        Fixture fx;
        auto store = fx.makeStore({space("A"), space("B")});
        store->dragBy(-500, kWidth);
        QCOMPARE(store->rawDrag(), -kWidth);
        store->dragBy(-10, kWidth);
        QCOMPARE(store->rawDrag(), -kWidth);
        // From -380 this would reach 520, so the opposite limit applies.
        store->dragBy(900, kWidth);
        QCOMPARE(store->rawDrag(), kWidth);
    }

    void draggingClosesTheSelectorAndPageTurnsResetTheSearch()
    {
        Fixture fx;
        auto store = fx.makeStore({space("A"), space("B")});
        store->setShowSelector(true);
        store->setQuery(QStringLiteral("x"));
        store->dragBy(-100, kWidth);
        // The selector closes during the drag, before any release.
        QVERIFY(!store->showSelector());
        store->endDrag(kWidth);
        QCOMPARE(store->activeIndex(), 1);
        QCOMPARE(store->query(), QString());
    }
};

STOWLY_STORE_TEST_MAIN(TestStoreSwipe)
#include "tst_storeswipe.moc"
