// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hotkey.h"
#include "platform/x11.h"
#include "platform/x11keygrab.h"
#include "prefs/prefs.h"
#include "storetestsupport.h"
#include "xvfbserver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

namespace {

// The X error BadAccess, which the server sends when another client already holds the key
// combination. The same number appears as the status in the logged refusal.
constexpr int badAccess = 10;
constexpr uint16_t mod1 = XCB_MOD_MASK_1;
constexpr uint16_t mod2 = XCB_MOD_MASK_2; // Num Lock in the server's default map
constexpr uint16_t mod3 = XCB_MOD_MASK_3;
constexpr uint16_t lockMask = XCB_MOD_MASK_LOCK;
// Key codes as this X server numbers them. They differ from the codes in a Shortcut, where Space
// is 49.
constexpr xcb_keycode_t spaceKey = 65;
constexpr xcb_keycode_t numLockKey = 77;

Shortcut altSpace()
{
    return Shortcut{49, ModifierFlag::option, QStringLiteral("Space")};
}

// Another application on the same display.
class OtherClient {
public:
    // Connects to the display named in the environment. The connection has to be a separate one,
    // because the server refuses a grab only when a different client holds the combination.
    OtherClient() : m_c(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    // Closing the connection also gives up any grab this client still holds.
    ~OtherClient() { xcb_disconnect(m_c); }

    // 0 when the grab was made, else the X error code.
    int grab(xcb_keycode_t key, uint16_t modifiers)
    {
        // The checked request waits for the server's verdict, so the result is known on return. An
        // unchecked one would report its error later, as an event.
        xcb_generic_error_t *error =
            xcb_request_check(m_c, xcb_grab_key_checked(m_c, 1, m_root, modifiers, key,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }

    // Whether some client holds the combination: a grab attempt that is undone at once.
    bool isHeldByOthers(xcb_keycode_t key, uint16_t modifiers)
    {
        // Only valid for combinations this object hasn't grabbed itself: the server lets a client
        // repeat its own grab, so the answer would be false and the ungrab below would drop that
        // grab.
        const int code = grab(key, modifiers);
        if (code == 0)
            ungrab(key, modifiers);
        // Other errors, such as one for an invalid key code, don't count as held.
        return code == badAccess;
    }

    // Returns only once the server has handled the request, so another connection can grab the
    // combination straight away.
    void ungrab(xcb_keycode_t key, uint16_t modifiers)
    {
        xcb_ungrab_key(m_c, key, m_root, modifiers);
        xcb_aux_sync();
    }

    // Moves the key `key` to the modifier `index` (0 Shift … 7 Mod5) in the modifier map.
    bool moveToModifier(xcb_keycode_t key, int index)
    {
        // The map is a table of 8 rows, one per modifier, with `perModifier` key codes in each; 0
        // marks an empty slot.
        xcb_get_modifier_mapping_reply_t *map =
            xcb_get_modifier_mapping_reply(m_c, xcb_get_modifier_mapping(m_c), nullptr);
        const int perModifier = map->keycodes_per_modifier;
        QList<xcb_keycode_t> codes(8 * perModifier, 0);
        const xcb_keycode_t *old = xcb_get_modifier_mapping_keycodes(map);
        // The key is first taken out of each row, so it ends up acting as one modifier only.
        for (int i = 0; i < codes.size(); ++i)
            codes[i] = old[i] == key ? 0 : old[i];
        std::free(map);
        bool placed = false;
        // Uses the first empty slot in the row. With 4 codes per modifier, index 5 covers slots 20
        // to 23. If the row is full, `placed` stays false and the method reports failure.
        for (int i = 0; i < perModifier && !placed; ++i) {
            if (codes[index * perModifier + i] == 0) {
                codes[index * perModifier + i] = key;
                placed = true;
            }
        }
        xcb_set_modifier_mapping_reply_t *reply = xcb_set_modifier_mapping_reply(
            m_c, xcb_set_modifier_mapping(m_c, uint8_t(perModifier), codes.data()), nullptr);
        // The server can also answer that it is busy, for instance while an affected key is held
        // down, so a reply alone doesn't mean success.
        const bool ok = placed && reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
        std::free(reply);
        return ok;
    }

private:
    void xcb_aux_sync()
    {
        // The request changes nothing. Its reply can only arrive after the server has worked
        // through everything sent before it on this connection.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

// Waits for the tool to exit, but the key events still have to pass through the application's
// event loop, so callers wait for the count with QTRY_COMPARE.
void xdotool(const QStringList &args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

// Must match the logged text exactly, since QTest::ignoreMessage compares the whole message.
QString refusal(const QString &display)
{
    return QStringLiteral("Stowly: couldn't register ") + display +
           QStringLiteral(" (status 10) — another app may own it.");
}

} // namespace

class TestHotKey : public QObject {
    Q_OBJECT

private:
    int m_presses = 0;

private Q_SLOTS:
    void init()
    {
        m_presses = 0;
        // The handler is shared by all HotKey objects, so it is set afresh for each row along with
        // the count.
        HotKey::setHandler([this] { ++m_presses; });
    }

    // The handler captures this object, so it is cleared rather than left set after the test.
    void cleanup() { HotKey::setHandler({}); }

    void x11Combination_data()
    {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<int>("keycode");
        QTest::addColumn<int>("modifiers");
        // Shortcut code 49 becomes X key code 65, and `option` becomes Mod1.
        QTest::newRow("Alt+Space") << altSpace() << 65 << int(XCB_MOD_MASK_1);
        QTest::newRow("Ctrl+Shift+R")
            << Shortcut{15, ModifierFlag::command | ModifierFlag::shift, QStringLiteral("R")} << 27
            << int(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT);
        // `control` stands for the Super key, which is Mod4 here, while `command` in the row above
        // is X's Control.
        QTest::newRow("Super+F5") << Shortcut{96, ModifierFlag::control, QStringLiteral("F5")} << 71
                                  << int(XCB_MOD_MASK_4);
        QTest::newRow("F12 alone") << Shortcut{111, 0, QStringLiteral("F12")} << 96 << 0;
    }

    void x11Combination()
    {
        QFETCH(Shortcut, shortcut);
        QFETCH(int, keycode);
        QFETCH(int, modifiers);
        const std::optional<HotKey::X11Combination> combination = HotKey::x11Combination(shortcut);
        // The lookup can come back empty, so this has to hold before the result is dereferenced.
        QVERIFY(combination);
        QCOMPARE(int(combination->keycode), keycode);
        QCOMPARE(int(combination->modifiers), modifiers);
    }

    // The server compares modifiers exactly, locks included: with Num Lock on, Alt+Space arrives
    // as Mod1 and Mod2 and wouldn't match a grab on Mod1 alone. Hence four grabs, one for each
    // combination of the two locks.
    void holdsEveryLockVariant()
    {
        HotKey hotKey(altSpace());
        QVERIFY(hotKey.isRegistered());
        OtherClient other;
        for (const int locks : {0, int(lockMask), int(mod2), int(lockMask | mod2)})
            QVERIFY2(other.isHeldByOthers(spaceKey, uint16_t(mod1 | locks)),
                     qPrintable(QString::number(locks)));
        // Space with another modifier stays free, so the grab isn't simply on every modifier.
        QVERIFY(!other.isHeldByOthers(spaceKey, XCB_MOD_MASK_CONTROL));
    }

    void pressReachesHandler_data()
    {
        QTest::addColumn<QString>("lockKey");
        QTest::newRow("no lock") << QString();
        QTest::newRow("Num Lock on") << QStringLiteral("Num_Lock");
        QTest::newRow("Caps Lock on") << QStringLiteral("Caps_Lock");
    }

    void pressReachesHandler()
    {
        QFETCH(QString, lockKey);
        HotKey hotKey(altSpace());
        QVERIFY(hotKey.isRegistered());
        if (!lockKey.isEmpty())
            xdotool({QStringLiteral("key"), lockKey});
        xdotool({QStringLiteral("key"), QStringLiteral("alt+space")});
        // Pressing the lock key again switches it off. The server keeps lock states between rows,
        // so a lock left on would leak into the next one. The second Alt+Space below is therefore
        // pressed without it.
        if (!lockKey.isEmpty())
            xdotool({QStringLiteral("key"), lockKey});
        // Waiting for the first press before sending the second shows that each one counts exactly
        // once.
        QTRY_COMPARE(m_presses, 1);
        xdotool({QStringLiteral("key"), QStringLiteral("alt+space")});
        QTRY_COMPARE(m_presses, 2);
    }

    void refusedRegistrationIsLoggedAndHoldsNothing_data()
    {
        QTest::addColumn<Shortcut>("shortcut");
        QTest::addColumn<QString>("display");
        QTest::newRow("Alt+Space") << altSpace() << QStringLiteral("Alt+Space");
        QTest::newRow("key alone") << Shortcut{96, 0, QStringLiteral("F5")} << QStringLiteral("F5");
    }

    void refusedRegistrationIsLoggedAndHoldsNothing()
    {
        QFETCH(Shortcut, shortcut);
        QFETCH(QString, display);
        const HotKey::X11Combination combination = *HotKey::x11Combination(shortcut);
        const auto key = xcb_keycode_t(combination.keycode);
        OtherClient owner;
        // Only the variant without locks is taken. The server can therefore grant the other
        // variants and refuse this one, which is the partial result that has to be undone.
        QCOMPARE(owner.grab(key, combination.modifiers), 0);

        // Has to come before the constructor, which registers and logs at once. Each call covers a
        // single message, so the second attempt below needs its own.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(refusal(display)));
        HotKey hotKey(shortcut);
        QVERIFY(!hotKey.isRegistered());
        // The variants that were granted before the refusal were given back.
        OtherClient probe;
        QVERIFY(!probe.isHeldByOthers(key, combination.modifiers | mod2));
        QVERIFY(!probe.isHeldByOthers(key, combination.modifiers | lockMask));

        QTest::ignoreMessage(QtInfoMsg, qPrintable(refusal(display)));
        // The X error code is handed through to the caller; 0 means registered.
        QCOMPARE(hotKey.registerShortcut(shortcut), badAccess);

        owner.ungrab(key, combination.modifiers);
        // A refusal isn't final: the same object can register once the other client lets go.
        QCOMPARE(hotKey.registerShortcut(shortcut), 0);
        QVERIFY(hotKey.isRegistered());
    }

    void bindingChangesReRegister()
    {
        Prefs prefs;
        HotKey hotKey(prefs.shortcuts().toggle);
        // Runs for a change to any binding, not just the toggle, so registering an unchanged
        // shortcut again must do no harm.
        prefs.setOnShortcutsChange([&] { hotKey.registerShortcut(prefs.shortcuts().toggle); });
        OtherClient other;
        QVERIFY(other.isHeldByOthers(spaceKey, mod1));

        const Shortcut ctrlAltK{40, ModifierFlag::command | ModifierFlag::option,
                                QStringLiteral("K")};
        // The checks that follow don't wait, so the callback has to run inside this call.
        prefs.setShortcut(Shortcuts::Binding::toggle, ctrlAltK);
        QVERIFY(hotKey.isRegistered());
        QVERIFY(!other.isHeldByOthers(spaceKey, mod1));
        // 45 is the X key code for K. Together with the check above, this shows that the old grab
        // is released and not just added to.
        QVERIFY(other.isHeldByOthers(45, XCB_MOD_MASK_CONTROL | mod1));

        // Another binding changed: the toggle is registered again, unchanged and still held.
        prefs.setShortcut(Shortcuts::Binding::copy,
                          Shortcut{8, ModifierFlag::command, QStringLiteral("C")});
        QVERIFY(hotKey.isRegistered());
        // Checked with Num Lock's bit added, since the lock variants have to survive the repeated
        // registration too.
        QVERIFY(other.isHeldByOthers(45, XCB_MOD_MASK_CONTROL | mod1 | mod2));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        QTRY_COMPARE(m_presses, 1);
    }

    // The variants to grab depend on which modifier Num Lock sits on. When the map changes, the
    // grab has to be made again with the new bit, or presses with Num Lock on would be missed.
    void mappingChangeRenewsGrab()
    {
        X11KeyGrab grab([] {});
        QSignalSpy renewed(&grab, &X11KeyGrab::renewed);
        QCOMPARE(grab.grab(spaceKey, mod1), 0);
        OtherClient other;
        QVERIFY(other.isHeldByOthers(spaceKey, mod1 | mod2));
        // Mod3 isn't a lock yet, so its variant is free. This is the baseline for the move below.
        QVERIFY(!other.isHeldByOthers(spaceKey, mod1 | mod3));

        // Num Lock moves from Mod2 to Mod3.
        QVERIFY(other.moveToModifier(numLockKey, 5));
        // The server announces the new map as an event, so the renewal happens only once the event
        // loop runs.
        QTRY_VERIFY(!renewed.isEmpty());
        // One change may lead to more than one renewal. Each signal carries the grab's result
        // code, and all of them must be 0.
        for (const QList<QVariant> &call : std::as_const(renewed))
            QCOMPARE(call.at(0).toInt(), 0);
        QVERIFY(grab.isGrabbed());
        QVERIFY(other.isHeldByOthers(spaceKey, mod1 | mod3));
        QVERIFY(!other.isHeldByOthers(spaceKey, mod1 | mod2));

        // Puts Num Lock back on Mod2 (index 4), because later tests use the same server.
        QVERIFY(other.moveToModifier(numLockKey, 4));
        QTRY_VERIFY(other.isHeldByOthers(spaceKey, mod1 | mod2));
    }

    // Key events as the server reports them to the grab: 'P' a press, 'R' a release, each at a
    // server time in milliseconds.
    void repeatsAndPresses_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<int>("presses");
        QTest::newRow("press, release, press") << "PRPR" << QList<int>{0, 80, 500, 580} << 2;
        // The first repeat comes 660 ms after the press and still counts as the same press, while
        // the 5000 ms in the last row doesn't.
        QTest::newRow("held: repeats without releases")
            << "PPPPR" << QList<int>{0, 660, 700, 740, 760} << 1;
        // Each repeat is a release and a press with the same time, 660 and 660, then 700 and 700.
        // A real new press comes later than the release before it.
        QTest::newRow("held: repeats as release and press pairs")
            << "PRPRPR" << QList<int>{0, 660, 660, 700, 700, 720} << 1;
        // The release went elsewhere (a grab ended early): the next press, seconds later, is
        // a press of its own and not taken for a repeat.
        QTest::newRow("lost release") << "PPR" << QList<int>{0, 5000, 5080} << 2;
    }

    void repeatsAndPresses()
    {
        QFETCH(QString, events);
        QFETCH(QList<int>, times);
        QFETCH(int, presses);
        int seen = 0;
        X11KeyGrab grab([&seen] { ++seen; });
        // The events below carry the same key and modifier as this grab.
        QCOMPARE(grab.grab(spaceKey, mod1), 0);
        // Keeps the times away from 0, which X reserves for "current time".
        const xcb_timestamp_t start = 1000000;
        for (qsizetype i = 0; i < events.size(); ++i) {
            xcb_key_press_event_t event{};
            event.response_type = events.at(i) == u'P' ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            event.detail = spaceKey;
            event.root = event.event = X11::rootWindow();
            event.state = mod1;
            event.time = start + xcb_timestamp_t(times.at(i));
            // Calls the filter directly under the name Qt uses for xcb events. The times are
            // invented, so a row spanning five seconds runs at once, and the count can be compared
            // without waiting.
            grab.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
        }
        QCOMPARE(seen, presses);
    }
};

// Written out because the order matters: the home directory and the X server have to be in place
// before QGuiApplication connects to a display. The objects are destroyed in reverse, so the
// application is gone before the server.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    StoreTest::isolateHome(home);
    XvfbServer server;
    QGuiApplication app(argc, argv);
    TestHotKey test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkey.moc"
