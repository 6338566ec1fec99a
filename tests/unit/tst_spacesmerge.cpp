// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Merging two writers' changes to the spaces file by id.

#include "store/spacesmerge.h"

#include <QTest>

// Lets merge_data() hold whole snapshots in its table.
Q_DECLARE_METATYPE(Snapshot)

namespace {

// Fixed ids keep the rows readable: Space n and resource n.
QUuid spaceId(int n)
{
    // The number goes into the first field of the id: Space 2 becomes
    // 00005002-0000-0000-0000-000000000000 and resource 2 starts with 00007002. No id is null, and
    // for the small numbers used here a Space and a resource cannot share one.
    return QUuid(0x5000 + n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

QUuid resourceId(int n)
{
    return QUuid(0x7000 + n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

Resource link(int n, const QString &name = {})
{
    // Without a name the resource is called after its number, so link(4) shows as "r4" in
    // picture().
    Resource r;
    r.id = resourceId(n);
    r.kind = ResourceKind::link;
    r.name = name.isEmpty() ? QStringLiteral("r%1").arg(n) : name;
    r.value = QStringLiteral("https://example.com/%1").arg(n);
    return r;
}

Space space(int n, QList<Resource> resources = {})
{
    Space s;
    s.id = spaceId(n);
    s.name = QStringLiteral("S%1").arg(n);
    s.finderTag = s.name;
    s.resources = std::move(resources);
    return s;
}

// "S1[r1 r2] S2[]" with the Space on show marked by "*": a compact picture to compare against.
QString picture(const Snapshot &snapshot)
{
    QStringList spaces;
    for (qsizetype i = 0; i < snapshot.spaces.size(); ++i) {
        const Space &s = snapshot.spaces.at(i);
        QStringList names;
        for (const Resource &r : s.resources)
            names.append(r.name);
        // An active index outside the list puts no "*" anywhere, so a wrong index shows up in the
        // comparison. Apart from the order, names are all the picture holds; other fields are
        // checked in recordsKeepTheirFields().
        spaces.append((i == snapshot.activeIndex ? QStringLiteral("*") : QString()) + s.name +
                      u'[' + names.join(u' ') + u']');
    }
    return spaces.join(u' ');
}

// The common version both sides start from. The fixed ids make each call give an equal snapshot,
// so merge() can build it anew and still match the rows made from an earlier call.
Snapshot base()
{
    return Snapshot{{space(1, {link(1), link(2), link(3)}), space(2, {link(4)}), space(3)}, 0};
}

} // namespace

// Checks the three-way merge, in which a change is what differs from the common version. `ours` is
// Stowly's side and `theirs` the file's; the two counters tell how many changes of each side had
// to give way.
class TestSpacesMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void merge_data()
    {
        QTest::addColumn<Snapshot>("ours");
        QTest::addColumn<Snapshot>("theirs");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<int>("oursLost");
        QTest::addColumn<int>("theirsLost");

        const Snapshot b = base();
        {
            // Both sides add at the same places. The file's additions come first, hence r20 before
            // r10 and S9 before S8, while r21 keeps its place in front of r4.
            Snapshot o = b;
            o.spaces[0].resources.append(link(10));
            o.spaces.append(space(8));
            Snapshot t = b;
            t.spaces[0].resources.append(link(20));
            t.spaces[1].resources.prepend(link(21));
            t.spaces.append(space(9));
            QTest::newRow("additions on both sides are kept")
                << o << t << "*S1[r1 r2 r3 r20 r10] S2[r21 r4] S3[] S9[] S8[]" << 0 << 0;
        }
        {
            // Neither side touched what the other removed, so nothing counts as lost.
            Snapshot o = b;
            o.spaces[0].resources.removeAt(1);
            Snapshot t = b;
            t.spaces.removeAt(2);
            t.spaces[1].resources.clear();
            QTest::newRow("removals on either side remove")
                << o << t << "*S1[r1 r3] S2[]" << 0 << 0;
        }
        {
            // Ours loses two changes: the renaming of S1, where name and tag count as one, and
            // that of r1. On S2 the sides changed different fields, colour and opacity, which is
            // no conflict.
            Snapshot o = b;
            o.spaces[0].name = QStringLiteral("Ours");
            o.spaces[0].finderTag = QStringLiteral("Ours");
            o.spaces[1].color = SpaceColor::red;
            o.spaces[0].resources[0].name = QStringLiteral("mine");
            Snapshot t = b;
            t.spaces[0].name = QStringLiteral("Theirs");
            t.spaces[0].finderTag = QStringLiteral("Theirs");
            t.spaces[1].appearanceOpacity = 0.9;
            t.spaces[0].resources[0].name = QStringLiteral("yours");
            QTest::newRow("the same field changed on both sides: the file's wins")
                << o << t << "*Theirs[yours r2 r3] S2[r4] S3[]" << 2 << 0;
        }
        {
            // A removal wins over an edit. The file's side loses two changes, the new name of S2
            // and that of r1.
            Snapshot o = b;
            o.spaces.removeAt(1);
            o.spaces[0].resources.removeAt(0);
            Snapshot t = b;
            t.spaces[1].name = QStringLiteral("Renamed");
            t.spaces[1].finderTag = QStringLiteral("Renamed");
            t.spaces[0].resources[0].name = QStringLiteral("edited");
            QTest::newRow("removed here, edited there: removed, their edit lost")
                << o << t << "*S1[r2 r3] S3[]" << 0 << 2;
        }
        {
            // r30 has no Space left to go to, so it counts as one lost change of ours.
            Snapshot o = b;
            o.spaces[2].resources.append(link(30));
            Snapshot t = b;
            t.spaces.removeAt(2);
            QTest::newRow("added to a Space the other side removed: lost")
                << o << t << "*S1[r1 r2 r3] S2[r4]" << 1 << 0;
        }
        {
            // r2 is matched by its id across Spaces. Looking for it in S1 alone would make the
            // move seem a removal plus an addition and lose the new name.
            Snapshot o = b;
            o.spaces[2].resources.append(o.spaces[0].resources.takeAt(1));
            Snapshot t = b;
            t.spaces[0].resources[1].name = QStringLiteral("renamed");
            QTest::newRow("moved on one side, renamed on the other: both kept")
                << o << t << "*S1[r1 r3] S2[r4] S3[renamed]" << 0 << 0;
        }
        {
            // After the move S1 sits at index 1, so the index changes while the Space on show does
            // not. The merge follows the Space and not the number, and S1 is still marked at index
            // 2. S9 stays behind S3, its neighbour in the file.
            Snapshot o = b;
            o.spaces.move(2, 0);
            o.activeIndex = 1;
            Snapshot t = b;
            t.spaces.append(space(9));
            QTest::newRow("reordered on one side, added on the other")
                << o << t << "S3[] S9[] *S1[r1 r2 r3] S2[r4]" << 0 << 0;
        }
        {
            // Ours becomes r2 r3 r1 and theirs r3 r1 r2. The file's order is taken and ours counts
            // as one lost change.
            Snapshot o = b;
            o.spaces[0].resources.move(0, 2);
            Snapshot t = b;
            t.spaces[0].resources.move(2, 0);
            QTest::newRow("reordered differently on both sides: the file's order")
                << o << t << "*S1[r3 r1 r2] S2[r4] S3[]" << 1 << 0;
        }
        {
            Snapshot o = b;
            Snapshot t = b;
            t.activeIndex = 2;
            t.spaces[1].resources.append(link(5));
            QTest::newRow("the Space on show follows the file when only it changed")
                << o << t << "S1[r1 r2 r3] S2[r4 r5] *S3[]" << 0 << 0;
        }
        {
            Snapshot o = b;
            o.activeIndex = 1;
            Snapshot t = b;
            t.activeIndex = 2;
            QTest::newRow("the Space on show changed on both sides: Stowly's, no conflict")
                << o << t << "S1[r1 r2 r3] *S2[r4] S3[]" << 0 << 0;
        }
        {
            // The index stays 0 but now means S2, because S1 is gone.
            Snapshot o = b;
            o.spaces.removeAt(0);
            o.activeIndex = 0;
            Snapshot t = b;
            QTest::newRow("the Space on show removed") << o << t << "*S2[r4] S3[]" << 0 << 0;
        }
    }

    void merge()
    {
        QFETCH(Snapshot, ours);
        QFETCH(Snapshot, theirs);
        QFETCH(QString, merged);
        QFETCH(int, oursLost);
        QFETCH(int, theirsLost);
        const SpacesMerge::Outcome outcome = SpacesMerge::merge(base(), ours, theirs);
        QCOMPARE(picture(outcome.merged), merged);
        QCOMPARE(outcome.oursLost, oursLost);
        QCOMPARE(outcome.theirsLost, theirsLost);
        // Merging is symmetric in what it keeps when nothing conflicts.
        if (oursLost == 0 && theirsLost == 0) {
            // Merging the result with the same file again must change nothing: records that are
            // now on both sides are matched by id and not added twice.
            const Snapshot again = SpacesMerge::merge(base(), outcome.merged, theirs).merged;
            QCOMPARE(picture(again), merged);
        }
    }

    // Resources keep every field of the side that changed them, wherever they ended up.
    void recordsKeepTheirFields()
    {
        Snapshot o = base();
        // Both sides change r3, ours its value and theirs its flag, so the merged record has to
        // combine fields and not take one side whole.
        o.spaces[0].resources[2].value = QStringLiteral("https://example.org/");
        o.spaces[0].note = QStringLiteral("a note");
        Snapshot t = base();
        t.spaces[0].resources[2].fromFinderTag = true;
        t.spaces[0].todos = {Todo{QUuid::createUuid(), QStringLiteral("call"), false}};
        const Snapshot merged = SpacesMerge::merge(base(), o, t).merged;
        const Resource &r = merged.spaces[0].resources[2];
        QCOMPARE(r.id, resourceId(3));
        QCOMPARE(r.value, QStringLiteral("https://example.org/"));
        QVERIFY(r.fromFinderTag);
        QCOMPARE(merged.spaces[0].note, QStringLiteral("a note"));
        QCOMPARE(merged.spaces[0].todos, t.spaces[0].todos);
    }

    // Without a common version (the file appeared while Stowly had its own Spaces), both sides'
    // Spaces are kept, the file's first.
    void noCommonVersionKeepsBoth()
    {
        // With an empty common version everything counts as added. S1 stays on show, moving from
        // index 0 to index 2, although the file had S3 on show.
        const Snapshot o{{space(1, {link(1)})}, 0};
        const Snapshot t{{space(2), space(3)}, 1};
        const SpacesMerge::Outcome outcome = SpacesMerge::merge(Snapshot{}, o, t);
        QCOMPARE(picture(outcome.merged), QStringLiteral("S2[] S3[] *S1[r1]"));
        QCOMPARE(outcome.oursLost, 0);
    }

    void repeatedIdsBecomeUniqueAndStable()
    {
        Snapshot s = base();
        // The copy brings its resource along, so r4 is now repeated across two Spaces as well; the
        // next line repeats r1 inside one Space.
        s.spaces.append(s.spaces[1]);
        s.spaces[0].resources.append(s.spaces[0].resources[0]);
        Snapshot again = s;
        QVERIFY(SpacesMerge::makeIdsUnique(s));
        QVERIFY(SpacesMerge::makeIdsUnique(again));
        // Both copies get the same new ids, so these come from the content and not from chance.
        // Reading one file twice then gives records that a merge can match.
        QCOMPARE(s, again);
        // The first record with an id keeps it, and the later one, at index 3, gets a new one.
        QCOMPARE(s.spaces[1].id, spaceId(2));
        QVERIFY(s.spaces[3].id != spaceId(2));
        QCOMPARE(s.spaces[0].resources[0].id, resourceId(1));
        QVERIFY(s.spaces[0].resources[3].id != resourceId(1));
        QVERIFY(s.spaces[3].resources[0].id != resourceId(4));
        // Returns whether it changed anything; once the ids are unique a further call has nothing
        // to do.
        QVERIFY(!SpacesMerge::makeIdsUnique(s));
    }
};

QTEST_GUILESS_MAIN(TestSpacesMerge)
#include "tst_spacesmerge.moc"
