// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Stowly.Panel
import Stowly.Settings

// The settings window's rules that are not pixels: panes, the shortcut rows and recorder, the
// General pane's texts and the Spaces pane's editing.
SettingsTestCase {
    id: testCase
    name: "Settings"

    // --- panes ----------------------------------------------------------------------------------

    function test_paneSelectionAndFreshPaneState() {
        makeView();
        compare(view.pane, "general");
        compare(find("paneTitle").text, "General");
        compare(find("paneSubtitle").text, "How Stowly starts up and behaves.");
        let pane = showPane("spaces");
        compare(find("paneSubtitle").text, "Choose a theme for each Space.");
        // Some state of the pane's own…
        pane.newName = "Draft";
        showPane("shortcuts");
        compare(find("paneSubtitle").text, "Click a shortcut, then press the keys you want.");
        // …is gone when the pane is selected again.
        pane = showPane("spaces");
        compare(pane.newName, "");
        // The window is hidden, not destroyed, so the pane on show stays (the view outlives it).
        view.visible = false;
        view.visible = true;
        compare(view.pane, "spaces");
        compare(find("sidebar_spaces").isSelected, true);
        compare(find("sidebar_general").isSelected, false);
    }

    // --- shortcuts ------------------------------------------------------------------------------

    function shortcut(keyCode, modifiers, label) {
        return { keyCode: keyCode, modifiers: modifiers, keyLabel: label };
    }

    readonly property real ctrl: 0x100000
    readonly property real alt: 0x80000
    readonly property real shift: 0x20000

    function record(binding, keyCode, modifiers, characters) {
        const recorder = find("recorder" + binding);
        mouseClick(recorder);
        verify(recorder.recording);
        compare(recorder.shownText, "Press keys…");
        recorder.recorder.pressKey(keyCode, modifiers, characters);
        verify(!recorder.recording);
    }

    function details() {
        return [0, 1, 2, 3].map(b => find("shortcutRow" + b).detail);
    }

    function test_conflictTexts_data() {
        return [
            { tag: "none", records: [],
              details: ["Works anywhere on your desktop", "Open the selected resource",
                        "Copy the selected link or file", "Reveal the selected file"] },
            { tag: "two", records: [[2, 36, 0, ""]],
              details: ["Works anywhere on your desktop", "Also assigned to Copy.",
                        "Also assigned to Open.", "Reveal the selected file"] },
            { tag: "three", records: [[2, 36, 0, ""], [3, 36, 0, ""]],
              details: ["Works anywhere on your desktop", "Also assigned to Copy, Show in File Manager.",
                        "Also assigned to Open, Show in File Manager.",
                        "Also assigned to Open, Copy."] },
        ];
    }

    function test_conflictTexts(data) {
        makeView();
        showPane("shortcuts");
        for (const r of data.records)
            record(r[0], r[1], r[2], r[3]);
        compare(details(), data.details);
        // Restore Defaults clears them and leaves the opacity alone.
        prefs.windowOpacity = 0.6;
        mouseClick(find("restoreDefaults"));
        compare(details()[1], "Open the selected resource");
        compare(find("recorder2").shortcutText, "Ctrl+↩");
        fuzzyCompare(prefs.windowOpacity, 0.6, 1e-9);
    }

    function test_fixedKeysAndDividers() {
        makeView();
        showPane("shortcuts");
        compare(find("fixedRow1").title, "Jump to a Space");
        compare(findAll("keyCap", find("fixedRow1")).map(c => c.text), ["Ctrl+1", "…", "Ctrl+9"]);
        compare(findAll("keyCap", find("fixedRow2")).map(c => c.text),
                ["Ctrl+Tab", "Ctrl+Shift+Tab"]);
        compare(findAll("keyCap", find("fixedRow3")).map(c => c.text), ["Esc"]);
        compare([0, 1, 2, 3].map(i => find("fixedRow" + i).showsDivider),
                [true, true, true, false]);
        compare([0, 1, 2, 3].map(b => find("shortcutRow" + b).showsDivider),
                [false, true, true, false]);
    }

    function test_hotKeyProblemInTheShowStowlyRow() {
        makeView();
        showPane("shortcuts");
        bridge.hotKeyProblem = "Alt+Space is taken by another program.";
        compare(find("shortcutRow0").detail, "Alt+Space is taken by another program.");
        bridge.hotKeyProblem = "";
        compare(find("shortcutRow0").detail, "Works anywhere on your desktop");
        // After a conflict it still shows.
        record(0, 36, ctrl, "\r");
        bridge.hotKeyProblem = "Ctrl+↩ is taken by another program.";
        compare(find("shortcutRow0").detail,
                "Also assigned to Copy. Ctrl+↩ is taken by another program.");
    }

    function test_recorderStates() {
        makeView();
        showPane("shortcuts");
        const recorder = find("recorder0");
        compare(recorder.shownText, "Alt+Space");
        verify(!bridge.recording);
        // Click, click again: cancelled, nothing recorded.
        mouseClick(recorder);
        verify(recorder.recording);
        verify(bridge.recording);
        mouseClick(recorder);
        verify(!recorder.recording);
        verify(!bridge.recording);
        // Escape cancels; it never becomes a binding.
        mouseClick(recorder);
        keyClick(Qt.Key_Escape);
        verify(!recorder.recording);
        compare(prefs.shortcuts.toggle.displayText, "Alt+Space");
        // The global binding needs a modifier: K alone is refused and recording goes on.
        mouseClick(recorder);
        recorder.recorder.pressKey(40, 0, "k");
        verify(recorder.recording);
        verify(recorder.rejected);
        // Super+K (the fourth modifier) is taken.
        recorder.recorder.pressKey(40, 0x40000, "k");
        verify(!recorder.recording);
        compare(prefs.shortcuts.toggle.displayText, "Super+K");
        // Panel bindings take a key alone.
        record(1, 36, 0, "\r");
        compare(prefs.shortcuts.open.displayText, "↩");
        // Shift+5 on a US layout.
        record(3, 23, shift, "%");
        compare(prefs.shortcuts.reveal.displayText, "Shift+%");
        compare(prefs.shortcuts.reveal.keyCode, 23);
        // Bits other than the four never reach the binding.
        record(2, 15, ctrl | 0x10000 | 0x200000 | 0x800000, "r");
        compare(prefs.shortcuts.copy.modifiers, ctrl);
    }

    function test_refusedKeyFlashes() {
        makeView();
        showPane("shortcuts");
        const recorder = find("recorder0");
        mouseClick(recorder);
        const started = Date.now();
        recorder.recorder.pressKey(40, 0, "k");
        verify(recorder.rejected);
        wait(400);
        // A second refusal 0.4 s later does not extend the first flash.
        recorder.recorder.pressKey(40, 0, "k");
        tryVerify(() => !recorder.rejected, 2000);
        verify(Date.now() - started < 1100, "the flash ended " + (Date.now() - started) + " ms in");
        verify(recorder.recording);
        // A key without a label (a control character) is refused too.
        recorder.recorder.pressKey(200, alt, "\u0001");
        verify(recorder.rejected);
        verify(recorder.recording);
    }

    function test_recordingTakesEveryKey() {
        makeView();
        showPane("spaces");
        const field = find("createField");
        mouseClick(field);
        typeText("ab");
        compare(field.text, "ab");
        showPane("shortcuts");
        mouseClick(find("recorder1"));
        // Typing goes nowhere while recording (keyClick carries no scan code: refused).
        keyClick("c");
        verify(find("recorder1").recording);
        verify(find("recorder1").rejected);
        // Switching panes ends the recording.
        showPane("general");
        verify(!bridge.recording);
    }

    // --- General --------------------------------------------------------------------------------

    function test_opacityPercent_data() {
        return [
            { tag: "0.45", value: 0.45, text: "45%" },
            { tag: "0.725", value: 0.725, text: "73%" },
            { tag: "0.555", value: 0.555, text: "56%" },
            { tag: "1.0", value: 1.0, text: "100%" },
        ];
    }

    function test_opacityPercent(data) {
        makeView();
        prefs.windowOpacity = data.value;
        compare(find("opacityPercent").text, data.text);
    }

    function test_launchAtLoginAndDataRow() {
        makeView();
        const sw = find("launchSwitch");
        verify(!sw.checked);
        compare(find("launchRow").detail, "Stowly lives in the system tray with no taskbar entry.");
        mouseClick(sw);
        verify(bridge.launchAtLogin());
        verify(sw.checked);
        mouseClick(sw);
        verify(!bridge.launchAtLogin());
        verify(!sw.checked);
        // The fixture's file lies outside the home folder, so it shows whole (the "~" form is
        // tested beside the bridge).
        verify(find("dataRow").detail.endsWith(".json"), find("dataRow").detail);
    }

    // --- Spaces ---------------------------------------------------------------------------------

    function test_listHeightAndCounts_data() {
        const withItems = (n) => {
            const list = [];
            for (let i = 0; i < n; ++i)
                list.push({ name: "Link " + i, value: "https://example.com/" + i, kind: "link" });
            return list;
        };
        return [
            { tag: "three Spaces", spaces: [{ name: "A", resources: [] },
                                            { name: "B", resources: withItems(1) },
                                            { name: "C", resources: withItems(12) }],
              height: 122, counts: ["0 items", "1 item", "12 items"] },
            { tag: "one Space", spaces: [{ name: "A", resources: withItems(2) }],
              height: 46, counts: ["2 items"] },
        ];
    }

    function test_listHeightAndCounts(data) {
        makeView(data.spaces);
        showPane("spaces");
        compare(find("spaceList").height, data.height);
        const counts = [];
        for (let i = 0; i < data.spaces.length; ++i)
            counts.push(find("rowCount", find("spaceRow" + i)).text);
        compare(counts, data.counts);
    }

    function test_intensityPercentAndSwatch() {
        makeView(spaces(2));
        const pane = showPane("spaces");
        bridge.setColorIntensity(0.555, bridge.activeSpaceId);
        compare(find("intensityPercent").text, "56%");
        mouseClick(find("swatch_teal"));
        compare(pane.selected.color, "teal");
        compare(find("swatch_teal").Accessible.name, "Teal theme");
        compare(find("themePreview").spaceColor, bridge.colorOf("teal", true));
    }

    function test_nameCommitAndRevert() {
        makeView(spaces(2));
        const pane = showPane("spaces");
        const field = find("nameField");
        compare(field.text, "Space 1");
        // Blanks around the name are trimmed for the Store; the field keeps what was typed.
        mouseClick(field);
        field.selectAll();
        typeText("  Work  ");
        keyClick(Qt.Key_Return);
        compare(bridge.spaces[0].name, "Work");
        compare(field.text, "  Work  ");
        // Cleared and another row chosen: reverted, nothing renamed, the other row selected.
        field.selectAll();
        keyClick(Qt.Key_Delete);
        mouseClick(find("spaceRow1"));
        compare(bridge.spaces[0].name, "Work");
        compare(pane.selected.name, "Space 2");
        compare(field.text, "Space 2");
    }

    function test_commaNamesRefused() {
        makeView(spaces(2));
        const pane = showPane("spaces");
        const field = find("nameField");
        mouseClick(field);
        field.selectAll();
        typeText("Work, Home");
        keyClick(Qt.Key_Return);
        compare(bridge.spaces[0].name, "Space 1");
        verify(find("nameError").visible);
        verify(find("nameError").text.indexOf("comma") >= 0);
        // Creating one is refused as well.
        mouseClick(find("createField"));
        typeText("A,B");
        mouseClick(find("addButton"));
        compare(bridge.spaces.length, 2);
        verify(find("createRow").detail.indexOf("comma") >= 0);
        compare(find("createField").text, "A,B");
    }

    function test_create() {
        makeView(spaces(2));
        const pane = showPane("spaces");
        verify(!find("addButton").enabled);
        mouseClick(find("createField"));
        typeText("   ");
        verify(!find("addButton").enabled);
        typeText(" Later ");
        mouseClick(find("addButton"));
        compare(bridge.spaces.length, 3);
        compare(bridge.spaces[2].name, "Later");
        compare(store.activeIndex, 2);
        compare(pane.selected.name, "Later");
        compare(find("createField").text, "");
    }

    function test_deleteEnabledAndConfirmed() {
        makeView(spaces(1));
        let pane = showPane("spaces");
        const button = find("deleteButton");
        verify(!button.enabled);
        compare(button.tooltip, "Keep at least one Space");
        mouseClick(button);
        verify(!pane.showingDeleteConfirmation);

        makeView(spaces(3), 1);
        pane = showPane("spaces");
        compare(find("deleteButton").tooltip, "Delete Space 2");
        verify(find("deleteButton").enabled);
        // Cancel removes nothing.
        mouseClick(find("deleteButton"));
        const dialog = find("deleteConfirmation", pane);
        tryVerify(() => dialog.opened);
        compare(find("confirmTitle", dialog.contentItem).text, "Delete Space 2?");
        mouseClick(find("confirmCancel", dialog.contentItem));
        tryVerify(() => !dialog.visible);
        compare(bridge.spaces.length, 3);
        // Delete Space removes the selected one and selects the now active one.
        mouseClick(find("deleteButton"));
        tryVerify(() => dialog.opened);
        mouseClick(find("confirmDelete", dialog.contentItem));
        compare(bridge.spaces.map(s => s.name), ["Space 1", "Space 3"]);
        compare(pane.selected.name, bridge.spaces[store.activeIndex].name);
    }

    function test_dragReorders() {
        makeView(spaces(3));
        showPane("spaces");
        const row = find("spaceRow2");
        // Third row dragged above the first.
        mousePress(row, 40, 18);
        for (let dy = -8; dy >= -80; dy -= 8)
            mouseMove(row, 40, 18 + dy);
        mouseRelease(row, 40, 18 - 80);
        compare(bridge.spaces.map(s => s.name), ["Space 3", "Space 1", "Space 2"]);
        // The Space on show stays on show.
        compare(bridge.spaces[store.activeIndex].name, "Space 1");
    }
}
