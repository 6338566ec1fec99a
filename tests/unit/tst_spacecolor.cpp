// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/spacecolor.h"

#include <QTest>

#include <limits>

using SpaceColors::Appearance;
using SpaceColors::Rgb;

// Lets appearanceOf_data() use Rgb as a column type.
Q_DECLARE_METATYPE(SpaceColors::Rgb)

class TestSpaceColor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void palette_data();
    void palette();
    void listingOrder();
    void appearanceOf_data();
    void appearanceOf();
};

// Pins the whole palette: the name kept in files, the name shown, and red, green and blue from 0
// to 1 for each appearance. Graphite alone differs between the two, going from 0.54, 0.56, 0.60 in
// light to 0.72, 0.74, 0.78 in dark.
void TestSpaceColor::palette_data()
{
    QTest::addColumn<SpaceColor>("color");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QList<double>>("light");
    QTest::addColumn<QList<double>>("dark");

    using L = QList<double>;
    QTest::newRow("graphite") << SpaceColor::graphite << "graphite"
                              << "Graphite" << L{0.54, 0.56, 0.60} << L{0.72, 0.74, 0.78};
    QTest::newRow("blue") << SpaceColor::blue << "blue"
                          << "Blue" << L{0.36, 0.56, 0.98} << L{0.36, 0.56, 0.98};
    QTest::newRow("indigo") << SpaceColor::indigo << "indigo"
                            << "Indigo" << L{0.48, 0.47, 0.90} << L{0.48, 0.47, 0.90};
    QTest::newRow("violet") << SpaceColor::violet << "violet"
                            << "Violet" << L{0.70, 0.50, 0.93} << L{0.70, 0.50, 0.93};
    QTest::newRow("pink") << SpaceColor::pink << "pink"
                          << "Pink" << L{0.94, 0.49, 0.68} << L{0.94, 0.49, 0.68};
    QTest::newRow("red") << SpaceColor::red << "red"
                         << "Red" << L{0.92, 0.39, 0.42} << L{0.92, 0.39, 0.42};
    QTest::newRow("orange") << SpaceColor::orange << "orange"
                            << "Orange" << L{0.98, 0.59, 0.39} << L{0.98, 0.59, 0.39};
    QTest::newRow("yellow") << SpaceColor::yellow << "yellow"
                            << "Yellow" << L{0.94, 0.77, 0.35} << L{0.94, 0.77, 0.35};
    QTest::newRow("green") << SpaceColor::green << "green"
                           << "Green" << L{0.40, 0.77, 0.60} << L{0.40, 0.77, 0.60};
    QTest::newRow("teal") << SpaceColor::teal << "teal"
                          << "Teal" << L{0.35, 0.75, 0.78} << L{0.35, 0.75, 0.78};
}

void TestSpaceColor::palette()
{
    QFETCH(SpaceColor, color);
    QFETCH(QString, stored);
    QFETCH(QString, display);
    QFETCH(QList<double>, light);
    QFETCH(QList<double>, dark);

    // name() and fromName() have to undo each other, or a colour written to a file would not be
    // read back as the same one.
    QCOMPARE(SpaceColors::name(color), stored);
    QCOMPARE(SpaceColors::fromName(stored), color);
    QCOMPARE(SpaceColors::displayName(color), display);
    const Rgb l = SpaceColors::rgb(color, Appearance::light);
    const Rgb d = SpaceColors::rgb(color, Appearance::dark);
    // The extra parentheses keep the commas inside the braces from being taken for separators
    // between macro arguments.
    QCOMPARE((QList<double>{l.r, l.g, l.b}), light);
    QCOMPARE((QList<double>{d.r, d.g, d.b}), dark);
    // The panel is always dark.
    QCOMPARE(SpaceColors::rgb(color, SpaceColors::panelAppearance), d);
}

void TestSpaceColor::listingOrder()
{
    const QList<SpaceColor> &all = SpaceColors::all();
    QCOMPARE(all.size(), 10);
    QCOMPARE(all.first(), SpaceColor::graphite);
    QCOMPARE(all.last(), SpaceColor::teal);
    // A colour's enum value has to equal its place in the list, from graphite at 0 to teal at 9.
    // roundTrip() in tst_snapshotcodec.cpp also computes with these values, so a new colour shifts
    // them if put in the middle.
    for (qsizetype i = 0; i < all.size(); ++i)
        QCOMPARE(static_cast<qsizetype>(all[i]), i);
    // "Blue" is the display name. Stored names are matched by case, so it gives no colour.
    QVERIFY(!SpaceColors::fromName(u"Blue"));
}

void TestSpaceColor::appearanceOf_data()
{
    QTest::addColumn<Rgb>("background");
    QTest::addColumn<bool>("dark");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("black") << Rgb{0, 0, 0} << true;
    QTest::newRow("dark grey") << Rgb{0.18, 0.18, 0.19} << true;
    // One channel is almost full, yet the colour counts as dark, so judging by the strongest
    // channel would fail here.
    QTest::newRow("saturated blue") << Rgb{0, 0, 0.98} << true;
    QTest::newRow("white") << Rgb{1, 1, 1} << false;
    QTest::newRow("light grey") << Rgb{0.94, 0.94, 0.94} << false;
    // Middle grey falls on the light side.
    QTest::newRow("half") << Rgb{0.5, 0.5, 0.5} << false;
    // Comparisons with NaN are false, so the answer for an undefined colour depends on which way
    // the test is put; it has to be light.
    QTest::newRow("undefined") << Rgb{nan, 0, 0} << false;
}

void TestSpaceColor::appearanceOf()
{
    QFETCH(Rgb, background);
    QFETCH(bool, dark);
    QCOMPARE(SpaceColors::isDark(SpaceColors::appearanceOf(background)), dark);
}

QTEST_GUILESS_MAIN(TestSpaceColor)
#include "tst_spacecolor.moc"
