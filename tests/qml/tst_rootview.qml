import QtQuick
import QtTest
import Stowly.Panel
import Stowly.Test

TestCase {
    id: testCase
    name: "RootView"
    width: 380
    height: 340
    when: windowShown

    StoreFixture { id: fixture }

    Component {
        id: rootComponent
        RootView {}
    }

    QtObject {
        id: prefsStub
        property real windowOpacity: 1.0
    }

    function test_loads() {
        const store = fixture.makeStore([{ name: "Inbox", color: "blue" }]);
        verify(store);
        const view = createTemporaryObject(rootComponent, testCase, { store: store, prefs: prefsStub });
        verify(view);
        compare(view.width, 380);
        compare(view.height, 340);
    }
}
