// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/snapshotcodec.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <limits>

// Registers Snapshot with Qt's meta-type system, so that it can be a column of the table in
// readable_data() and be taken out again by QFETCH.
Q_DECLARE_METATYPE(Snapshot)

namespace {

// The fixture files carry these ids too, so changing one here means changing the files whose rows
// expect it. QUuid holds the value and not its spelling, so the upper case here has no bearing on
// a comparison.
const QUuid kA = QUuid::fromString(u"3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QUuid kB = QUuid::fromString(u"7C9E6679-7425-40DE-944B-E07FC1F90AE7");
const QUuid kC = QUuid::fromString(u"16FD2706-8BAF-433B-82EB-8C7FADA847DA");
const QUuid kD = QUuid::fromString(u"0C2D5C5E-3A0B-4B5A-9C1E-2F0D1E2A3B4C");
const QUuid kE = QUuid::fromString(u"5A1B7D7E-0000-4000-8000-000000000001");

// Reads a fixture as raw bytes, with no line-end translation, so that it can be compared byte for
// byte with what encode() gives. A missing file aborts the whole run: were it to give empty bytes
// instead, unreadable() would pass without having tested the file it names.
QByteArray fixture(const QString &name)
{
    // STOWLY_FIXTURES has to expand to a string literal, because it is joined to the folder name
    // at compile time.
    QFile file(QStringLiteral(STOWLY_FIXTURES "/snapshot/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// A Space as a reader makes it when only `name` is given; a null id means "a new one".
Space space(const QString &name, QUuid id = {})
{
    Space s;
    s.id = id;
    s.name = name;
    s.finderTag = name;
    return s;
}

Resource resource(QUuid id, ResourceKind kind, const QString &name, const QString &value,
                  bool fromFinderTag)
{
    // Aggregate initialisation goes by the order of Resource's members. `name` and `value` are
    // both strings, so swapping the two members would still compile and mix them up here.
    return Resource{id, kind, name, value, fromFinderTag};
}

// Where `expected` leaves an id null the reader must have made a fresh one; take it over so that
// the records can be compared whole.
void adoptNewIds(Snapshot &expected, const Snapshot &actual)
{
    // With different counts the index below could run past the end of `actual`; the size check in
    // readable() then reports the difference.
    if (expected.spaces.size() != actual.spaces.size())
        return;
    for (qsizetype s = 0; s < expected.spaces.size(); ++s) {
        Space &e = expected.spaces[s];
        const Space &a = actual.spaces[s];
        if (e.id.isNull() && !a.id.isNull())
            e.id = a.id;
        // Stops at the shorter list and leaves a difference in length for the comparison of the
        // resources to find.
        for (qsizetype r = 0; r < e.resources.size() && r < a.resources.size(); ++r) {
            if (e.resources[r].id.isNull() && !a.resources[r].id.isNull())
                e.resources[r].id = a.resources[r].id;
        }
    }
}

// The content of written.json as records. Every id is set, so decoding it invents none and whole
// snapshots can be compared. A change here needs the same change in that file, or
// writesEveryKeyInOrder() fails.
Snapshot writtenSnapshot()
{
    Space work = space(QStringLiteral("Work \"Q3\""), kA);
    work.color = SpaceColor::teal;
    work.appearanceOpacity = 0.3;
    // Mixes characters of two, three and four bytes in UTF-8 with ones that JSON requires to be
    // escaped. The \x01 stands last because a hex escape swallows any hex digits that follow it.
    work.note = QStringLiteral("Café ☕ 😀\nback\\slash\ttab \x01");
    work.resources = {
        resource(kB, ResourceKind::link, QStringLiteral("Example"),
                 QStringLiteral("https://example.org/a?b=c&d=/e"), false),
        resource(kC, ResourceKind::file, QStringLiteral("Übersicht.pdf"),
                 QStringLiteral("/home/me/Übersicht.pdf"), true),
    };
    work.todos = {{kD, QStringLiteral("Send the draft"), true}, {kE, QString(), false}};
    Space inbox =
        space(QStringLiteral("Inbox"), QUuid::fromString(u"00000000-0000-4000-8000-00000000000a"));
    return Snapshot{{work, inbox}, 1};
}

} // namespace

// Tests decoding against fixture files and encoding both against a fixture and by decoding the
// result again. decode() gives an empty optional for input it refuses, so one check tells readable
// from unreadable.
class TestSnapshotCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the slot ending in `_data` first to fill a table, then runs the slot without
    // that ending once per row. The two are matched by name and have to be renamed together.
    void readable_data();
    void readable();
    void unreadable_data();
    void unreadable();
    void deepNestingIsUnreadable();
    void writesEveryKeyInOrder();
    void rewriteIsIdentical_data();
    void rewriteIsIdentical();
    void roundTrip();
    void nonFiniteOpacityStaysReadable();
    void byteOrderMarksInTextRoundTrip();
    void compactLayout();
    void missingIdsAreReported();
};

void TestSnapshotCodec::readable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Snapshot>("expected");

    QTest::newRow("only a name") << "readable/minimal.json" << Snapshot{{space("Inbox")}, 0};

    Space nulls = space("Inbox");
    nulls.resources = {resource({}, ResourceKind::link, "Example", "https://example.org", false)};
    QTest::newRow("null means default") << "readable/nulls.json" << Snapshot{{nulls}, 0};

    // Element i here belongs to element i of `clamped`, so the two lists must keep the same length
    // and order: "Exponent", at index 4, is expected to come out as 0.3.
    QList<Space> opacities = {space("High", kA), space("Low", kB), space("Zero", kC),
                              space("Integer", kD), space("Exponent", kE)};
    const QList<double> clamped = {1.0, 0.0, 0.0, 1.0, 0.3};
    for (qsizetype i = 0; i < opacities.size(); ++i)
        opacities[i].appearanceOpacity = clamped[i];
    QTest::newRow("opacity clamped") << "readable/opacity.json" << Snapshot{opacities, 4};

    Space defaults = space("Inbox", kA);
    // Differs from the name on purpose of the check: a reader that filled the tag from the name
    // despite the file's own value would fail this row.
    defaults.finderTag = "Tag";
    defaults.resources = {
        resource({}, ResourceKind::file, "a.txt", "/a.txt", false),
        resource(kC, ResourceKind::link, "Example", "https://example.org", false)};
    QTest::newRow("resource defaults")
        << "readable/resource-defaults.json" << Snapshot{{defaults}, 0};

    const Resource report =
        resource(kB, ResourceKind::file, "Report.pdf", "/home/me/Report.pdf", true);
    Space unknown = space("Inbox", kA);
    unknown.resources = {report};
    unknown.todos = {{kC, "Call", false}};
    QTest::newRow("unknown keys") << "readable/unknown-keys.json" << Snapshot{{unknown}, 0};

    Space lower = space("Inbox", kA);
    lower.resources = {report};
    lower.todos = {{kC, "Mixed", true}};
    QTest::newRow("ids in either case") << "readable/lowercase-ids.json" << Snapshot{{lower}, 0};

    Space escaped = space("Café 😀 €", kA);
    // A QString may hold U+0000, so a reader that took it for the end of the text would lose the
    // last character and fail the comparison.
    escaped.note = QStringLiteral("line\nnext\t\"q\" \\ / \b\f\r ") + QChar(0);
    // decode() hands the index over as stored, even -1 or, in the next row, 2 with a single Space.
    // Bringing it into range is left to Store, as activeIndexIsClamped() in
    // tst_storepersistence.cpp shows.
    QTest::newRow("escapes") << "readable/escapes.json" << Snapshot{{escaped}, -1};

    Space spaced = space("A", kA);
    QTest::newRow("white space") << "readable/whitespace.json" << Snapshot{{spaced}, 2};
}

void TestSnapshotCodec::readable()
{
    QFETCH(QString, file);
    QFETCH(Snapshot, expected);

    const std::optional<Snapshot> actual = SnapshotCodec::decode(fixture(file));
    // QVERIFY returns from the test when it fails, so the optional is not dereferenced when empty.
    QVERIFY(actual);
    adoptNewIds(expected, *actual);
    QCOMPARE(actual->spaces.size(), expected.spaces.size());
    for (qsizetype i = 0; i < expected.spaces.size(); ++i) {
        const Space &a = actual->spaces[i];
        const Space &e = expected.spaces[i];
        // Needed besides the comparison of ids further down: if the reader left a null id where
        // the row expects a fresh one, adoptNewIds() would change nothing and null would equal
        // null.
        QVERIFY(!a.id.isNull());
        QCOMPARE(a.name, e.name);
        QCOMPARE(a.finderTag, e.finderTag);
        QCOMPARE(a.note, e.note);
        QCOMPARE(a.color, e.color);
        // QCOMPARE allows doubles a small relative difference, but 0.0 matches nothing other than
        // zero, so the values clamped to 0.0 are checked exactly.
        QCOMPARE(a.appearanceOpacity, e.appearanceOpacity);
        QCOMPARE(a.resources, e.resources);
        QCOMPARE(a.todos, e.todos);
        QCOMPARE(a.id, e.id);
    }
    QCOMPARE(actual->activeIndex, expected.activeIndex);
}

void TestSnapshotCodec::unreadable_data()
{
    QTest::addColumn<QString>("file");
    // QUuid::fromString() also takes an id in braces, so the codec cannot lean on it alone and
    // still refuse braced-space-id.json.
    const QStringList files = {
        "not-json.txt",
        "empty.json",
        "truncated.json",
        "trailing-garbage.json",
        "trailing-comma.json",
        "single-quotes.json",
        "root-array.json",
        "missing-spaces.json",
        "missing-activeindex.json",
        "null-activeindex.json",
        "string-activeindex.json",
        "fractional-activeindex.json",
        "overflowing-activeindex.json",
        "null-spaces.json",
        "spaces-object.json",
        "space-not-object.json",
        "space-without-name.json",
        "space-null-name.json",
        "space-number-name.json",
        "unknown-color.json",
        "capitalised-color.json",
        "opacity-string.json",
        "note-number.json",
        "finder-tag-bool.json",
        "resources-object.json",
        "todos-string.json",
        "short-space-id.json",
        "braced-space-id.json",
        "non-hex-space-id.json",
        "number-resource-id.json",
        "unknown-kind.json",
        "resource-without-kind.json",
        "resource-without-name.json",
        "resource-without-value.json",
        "resource-null-value.json",
        "resource-string-tag.json",
        "resource-not-object.json",
        "todo-without-id.json",
        "todo-null-id.json",
        "todo-without-text.json",
        "todo-without-done.json",
        "todo-number-done.json",
        "raw-line-break.json",
        "bad-escape.json",
        "invalid-utf8.json",
    };
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << file;
}

void TestSnapshotCodec::unreadable()
{
    QFETCH(QString, file);
    QVERIFY(!SnapshotCodec::decode(fixture("unreadable/" + file)));
}

void TestSnapshotCodec::deepNestingIsUnreadable()
{
    // An unknown key holding nesting far deeper than any real file must not exhaust the stack.
    const qsizetype depth = 100'000;
    // The brackets are balanced and the rest is a readable file, so the depth under "x" is the one
    // reason to refuse it; a shallow unknown key would be skipped.
    const QByteArray json = R"({"activeIndex": 0, "spaces": [{"name": "Inbox"}], "x": )" +
                            QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    QVERIFY(!SnapshotCodec::decode(json));
}

void TestSnapshotCodec::writesEveryKeyInOrder()
{
    QCOMPARE(SnapshotCodec::encode(writtenSnapshot()), fixture("written.json"));
    // Given in lower case and expected in upper case without braces, the form the files carry.
    QCOMPARE(SnapshotCodec::uuidText(QUuid::fromString(u"0c2d5c5e-3a0b-4b5a-9c1e-2f0d1e2a3b4c")),
             QByteArray("0C2D5C5E-3A0B-4B5A-9C1E-2F0D1E2A3B4C"));
}

// A file fits here if it is already in the exact form encode() gives, with every id present; an
// invented id would make the bytes differ.
void TestSnapshotCodec::rewriteIsIdentical_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("first launch") << "worked-example.json";
    QTest::newRow("todos and note") << "written.json";
}

void TestSnapshotCodec::rewriteIsIdentical()
{
    QFETCH(QString, file);
    const QByteArray bytes = fixture(file);
    const std::optional<Snapshot> snapshot = SnapshotCodec::decode(bytes);
    QVERIFY(snapshot);
    QCOMPARE(SnapshotCodec::encode(*snapshot), bytes);
}

void TestSnapshotCodec::roundTrip()
{
    Snapshot snapshot = writtenSnapshot();
    for (SpaceColor color : SpaceColors::all()) {
        Space s = space(SpaceColors::name(color), QUuid::createUuid());
        s.color = color;
        // Gives each colour its own opacity inside 0 to 1, where clamping cannot touch it:
        // graphite, value 0, gets 0.1 and teal, value 9, gets 0.73.
        s.appearanceOpacity = 0.1 + 0.07 * static_cast<int>(color);
        s.resources = {resource(QUuid::createUuid(), ResourceKind::file, "x", "/x", false)};
        snapshot.spaces.append(s);
    }
    // 9223372036854775807 has no exact double, so a codec that passed the index through one would
    // not give it back.
    snapshot.activeIndex = std::numeric_limits<qint64>::max();
    const QByteArray bytes = SnapshotCodec::encode(snapshot);
    // A second parser has to accept the output too, or an error shared by encode() and decode()
    // could go unnoticed.
    QVERIFY(QJsonDocument::fromJson(bytes).isObject());
    const std::optional<Snapshot> back = SnapshotCodec::decode(bytes);
    QVERIFY(back);
    QCOMPARE(*back, snapshot);
}

void TestSnapshotCodec::nonFiniteOpacityStaysReadable()
{
    // A file with "nan" in it would no longer load, and everything else in it would be lost.
    Snapshot snapshot{{space("A", kA), space("B", kB), space("C", kC)}, 0};
    snapshot.spaces[0].appearanceOpacity = std::numeric_limits<double>::quiet_NaN();
    snapshot.spaces[1].appearanceOpacity = std::numeric_limits<double>::infinity();
    snapshot.spaces[2].appearanceOpacity = -std::numeric_limits<double>::infinity();
    const std::optional<Snapshot> back = SnapshotCodec::decode(SnapshotCodec::encode(snapshot));
    QVERIFY(back);
    // NaN has no nearest end of the range and comes back as 0.55, the opacity Store's seed Space
    // has as well; the infinities go to the end on their side.
    QCOMPARE(back->spaces[0].appearanceOpacity, 0.55);
    QCOMPARE(back->spaces[1].appearanceOpacity, 1.0);
    QCOMPARE(back->spaces[2].appearanceOpacity, 0.0);
}

void TestSnapshotCodec::byteOrderMarksInTextRoundTrip()
{
    // U+FEFF at the start of a string, and at the start of each run between escapes, is text;
    // only the file's own mark before the JSON is skipped.
    const QString bom(QChar(0xFEFF));
    Space s = space(bom + QStringLiteral("Project"), kA);
    s.finderTag = bom;
    // The quote and the line breaks are written as escapes, so each mark after one starts a new
    // run of plain text. QString::fromUtf8() drops a mark at the start of its input, so converting
    // run by run with it would lose these.
    s.resources = {resource(kB, ResourceKind::file, bom + u'"' + bom + QStringLiteral("x\n") + bom,
                            QStringLiteral("/tmp/") + bom + QStringLiteral("\n") + bom, false)};
    const Snapshot snapshot{{s}, 0};
    const QByteArray bytes = SnapshotCodec::encode(snapshot);
    for (const QByteArray &file : {bytes, QByteArray("\xEF\xBB\xBF") + bytes}) {
        const std::optional<Snapshot> back = SnapshotCodec::decode(file);
        QVERIFY(back);
        QCOMPARE(*back, snapshot);
    }
}

// The layout for libraries too large to be written indented: the same records, no white space.
void TestSnapshotCodec::compactLayout()
{
    const Snapshot snapshot = writtenSnapshot();
    const QByteArray pretty = SnapshotCodec::encode(snapshot);
    const QByteArray compact = SnapshotCodec::encode(snapshot, SnapshotCodec::Layout::compact);
    // The line break in the note is written as an escape, so a raw one could come only from the
    // layout.
    QVERIFY(!compact.contains('\n'));
    QVERIFY(!compact.contains("\" : "));
    QVERIFY(compact.startsWith("{\"activeIndex\":"));
    QVERIFY(compact.contains(",\"spaces\":[{\"appearanceOpacity\":"));
    QVERIFY(compact.size() < pretty.size());
    QCOMPARE(SnapshotCodec::decode(compact), std::optional<Snapshot>(snapshot));
}

void TestSnapshotCodec::missingIdsAreReported()
{
    // Starts as true to show that decode() clears the flag when no id was missing. The second call
    // starts from false and has to set it for a resource without an id, although its Space has
    // one.
    bool invented = true;
    QVERIFY(SnapshotCodec::decode(SnapshotCodec::encode(writtenSnapshot()), &invented));
    QVERIFY(!invented);
    QVERIFY(SnapshotCodec::decode(R"({"activeIndex": 0, "spaces": [{"name": "A", "id": )"
                                  R"("3F2504E0-4F89-11D3-9A0C-0305E82C3301", "resources": [)"
                                  R"({"kind": "link", "name": "x", "value": "https://x.org"}]}]})",
                                  &invented));
    QVERIFY(invented);
}

// Runs on QCoreApplication, so no display is needed. The include after it brings in the moc output
// that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(TestSnapshotCodec)
#include "tst_snapshotcodec.moc"
