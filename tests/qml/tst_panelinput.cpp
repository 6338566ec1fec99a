// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's key table and swipe state machine, driven with synthesized Qt events against a
// real Store in a real (offscreen) Quick window.
#include "panel/panelinput.h"
#include "panel/swipetracker.h"
#include "prefs/prefs.h"
#include "store/desktopservices.h"
#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// Feeds key and wheel events to a PanelInput and checks what they do to the Store, the hide
// callback and the desktop. init() builds the window with a text field, makeStore() adds the Store
// and the PanelInput, and cleanup() takes it all down again after every test and table row.
// Desktop requests end up in this class as strings instead of opening anything. Some tests call
// handleKey or handleWheel directly, others send events to the window to include its event filter;
// the swipe tests use a bare SwipeTracker.
class RecordingDesktop : public DesktopServices {
public:
    // Kept in call order as "verb:argument". Opening and revealing record just the file name, so
    // the table can hold fixed strings; copying a file records the full path, which keyTable()
    // completes at run time.
    QStringList calls;
    void copyFile(const QString &path) override { calls << QStringLiteral("copyFile:") + path; }
    void copyText(const QString &text) override { calls << QStringLiteral("copyText:") + text; }
    void openUrl(const QUrl &url) override { calls << QStringLiteral("open:") + url.fileName(); }
    void revealFile(const QString &path) override
    {
        calls << QStringLiteral("reveal:") + QFileInfo(path).fileName();
    }
};

// XKB key codes (evdev + 8) of the keys used here.
enum Xkb : quint32 {
    // The top digit row is consecutive, from 10 for 1 to 19 for 0, so xkb1 + 1 below is the key 2.
    xkbEscape = 9,
    xkb1 = 10,
    xkb3 = 12,
    xkb0 = 19,
    xkbTab = 23,
    xkbW = 25,
    xkbR = 27,
    xkbReturn = 36,
    xkbA = 38,
    xkbB = 56,
    xkbV = 55,
    xkbSpace = 65,
    // Keypad 3 and the top-row 3 both arrive as Qt::Key_3; the scan code and the keypad modifier
    // tell them apart.
    xkbKp3 = 89,
    xkbKp5 = 84,
    xkbUp = 111,
    xkbRight = 114,
    xkbDown = 116,
    xkbBackspace = 22,
};

// X11 modifier state bits, as nativeModifiers() carries them.
constexpr quint32 xShift = 0x1;
// Qt's keyboard modifiers have no Caps Lock flag, so the native bits are the way to express it.
constexpr quint32 xLock = 0x2;
constexpr quint32 xControl = 0x4;
constexpr quint32 xMod1 = 0x8;

// The parts of a key event that the key table depends on. The modifiers appear twice, as Qt sees
// them and as native bits, and a row has to keep the two in agreement.
struct Press {
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 nativeModifiers;
    QString text;
};

} // namespace

// Lets Press be the type of a test data column. The macro belongs outside the namespace.
Q_DECLARE_METATYPE(Press)

class TestPanelInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void keyTable_data();
    void keyTable();
    void equalBindingsPreferCopyThenReveal();
    void filterRunsBeforeTheFocusedField();
    void ctrlVPastesOntoThePanelOutsideFields();
    void searchText_data();
    void searchText();
    void swipeSteps_data();
    void swipeSteps();
    void momentumAfterHorizontalSwipe();
    void phasedWheelEventsTurnThePage();
    void wheelEventsWithoutPhasesTurnThePage();
    void classicWheelNeverPages();

private:
    // Also creates m_input, so a test calls this before using it.
    Store *makeStore(int activeIndex);
    QString summary() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDesktop> m_desktop;
    std::unique_ptr<Prefs> m_prefs;
    // Holds plain pointers to m_prefs and m_desktop, so it has to go before they do.
    std::unique_ptr<Store> m_store;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the test through a plain pointer and deleted in cleanup().
    QQuickItem *m_field = nullptr;
    PanelInput *m_input = nullptr;
    // Counts how often the input asked for the panel to be hidden.
    int m_hidden = 0;
    QTemporaryDir m_home;
};

// Runs once for the whole class. XDG_CONFIG_HOME is left out on purpose, as init() sets a new one
// for each test.
void TestPanelInput::initTestCase()
{
    QVERIFY(m_home.isValid());
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = m_home.filePath(QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(dir));
        // The runtime folder is expected to be accessible to its owner alone.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
}

// Runs before each test function and each table row, so no row sees state left by another.
void TestPanelInput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before Prefs is constructed, so that shortcuts changed in one test do not carry over to
    // the next.
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    m_desktop = std::make_unique<RecordingDesktop>();
    m_prefs = std::make_unique<Prefs>();
    m_hidden = 0;

    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(380, 340);
    m_engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nTextInput { width: 100; height: 20 }", QUrl());
    // A component made from inline data is ready at once. If the QML were broken, create() would
    // return null and the check after it would stop the test.
    m_field = qobject_cast<QQuickItem *>(component.create());
    QVERIFY(m_field);
    // Puts the field into the window's scene, without which it could not take the focus. This sets
    // the visual parent and not the owner.
    m_field->setParentItem(m_window->contentItem());
    m_window->show();
    // Waits until the window is really on show, as the focus and event delivery tests depend on
    // it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Goes from users to what they use: the input first, since it was given the window, the Store and
// the preferences; the field before its window and engine; the Store before the preferences and
// the desktop; the folder last. Tests that never called makeStore have a null m_input, which
// delete accepts.
void TestPanelInput::cleanup()
{
    delete m_input;
    m_input = nullptr;
    delete m_field;
    m_field = nullptr;
    m_window.reset();
    m_engine.reset();
    m_store.reset();
    m_prefs.reset();
    m_desktop.reset();
    m_dir.reset();
}

// Builds three Spaces, Inbox, Work and Home, and starts on activeIndex, so 0 and 2 are the two
// ends when paging. Returns null if a file cannot be written. Meant to be called once per test.
Store *TestPanelInput::makeStore(int activeIndex)
{
    const QString plan = m_dir->filePath(QStringLiteral("plan.pdf"));
    QFile file(plan);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    // The file stays empty; it is there so the resource points at something that exists.
    file.close();
    auto space = [](const QString &name, const QJsonArray &resources) {
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("finderTag"), name},
                           {QStringLiteral("color"), QStringLiteral("blue")},
                           {QStringLiteral("resources"), resources}};
    };
    // The order matters to the table: selection 0 is plan.pdf and 1 is GitHub, and the query "git"
    // leaves the link alone in the results.
    const QJsonArray inbox{
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("file")},
                    {QStringLiteral("name"), QStringLiteral("plan.pdf")},
                    {QStringLiteral("value"), plan}},
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("link")},
                    {QStringLiteral("name"), QStringLiteral("GitHub")},
                    {QStringLiteral("value"), QStringLiteral("https://github.com/")}},
    };
    const QJsonObject snapshot{
        {QStringLiteral("spaces"),
         QJsonArray{space(QStringLiteral("Inbox"), inbox), space(QStringLiteral("Work"), {}),
                    space(QStringLiteral("Home"), {})}},
        {QStringLiteral("activeIndex"), activeIndex}};
    const QString path = m_dir->filePath(QStringLiteral("stowly.json"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return nullptr;
    out.write(QJsonDocument(snapshot).toJson());
    out.close();
    m_store = std::make_unique<Store>(m_prefs.get(), m_desktop.get(), path);
    // The callback stands in for hiding the panel and just counts.
    m_input = new PanelInput(m_window.get(), m_store.get(), m_prefs.get(), [this] { ++m_hidden; });
    return m_store.get();
}

// Puts the whole observable state in one line, so a table row also proves that nothing else
// changed. Booleans print as 0 or 1, and desktop calls are joined with commas.
QString TestPanelInput::summary() const
{
    return QStringLiteral("active=%1 sel=%2 query=[%3] search=%4 req=%5 hidden=%6 desk=%7")
        .arg(m_store->activeIndex())
        .arg(m_store->selectedResult())
        .arg(m_store->query())
        .arg(m_store->isSearchOpen())
        .arg(m_store->focusRequest())
        .arg(m_hidden)
        .arg(m_desktop->calls.join(QLatin1Char(',')));
}

// Each row gives a key press, the focus and query before it, the starting Space, whether the panel
// takes the key, and the summary() afterwards. With the focus "search" or "typed" the request
// counter starts at 1, so req=2 means the key asked for the focus once more.
void TestPanelInput::keyTable_data()
{
    QTest::addColumn<Press>("press");
    // "search": search open with the field focused; "field": another text field has the keys;
    // "" nothing focused. `query` is typed before the key.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("activeIndex");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QString>("after");

    const auto none = Qt::NoModifier;
    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    // Rows 1, 2: arrows move the selection (wrapping) only from the search field.
    QTest::newRow("up in search wraps")
        << Press{Qt::Key_Up, none, xkbUp, 0, {}} << "search"
        << "" << 0 << true << "active=0 sel=1 query=[] search=1 req=1 hidden=0 desk=";
    // With two results, down from 0 and up from 0 both end at 1; the row above gets there by
    // wrapping.
    QTest::newRow("down in search")
        << Press{Qt::Key_Down, none, xkbDown, 0, {}} << "search"
        << "" << 0 << true << "active=0 sel=1 query=[] search=1 req=1 hidden=0 desk=";
    // Shift does not change what an arrow does, while Ctrl, in the next row, makes the key pass.
    QTest::newRow("shift+up in search")
        << Press{Qt::Key_Up, shift, xkbUp, xShift, {}} << "search"
        << "" << 0 << true << "active=0 sel=1 query=[] search=1 req=1 hidden=0 desk=";
    QTest::newRow("ctrl+up in search passes")
        << Press{Qt::Key_Up, ctrl, xkbUp, xControl, {}} << "search"
        << "" << 0 << false << "active=0 sel=0 query=[] search=1 req=1 hidden=0 desk=";
    QTest::newRow("up outside search passes")
        << Press{Qt::Key_Up, none, xkbUp, 0, {}} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Row 3: Escape closes one layer at a time, then hides the panel.
    QTest::newRow("escape with nothing open hides")
        << Press{Qt::Key_Escape, none, xkbEscape, 0, QStringLiteral("\x1b")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[] search=0 req=0 hidden=1 desk=";
    // First layer: the text goes, the search stays open and the field is asked to take the focus
    // again, so req goes from 1 to 2.
    QTest::newRow("escape clears the query")
        << Press{Qt::Key_Escape, none, xkbEscape, 0, QStringLiteral("\x1b")} << "search"
        << "git" << 0 << true << "active=0 sel=0 query=[] search=1 req=2 hidden=0 desk=";
    // Second layer: with no text left the search closes and the panel stays.
    QTest::newRow("escape closes the empty search")
        << Press{Qt::Key_Escape, none, xkbEscape, 0, QStringLiteral("\x1b")} << "search"
        << "" << 0 << true << "active=0 sel=0 query=[] search=0 req=1 hidden=0 desk=";
    QTest::newRow("shift+escape still escapes")
        << Press{Qt::Key_Escape, shift, xkbEscape, xShift, QStringLiteral("\x1b")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[] search=0 req=0 hidden=1 desk=";
    // Rows 4–6: the bindings (defaults: open ↩, copy Ctrl+↩, reveal Ctrl+Shift+R).
    QTest::newRow("return in search field is the field's")
        << Press{Qt::Key_Return, none, xkbReturn, 0, QStringLiteral("\r")} << "search"
        << "" << 0 << false << "active=0 sel=0 query=[] search=1 req=1 hidden=0 desk=";
    // The same key as in the row above, but with no field to claim it, so it opens selection 0.
    QTest::newRow("return with nothing focused opens")
        << Press{Qt::Key_Return, none, xkbReturn, 0, QStringLiteral("\r")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=open:plan.pdf";
    // The query leaves the link as the first result, so its address is copied as text. A file
    // would be recorded as copyFile.
    QTest::newRow("ctrl+return in search copies")
        << Press{Qt::Key_Return, ctrl, xkbReturn, xControl, QStringLiteral("\r")} << "search"
        << "git" << 0 << true
        << "active=0 sel=0 query=[git] search=1 req=1 hidden=0 desk=copyText:https://github.com/";
    // Caps Lock is ignored for the bindings, in contrast to Ctrl+3 below. The expected text stops
    // at "copyFile:" because the folder is not known until run time.
    QTest::newRow("ctrl+return with caps lock copies")
        << Press{Qt::Key_Return, ctrl, xkbReturn, xControl | xLock, QStringLiteral("\r")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=copyFile:";
    // The search field having the focus does not hold back a binding that uses Ctrl.
    QTest::newRow("ctrl+shift+r reveals")
        << Press{Qt::Key_R, ctrlShift, xkbR, xControl | xShift, QStringLiteral("\x12")} << "search"
        << "" << 0 << true
        << "active=0 sel=0 query=[] search=1 req=1 hidden=0 desk=reveal:plan.pdf";
    // A text field other than the search keeps this key for itself, so the binding must not fire.
    QTest::newRow("ctrl+return in another field passes")
        << Press{Qt::Key_Return, ctrl, xkbReturn, xControl, QStringLiteral("\r")} << "field"
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Row 7: Ctrl+digit switches, exactly Ctrl and a top-row digit 1 … 9.
    QTest::newRow("ctrl+3") << Press{Qt::Key_3, ctrl, xkb3, xControl, QStringLiteral("3")} << ""
                            << "" << 0 << true
                            << "active=2 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Unlike the bindings, switching Spaces works from another text field too: it goes from index
    // 2 to 0.
    QTest::newRow("ctrl+1 from a text field")
        << Press{Qt::Key_1, ctrl, xkb1, xControl, QStringLiteral("1")} << "field"
        << "" << 2 << true << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Zero has no Space to stand for, so the key is left alone.
    QTest::newRow("ctrl+0 passes")
        << Press{Qt::Key_0, ctrl, xkb0, xControl, QStringLiteral("0")} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Differs from the "ctrl+3" row in the scan code and the keypad modifier, and that is enough
    // to let it pass.
    QTest::newRow("ctrl+keypad 3 passes")
        << Press{Qt::Key_3, ctrl | Qt::KeypadModifier, xkbKp3, xControl, QStringLiteral("3")} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Differs from "ctrl+3" in the Caps Lock bit alone, which shows that the native bits are
    // compared exactly.
    QTest::newRow("ctrl+3 with caps lock passes")
        << Press{Qt::Key_3, ctrl, xkb3, xControl | xLock, QStringLiteral("3")} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Rows 8, 9: Ctrl+Tab pages without wrapping.
    QTest::newRow("ctrl+tab") << Press{Qt::Key_Tab, ctrl, xkbTab, xControl, QStringLiteral("\t")}
                              << ""
                              << "" << 0 << true
                              << "active=1 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Index 2 is the last of three Spaces. The key is still taken, although the page does not
    // change.
    QTest::newRow("ctrl+tab at the last stays")
        << Press{Qt::Key_Tab, ctrl, xkbTab, xControl, QStringLiteral("\t")} << ""
        << "" << 2 << true << "active=2 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Qt reports Shift+Tab as Key_Backtab, so paging back has to recognise a different key.
    QTest::newRow("ctrl+shift+tab")
        << Press{Qt::Key_Backtab, ctrlShift, xkbTab, xControl | xShift, {}} << ""
        << "" << 2 << true << "active=1 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Switching to the Space on show still resets the search, as every switch does.
    QTest::newRow("ctrl+shift+tab at the first stays")
        << Press{Qt::Key_Backtab, ctrlShift, xkbTab, xControl | xShift, {}} << "search"
        << "" << 0 << true << "active=0 sel=0 query=[] search=0 req=1 hidden=0 desk=";
    // Row 10: Ctrl+W hides; with Shift it does not.
    QTest::newRow("ctrl+w") << Press{Qt::Key_W, ctrl, xkbW, xControl, QStringLiteral("\x17")}
                            << "search"
                            << "" << 0 << true
                            << "active=0 sel=0 query=[] search=1 req=1 hidden=1 desk=";
    // Shift makes it a different shortcut, so the panel must stay on show.
    QTest::newRow("ctrl+shift+w passes")
        << Press{Qt::Key_W, ctrlShift, xkbW, xControl | xShift, QStringLiteral("\x17")} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Rows 11–13: type-to-search.
    QTest::newRow("a opens the search")
        << Press{Qt::Key_A, none, xkbA, 0, QStringLiteral("a")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[a] search=1 req=1 hidden=0 desk=";
    // The focus "typed" is the moment after the first letter, with the search open but its field
    // not yet focused. The letter must be appended, a and then b giving "ab", or fast typing would
    // lose characters.
    QTest::newRow("b appends before the field has the focus")
        << Press{Qt::Key_B, none, xkbB, 0, QStringLiteral("b")} << "typed"
        << "a" << 0 << true << "active=0 sel=0 query=[ab] search=1 req=2 hidden=0 desk=";
    // The query takes the event's text rather than the key, so the capital is kept.
    QTest::newRow("shift+a types A")
        << Press{Qt::Key_A, shift, xkbA, xShift, QStringLiteral("A")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[A] search=1 req=1 hidden=0 desk=";
    QTest::newRow("space types") << Press{Qt::Key_Space, none, xkbSpace, 0, QStringLiteral(" ")}
                                 << ""
                                 << "" << 0 << true
                                 << "active=0 sel=0 query=[ ] search=1 req=1 hidden=0 desk=";
    // The keypad is fine for typing, even though Ctrl with a keypad digit does not switch Spaces.
    QTest::newRow("keypad 5 types")
        << Press{Qt::Key_5, Qt::KeypadModifier, xkbKp5, 0, QStringLiteral("5")} << ""
        << "" << 0 << true << "active=0 sel=0 query=[5] search=1 req=1 hidden=0 desk=";
    QTest::newRow("a in another field passes")
        << Press{Qt::Key_A, none, xkbA, 0, QStringLiteral("a")} << "field"
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // The event does carry the text "a", so the modifier must be what stops it.
    QTest::newRow("alt+a passes") << Press{Qt::Key_A, Qt::AltModifier, xkbA, xMod1,
                                           QStringLiteral("a")}
                                  << ""
                                  << "" << 0 << false
                                  << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    QTest::newRow("right arrow passes")
        << Press{Qt::Key_Right, none, xkbRight, 0, {}} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
    // Backspace carries a control character as its text, which must not open the search.
    QTest::newRow("backspace passes")
        << Press{Qt::Key_Backspace, none, xkbBackspace, 0, QStringLiteral("\b")} << ""
        << "" << 0 << false << "active=0 sel=0 query=[] search=0 req=0 hidden=0 desk=";
}

// Puts the Store and the focus into the state the row names, sends one key straight to handleKey
// and compares both the answer and the full summary.
void TestPanelInput::keyTable()
{
    QFETCH(Press, press);
    QFETCH(QString, focus);
    QFETCH(QString, query);
    QFETCH(int, activeIndex);
    QFETCH(bool, consumed);
    QFETCH(QString, after);

    Store *store = makeStore(activeIndex);
    QVERIFY(store);
    if (focus == QLatin1StringView("search")) {
        // These three settings together imitate a search that is open and whose field has taken
        // the focus; "typed" leaves out the last.
        store->setIsSearchOpen(true);
        store->setFocusRequest(1);
        store->setSearchFocused(true);
    } else if (focus == QLatin1StringView("typed")) {
        store->setIsSearchOpen(true);
        store->setFocusRequest(1);
    } else if (focus == QLatin1StringView("field")) {
        // Real focus in the window, not a flag in the Store, since this field is unknown to the
        // Store.
        m_field->forceActiveFocus();
        QVERIFY(m_field->hasActiveFocus());
    }
    store->setQuery(query);

    // The three numbers after the modifiers are the scan code, the native virtual key, left at 0,
    // and the native modifiers.
    QKeyEvent event(QEvent::KeyPress, press.key, press.modifiers, press.scanCode, 0,
                    press.nativeModifiers, press.text);
    QCOMPARE(m_input->handleKey(event), consumed);
    QString expected = after;
    // Completes the one expectation that contains the path of the temporary folder.
    if (expected.endsWith(QLatin1StringView("copyFile:")))
        expected += m_dir->filePath(QStringLiteral("plan.pdf"));
    QCOMPARE(summary(), expected);
}

// Puts several actions on one shortcut and checks which wins: copy before reveal, and reveal
// before open.
void TestPanelInput::equalBindingsPreferCopyThenReveal()
{
    Store *store = makeStore(0);
    QVERIFY(store);
    Shortcuts shortcuts = Shortcuts::defaults();
    // The default copy shortcut, Ctrl+Return, is reused for all three actions.
    const Shortcut ctrlReturn = shortcuts.copy;
    shortcuts.reveal = ctrlReturn;
    shortcuts.open = ctrlReturn;
    // Changed after the input was built, so this also shows that new shortcuts apply from the next
    // key press.
    m_prefs->setShortcuts(shortcuts);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, xkbReturn, 0, xControl,
                    QStringLiteral("\r"));
    QVERIFY(m_input->handleKey(press));
    QCOMPARE(m_desktop->calls, QStringList{QStringLiteral("copyFile:") +
                                           m_dir->filePath(QStringLiteral("plan.pdf"))});

    // Copy moves to another shortcut, which leaves reveal and open competing for Ctrl+Return.
    shortcuts.copy = Shortcut{15, ModifierFlag::command, QStringLiteral("R")};
    m_prefs->setShortcuts(shortcuts);
    // Drops the copy recorded above, so the comparison sees the second press alone.
    m_desktop->calls.clear();
    QVERIFY(m_input->handleKey(press));
    QCOMPARE(m_desktop->calls, QStringList{QStringLiteral("reveal:plan.pdf")});
}

// Sends the keys to the window instead of calling handleKey, which proves that the filter is
// installed and sees them before the focused item.
void TestPanelInput::filterRunsBeforeTheFocusedField()
{
    Store *store = makeStore(0);
    QVERIFY(store);
    // With the field focused a letter reaches it; Ctrl+2 does not.
    m_field->forceActiveFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, xkbA, 0, 0, QStringLiteral("a"));
    QCoreApplication::sendEvent(m_window.get(), &letter);
    QCOMPARE(m_field->property("text").toString(), QStringLiteral("a"));
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, xkb1 + 1, 0, xControl,
                    QStringLiteral("2"));
    QCoreApplication::sendEvent(m_window.get(), &digit);
    // The switch from Space 0 to 1 shows the filter took the key, and the unchanged text shows the
    // field never got it.
    QCOMPARE(store->activeIndex(), 1);
    QCOMPARE(m_field->property("text").toString(), QStringLiteral("a"));
    // Without a focused field the letter is typed into the search instead.
    m_field->setFocus(false);
    QCoreApplication::sendEvent(m_window.get(), &letter);
    QCOMPARE(store->query(), QStringLiteral("a"));
    QCOMPARE(m_field->property("text").toString(), QStringLiteral("a"));
}

// Ctrl+V pastes onto the panel unless a text field has the keyboard, which pastes itself.
void TestPanelInput::ctrlVPastesOntoThePanelOutsideFields()
{
    // The Store itself is not needed here, but the call also creates m_input.
    QVERIFY(makeStore(0));
    int pastes = 0;
    // The paste action is a callback set separately from the constructor; here it counts its
    // calls.
    m_input->setPaste([&pastes] { ++pastes; });
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, xkbV, 0, xControl,
                    QStringLiteral("\x16"));
    QCoreApplication::sendEvent(m_window.get(), &paste);
    QCOMPARE(pastes, 1);
    m_field->forceActiveFocus();
    QCoreApplication::sendEvent(m_window.get(), &paste);
    // The count stays at 1, because the focused field handles this press itself.
    QCOMPARE(pastes, 1);
    m_field->setFocus(false);
    // A plain v is typed into the search.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, xkbV, 0, 0, QStringLiteral("v"));
    QCoreApplication::sendEvent(m_window.get(), &letter);
    QCOMPARE(pastes, 1);
}

// Texts a key press may carry, and whether they count as typing into the search.
void TestPanelInput::searchText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    QTest::newRow("letter") << QStringLiteral("é") << true;
    QTest::newRow("digit") << QStringLiteral("7") << true;
    QTest::newRow("punctuation") << QStringLiteral("/") << true;
    QTest::newRow("symbol") << QStringLiteral("€") << true;
    // One character stored as two UTF-16 units; judging the halves separately would refuse it.
    QTest::newRow("emoji") << QStringLiteral("😀") << true;
    // A letter followed by a combining accent: two code points that must both be accepted.
    QTest::newRow("combining mark") << QStringLiteral("e\u0301") << true;
    QTest::newRow("space") << QStringLiteral(" ") << true;
    // A tab counts as search text, although it is a control character like the refused ones below.
    QTest::newRow("tab") << QStringLiteral("\t") << true;
    QTest::newRow("empty") << QString() << false;
    // The text Return carries, as in the key table above.
    QTest::newRow("line break") << QStringLiteral("\r") << false;
    QTest::newRow("control") << QStringLiteral("\x01") << false;
    QTest::newRow("private use") << QStringLiteral("\uF700") << false;
    // The character tested is U+2028, the line separator. It makes the whole text refused,
    // although the a before it would pass alone.
    QTest::newRow("no-break space is not a plain space") << QStringLiteral("a\u2028") << false;
}

// The check is static, so no Store or PanelInput is needed.
void TestPanelInput::searchText()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QCOMPARE(PanelInput::isSearchText(text), typed);
}

// A step holds the gesture phase, the momentum phase, whether the device scrolls precisely, and
// the distances across and down.
void TestPanelInput::swipeSteps_data()
{
    using S = SwipeTracker;
    QTest::addColumn<QList<S::Step>>("steps");
    // Per step: consumed or not; then the total dragged and how many gestures ended.
    QTest::addColumn<QList<bool>>("consumed");
    QTest::addColumn<double>("dragged");
    QTest::addColumn<int>("ends");

    // Ten against nine is not enough of a lead to count as horizontal. The decision holds for the
    // whole gesture, so the 30 across that follow pass as well.
    QTest::newRow("10 across, 9 down is vertical")
        << QList<S::Step>{{S::began, S::none, true, 10, 9},
                          {S::changed, S::none, true, 30, 0},
                          {S::ended, S::none, true, 0, 0}}
        << QList<bool>{false, false, false} << 0.0 << 0;
    // Ten against eight is enough. The later step of 20 down is still taken but adds nothing
    // sideways, so the total stays at 10.
    QTest::newRow("10 across, 8 down is horizontal")
        << QList<S::Step>{{S::began, S::none, true, 10, 8},
                          {S::changed, S::none, true, 0, 20},
                          {S::ended, S::none, true, 0, 0}}
        << QList<bool>{true, true, true} << 10.0 << 1;
    // A movement this small passes undecided and is not added later: the total is -12, not -11.75.
    // The next step makes the decision.
    QTest::newRow("half a point decides nothing")
        << QList<S::Step>{{S::began, S::none, true, 0.25, 0.25},
                          {S::changed, S::none, true, -12, 1},
                          {S::ended, S::none, true, 0, 0}}
        << QList<bool>{false, true, true} << -12.0 << 1;
    // A cancelled gesture ends like a finished one, so a drag is not left hanging.
    QTest::newRow("may-begin then cancelled") << QList<S::Step>{{S::mayBegin, S::none, true, 0, 0},
                                                                {S::changed, S::none, true, -20, 0},
                                                                {S::cancelled, S::none, true, 0, 0}}
                                              << QList<bool>{false, true, true} << -20.0 << 1;
    // The resting step repeats a distance of 5 that must not be added: the total stays 5, and no
    // end is reported.
    QTest::newRow("stationary passes")
        << QList<S::Step>{{S::began, S::none, true, 5, 0}, {S::stationary, S::none, true, 5, 0}}
        << QList<bool>{true, false} << 5.0 << 0;
    // The false marks a device without precise scrolling; its sideways movement is left to others.
    QTest::newRow("classic wheel never pages")
        << QList<S::Step>{{S::began, S::none, false, 40, 0}, {S::changed, S::none, false, 40, 0}}
        << QList<bool>{false, false} << 0.0 << 0;
    QTest::newRow("no phase passes")
        << QList<S::Step>{{S::none, S::none, true, 40, 0}} << QList<bool>{false} << 0.0 << 0;
}

// Collects the tracker's two callbacks, the sum of the distances and the number of ends, beside
// the answer to each step.
void TestPanelInput::swipeSteps()
{
    QFETCH(QList<SwipeTracker::Step>, steps);
    QFETCH(QList<bool>, consumed);
    QFETCH(double, dragged);
    QFETCH(int, ends);
    double total = 0;
    int ended = 0;
    SwipeTracker tracker([&](double dx) { total += dx; }, [&] { ++ended; });
    QList<bool> answers;
    for (const SwipeTracker::Step &step : std::as_const(steps))
        answers << tracker.handle(step);
    QCOMPARE(answers, consumed);
    QCOMPARE(total, dragged);
    QCOMPARE(ended, ends);
}

void TestPanelInput::momentumAfterHorizontalSwipe()
{
    using S = SwipeTracker;
    int ended = 0;
    S tracker([](double) {}, [&] { ++ended; });
    // After a horizontal swipe its momentum is swallowed until the momentum ends.
    QVERIFY(tracker.handle({S::began, S::none, true, -20, 0}));
    // The gesture ends here and not after the momentum, so the page turns as soon as the fingers
    // lift.
    QVERIFY(tracker.handle({S::ended, S::none, true, 0, 0}));
    QCOMPARE(ended, 1);
    QVERIFY(tracker.handle({S::none, S::changed, true, -8, 0}));
    // The closing momentum step is still swallowed; the one after it belongs to no swipe and
    // passes.
    QVERIFY(tracker.handle({S::none, S::ended, true, -1, 0}));
    QVERIFY(!tracker.handle({S::none, S::changed, true, -1, 0}));
    // After a vertical scroll it passes.
    QVERIFY(!tracker.handle({S::began, S::none, true, 0, 20}));
    // The end of a vertical scroll is not taken either, and it resets nothing that would make the
    // momentum after it count as a swipe.
    QVERIFY(!tracker.handle({S::ended, S::none, true, 0, 0}));
    QVERIFY(!tracker.handle({S::none, S::changed, true, 0, 8}));
}

// Goes through the window with full scroll phases, as a touchpad gesture would, and follows it to
// the page turn.
void TestPanelInput::phasedWheelEventsTurnThePage()
{
    Store *store = makeStore(0);
    QVERIFY(store);
    const QPointF at(100, 100);
    auto wheel = [&](QPoint pixels, Qt::ScrollPhase phase) {
        // The angle is given along with the pixels, at four times their size; the expected drag
        // below follows the pixels.
        QWheelEvent event(at, at, pixels, pixels * 4, Qt::NoButton, Qt::NoModifier, phase, false);
        return QCoreApplication::sendEvent(m_window.get(), &event) && event.isAccepted();
    };
    // Events the filter takes never reach the window's items; sendEvent reports them handled.
    wheel({}, Qt::ScrollBegin);
    wheel({-40, 2}, Qt::ScrollUpdate);
    wheel({-50, 0}, Qt::ScrollUpdate);
    // The updates add up, -40 and -50 giving -90, while the Space stays the same until the gesture
    // ends.
    QCOMPARE(store->rawDrag(), -90.0);
    QCOMPARE(store->activeIndex(), 0);
    wheel({}, Qt::ScrollEnd);
    // Dragging to the left leads to the next Space, and the drag returns to zero with the switch.
    QCOMPARE(store->activeIndex(), 1);
    QCOMPARE(store->rawDrag(), 0.0);
    // A vertical gesture scrolls instead.
    wheel({}, Qt::ScrollBegin);
    // Thirty down against one across makes it vertical, so neither the drag nor the Space changes.
    wheel({1, -30}, Qt::ScrollUpdate);
    QCOMPARE(store->rawDrag(), 0.0);
    wheel({}, Qt::ScrollEnd);
    QCOMPARE(store->activeIndex(), 1);
}

// Without phases the input has to work out for itself where a gesture begins and ends. Starts on
// Space 1, so there is a previous one to turn to.
void TestPanelInput::wheelEventsWithoutPhasesTurnThePage()
{
    Store *store = makeStore(1);
    QVERIFY(store);
    const QPointF at(100, 100);
    auto wheel = [&](QPoint angle) {
        // The pixel distance is empty, so the angle is all there is to go by.
        QWheelEvent event(at, at, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        return m_input->handleWheel(event);
    };
    // A touchpad on X11: fractions of a notch, no phases. Towards the previous Space.
    QVERIFY(wheel({200, 10}));
    QVERIFY(m_input->swipe().derivedGestureActive());
    // Together the angles come to 200 + 300 + 300 = 800, and the drag below is 100: one for each 8
    // units.
    QVERIFY(wheel({300, 0}));
    QVERIFY(wheel({300, 0}));
    QCOMPARE(store->rawDrag(), 100.0);
    // No event marks the end, so the test ends the derived gesture itself instead of waiting.
    m_input->swipe().endDerivedGesture();
    QCOMPARE(store->activeIndex(), 0);
    // The tail of the same movement is momentum and is swallowed.
    QVERIFY(wheel({60, 0}));
    // The late 60 units must not start a new drag, or one movement could turn two pages.
    QCOMPARE(store->rawDrag(), 0.0);
    QCOMPARE(store->activeIndex(), 0);
}

// Starts on the middle Space, so a page turned in either direction would show.
void TestPanelInput::classicWheelNeverPages()
{
    Store *store = makeStore(1);
    QVERIFY(store);
    const QPointF at(100, 100);
    // Whole notches are multiples of 120, unlike the 200 and 300 of the touchpad test. Sideways
    // notches are included, since those would be the ones to turn a page.
    for (const QPoint angle : {QPoint(120, 0), QPoint(-240, 0), QPoint(0, 120)}) {
        QWheelEvent event(at, at, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QVERIFY(!m_input->handleWheel(event));
    }
    // Passing the events on is not enough: no drag may have been started along the way either.
    QCOMPARE(store->rawDrag(), 0.0);
    QCOMPARE(store->activeIndex(), 1);
}

// Creates the application object before the test class runs, which the windows in init() need.
QTEST_MAIN(TestPanelInput)
#include "tst_panelinput.moc"
