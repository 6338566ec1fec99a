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
        compare(find("createField").text, "A,B");
        // Said across the card under the row, in the rename field's red, and whole.
        const error = find("createError");
        verify(error.visible);
        verify(error.text.indexOf("comma") >= 0);
        compare(String(error.color), String(find("nameError").color));
        compare(String(error.color), String(Chrome.destructive));
        compare(error.width, find("createRow").width);
        verify(!error.truncated);
        verify(error.lineCount <= 3, "lines: " + error.lineCount);
        compare(find("createRow").detail, "Added to the end of the list.");
        // Typing again clears it.
        mouseClick(find("createField"));
        keyClick(Qt.Key_End);
        keyClick(Qt.Key_Backspace);
        verify(!error.visible);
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
        // Lifted: an opaque card face over the rows it passes, above them.
        const face = find("dragFace", row);
        verify(face.visible);
        compare(face.fillColor, Chrome.card);
        verify(row.z > find("spaceRow0").z);
        mouseRelease(row, 40, 18 - 80);
        compare(bridge.spaces.map(s => s.name), ["Space 3", "Space 1", "Space 2"]);
        // The Space on show stays on show.
        compare(bridge.spaces[store.activeIndex].name, "Space 1");
    }

    // --- by keyboard ----------------------------------------------------------------------------

    // The detail area's scrolling surface and whether `item` lies within its visible part.
    function flick() {
        return find("detail").contentItem;
    }

    function inSight(item) {
        const detail = find("detail");
        const box = item.mapToItem(detail, 0, 0, item.width, item.height);
        return box.y >= 0 && box.y + box.height <= detail.height;
    }

    function ring(item) {
        return find("focusRing", item);
    }

    function test_sidebarByKeys() {
        makeView();
        const general = find("sidebar_general");
        general.forceActiveFocus(Qt.TabFocusReason);
        // Focused and selected looks apart from selected alone.
        verify(ring(general).visible);
        verify(!ring(find("sidebar_spaces")).visible);
        keyClick(Qt.Key_Down);
        compare(view.pane, "spaces");
        verify(find("sidebar_spaces").activeFocus);
        verify(ring(find("sidebar_spaces")).visible);
        verify(!ring(general).visible);
        keyClick(Qt.Key_Down);
        compare(view.pane, "shortcuts");
        keyClick(Qt.Key_Down);
        compare(view.pane, "shortcuts");
        keyClick(Qt.Key_Up);
        keyClick(Qt.Key_Up);
        compare(view.pane, "general");
        verify(general.activeFocus);
    }

    function test_focusStaysInSightAndPanesStartAtTheTop() {
        makeView(spaces(3));
        view.height = 420;
        showPane("spaces");
        find("nameField").forceActiveFocus(Qt.TabFocusReason);
        // Tab through the colours: each one focused is in sight, with its ring.
        for (const colour of bridge.colors) {
            keyClick(Qt.Key_Tab);
            const swatch = find("swatch_" + colour.name);
            verify(swatch.activeFocus, colour.name);
            tryVerify(() => inSight(swatch), 2000, colour.name + " out of sight at "
                      + swatch.mapToItem(find("detail"), 0, 0).y + ", scrolled " + flick().contentY
                      + " of " + flick().contentHeight + " in " + find("detail").height);
            verify(ring(swatch).visible);
        }
        verify(flick().contentY > 0);
        // Further down: the delete button, the name field for a new Space.
        keyClick(Qt.Key_Tab);
        keyClick(Qt.Key_Tab);
        verify(find("deleteButton").activeFocus);
        tryVerify(() => inSight(find("deleteButton")));
        keyClick(Qt.Key_Tab);
        verify(find("createField").activeFocus);
        tryVerify(() => inSight(find("createField")));
        // Back up to the first row.
        find("spaceRow0").forceActiveFocus(Qt.BacktabFocusReason);
        tryVerify(() => inSight(find("spaceRow0")));
        // Another pane starts at its top, however far this one was scrolled.
        flick().contentY = 300;
        showPane("shortcuts");
        compare(flick().contentY, 0);
    }

    function test_pushButtonsByReturnAndEnter() {
        makeView(spaces(2));
        showPane("spaces");
        mouseClick(find("createField"));
        typeText("Later");
        const add = find("addButton");
        add.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(add).visible);
        keyClick(Qt.Key_Return);
        compare(bridge.spaces.length, 3);
        mouseClick(find("createField"));
        typeText("Sooner");
        add.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Enter, Qt.KeypadModifier);
        compare(bridge.spaces.length, 4);
        compare(bridge.spaces[3].name, "Sooner");

        showPane("shortcuts");
        record(2, 36, 0, "");
        compare(find("shortcutRow1").detail, "Also assigned to Copy.");
        const restore = find("restoreDefaults");
        restore.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Enter, Qt.KeypadModifier);
        compare(find("shortcutRow1").detail, "Open the selected resource");
    }

    function test_dialogAndReorderKeepTheFocus() {
        makeView(spaces(3), 1);
        const pane = showPane("spaces");
        const button = find("deleteButton");
        button.forceActiveFocus(Qt.TabFocusReason);
        verify(ring(button).visible);
        keyClick(Qt.Key_Return);
        const dialog = find("deleteConfirmation", pane);
        tryVerify(() => dialog.opened);
        const cancel = find("confirmCancel", dialog.contentItem);
        tryVerify(() => cancel.activeFocus);
        verify(cancel.visualFocus);
        verify(ring(cancel).visible);
        keyClick(Qt.Key_Escape);
        tryVerify(() => !dialog.visible);
        tryVerify(() => button.activeFocus);
        compare(bridge.spaces.length, 3);
        // Deleted down to one Space: the button is disabled, so the focus goes to the row.
        makeView(spaces(2), 0);
        const second = showPane("spaces");
        find("deleteButton").forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Space);
        const dialog2 = find("deleteConfirmation", second);
        tryVerify(() => dialog2.opened);
        find("confirmDelete", dialog2.contentItem).forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Return);
        tryVerify(() => !dialog2.visible);
        compare(bridge.spaces.length, 1);
        tryVerify(() => find("spaceRow0").activeFocus);

        // Alt+Down and Alt+Up move the row, and the focus stays with it.
        makeView(spaces(3));
        showPane("spaces");
        find("spaceRow0").forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Down, Qt.AltModifier);
        compare(bridge.spaces.map(s => s.name), ["Space 2", "Space 1", "Space 3"]);
        tryVerify(() => find("spaceRow1").activeFocus);
        keyClick(Qt.Key_Down, Qt.AltModifier);
        compare(bridge.spaces.map(s => s.name), ["Space 2", "Space 3", "Space 1"]);
        tryVerify(() => find("spaceRow2").activeFocus);
        keyClick(Qt.Key_Up, Qt.AltModifier);
        tryVerify(() => find("spaceRow1").activeFocus);
        compare(bridge.spaces.map(s => s.name), ["Space 2", "Space 1", "Space 3"]);
        // Up and Down walk the rows, selecting as they go.
        keyClick(Qt.Key_Up);
        tryVerify(() => find("spaceRow0").activeFocus);
        compare(view.paneItem.selected.name, "Space 2");
    }

    // --- looks ----------------------------------------------------------------------------------

    function luminance(c) {
        const f = (v) => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
        return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
    }

    function contrast(a, b) {
        const la = luminance(a);
        const lb = luminance(b);
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
    }

    function test_pushButtonLooks_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }];
    }

    function test_pushButtonLooks(data) {
        makeView(spaces(2));
        bridge.dark = data.dark;
        compare(Chrome.dark, data.dark);
        // On the window's ground and on cards: a boundary of at least 3:1 against both.
        const buttons = [["general", "revealButton", Chrome.card],
                         ["shortcuts", "restoreDefaults", Chrome.ground]];
        for (const [pane, name, ground] of buttons) {
            showPane(pane);
            const face = find("buttonFace", find(name));
            compare(face.border.color.a, 1);
            verify(contrast(face.border.color, ground) >= 3,
                   name + ": " + contrast(face.border.color, ground).toFixed(2));
            verify(contrast(face.border.color, Chrome.card) >= 3);
            verify(contrast(face.border.color, Chrome.ground) >= 3);
        }
        // Disabled looks apart: faded text, no face, a faint outline.
        showPane("spaces");
        const add = find("addButton");
        verify(!add.enabled);
        // Colours read as values now: the properties are about to change.
        const disabledText = String(find("buttonText", add).color);
        const disabledAlpha = find("buttonText", add).color.a;
        const disabledBorder = String(find("buttonFace", add).border.color);
        mouseClick(find("createField"));
        typeText("Now");
        verify(add.enabled);
        const text = find("buttonText", add).color;
        const border = find("buttonFace", add).border.color;
        verify(contrast(border, Chrome.card) >= 3, "Add: " + contrast(border, Chrome.card));
        verify(disabledText !== String(text));
        verify(disabledAlpha < 0.5 && text.a === 1);
        verify(contrast(text, Chrome.card) >= 4.5);
        verify(disabledBorder !== String(border));
        bridge.dark = false;
    }

    function test_rightToLeftNamesBesideTheirDot_data() {
        return [{ tag: "Hebrew", name: "עבודה" }, { tag: "Arabic", name: "العمل اليومي" },
                { tag: "Latin", name: "Work" }];
    }

    function test_rightToLeftNamesBesideTheirDot(data) {
        makeView([{ name: data.name, color: "orange" }, { name: "Home", color: "blue" }]);
        showPane("spaces");
        const row = find("spaceRow0");
        const label = find("rowName", row);
        compare(label.effectiveHorizontalAlignment, Text.AlignLeft);
        // The preview of the selected Space does the same.
        compare(find("previewName").effectiveHorizontalAlignment, Text.AlignLeft);
    }

    function test_narrowWindowKeepsEverythingInside() {
        makeView(spaces(3));
        view.width = 620;
        view.height = 420;
        showPane("spaces");
        waitForRendering(view);
        const createRow = find("createRow");
        verify(!find("title", createRow).truncated, "Create a Space is cut");
        // Every colour inside the theme card's padding.
        const swatches = find("swatches");
        const card = swatches.parent.parent;
        for (const colour of bridge.colors) {
            const swatch = find("swatch_" + colour.name);
            const box = swatch.mapToItem(card, 0, 0, swatch.width, swatch.height);
            verify(box.x >= 14 && box.x + box.width <= card.width - 14,
                   colour.name + " at " + box.x + " in " + card.width);
        }
    }
}
