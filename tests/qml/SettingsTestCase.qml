// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Stowly.Panel
import Stowly.Settings
import Stowly.Test

// A test case with a whole settings window's content made on request against a real Store.
TestCase {
    id: root

    // Tall enough for the longest pane to show whole.
    width: 680
    height: 1000
    visible: true
    when: windowShown

    property var store: null
    property var prefs: null
    property var bridge: null
    property var view: null

    StoreFixture { id: fixture }
    property alias fixture: fixture

    Component {
        id: bridgeComponent
        SettingsBridge {}
    }
    Component {
        id: rootComponent
        SettingsRootView {}
    }

    function spaces(count) {
        const list = [];
        for (let i = 0; i < count; ++i)
            list.push({ name: "Space " + (i + 1), color: i % 2 ? "orange" : "blue" });
        return list;
    }

    function makeView(spaceList, activeIndex) {
        store = fixture.makeStore(spaceList === undefined ? spaces(3) : spaceList,
                                  activeIndex === undefined ? 0 : activeIndex);
        prefs = fixture.makePrefs();
        // Not a temporary object: it must outlive the view, which is destroyed after the test.
        bridge = bridgeComponent.createObject(null, { store: store, prefs: prefs });
        // The preferences are stored between tests: each starts from the defaults.
        bridge.restoreDefaults();
        prefs.windowOpacity = 1.0;
        view = createTemporaryObject(rootComponent, root, { bridge: bridge, width: 680,
                                                            height: 1000 });
        verify(view, "view");
        waitForRendering(view);
        return view;
    }

    function showPane(pane) {
        mouseClick(find("sidebar_" + pane));
        compare(view.pane, pane);
        return view.paneItem;
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    // Every item named `name` under `from`, depth first.
    function findAll(name, from) {
        const found = [];
        const walk = (item) => {
            if (item.objectName === name)
                found.push(item);
            const kids = item.children;
            for (let i = 0; kids && i < kids.length; ++i)
                walk(kids[i]);
        };
        walk(from);
        return found;
    }

    function find(name, from) {
        const item = findChild(from === undefined ? view : from, name);
        verify(item, "no item named " + name);
        return item;
    }
}
