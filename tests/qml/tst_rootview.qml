import QtQuick
import QtTest
import Stowly.Panel
import Stowly.Test

TestCase {
    id: testCase
    name: "RootView"
    width: 380
    height: 340
    visible: true
    when: windowShown

    StoreFixture { id: fixture }

    Component {
        id: rootComponent
        RootView {}
    }

    function test_loads() {
        const file = fixture.makeFile("docs/Project plan.pdf");
        const store = fixture.makeStore([
            { name: "Inbox", color: "blue", resources: [
                { name: "Project plan.pdf", value: file },
                { name: "GitHub", value: "https://github.com/", kind: "link" },
                { name: "Mail", value: "mailto:me@example.com", kind: "link", fromFinderTag: true } ] },
            { name: "Work", color: "orange" }]);
        const view = createTemporaryObject(rootComponent, testCase,
                                           { store: store, prefs: fixture.makePrefs() });
        verify(view);
        compare(view.width, 380);
        compare(view.height, 340);
        wait(300);
        const done = view.grabToImage(function(result) { result.saveToFile("/tmp/f-root.png"); });
        wait(300);
    }
}
