// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Stowly.Panel
import Stowly.Test

// A test case with a whole panel made on request against a real Store.
TestCase {
    id: root

    width: 380
    height: 340
    visible: true
    when: windowShown

    property var store: null
    property var panel: null

    StoreFixture { id: fixture }
    property alias fixture: fixture

    Component {
        id: rootComponent
        RootView {}
    }

    // `spaces`: [{name, color, resources: [{name, value, kind, fromFinderTag}]}].
    function makePanel(spaces, activeIndex) {
        store = fixture.makeStore(spaces, activeIndex === undefined ? 0 : activeIndex);
        verify(store, "store");
        panel = createTemporaryObject(rootComponent, root, { store: store,
                                                               prefs: fixture.makePrefs() });
        verify(panel, "panel");
        // Lists lay themselves out before the first frame.
        waitForRendering(panel);
        return panel;
    }

    // Types `text` one key at a time into whatever has the focus.
    function typeText(text) {
        for (const c of text)
            keyClick(c);
    }

    function find(name, from) {
        const item = findChild(from === undefined ? panel : from, name);
        verify(item, "no item named " + name);
        return item;
    }

    // Every item named `name`, depth first.
    function findAll(name, from) {
        const found = [];
        const walk = (item) => {
            if (!item)
                return;
            if (item.objectName === name)
                found.push(item);
            const kids = item.children;
            const count = kids ? kids.length : 0;
            let sawContent = false;
            for (let i = 0; i < count; ++i) {
                walk(kids[i]);
                sawContent = sawContent || kids[i] === item.contentItem;
            }
            if (item.contentItem && !sawContent)
                walk(item.contentItem);
        };
        walk(from === undefined ? panel : from);
        return found;
    }

    // The visible items named `name`.
    function shown(name, from) {
        return findAll(name, from).filter(item => isShown(item));
    }

    function isShown(item) {
        if (item.pooled === true)
            return false;
        for (let i = item; i; i = i.parent) {
            if (!i.visible || i.opacity === 0)
                return false;
        }
        return true;
    }

    // The page of the Space at `index`.
    function page(index) {
        const pages = findAll("", find("pager")).filter(i => i.spaceId !== undefined
                                                            && i.isActive !== undefined);
        const id = panel.spaceModel.idAt(index);
        return pages.find(p => p.spaceId === id);
    }
}
