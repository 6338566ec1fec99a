// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/prefs.h"
#include "store/store.h"

#include <QJsonValue>
#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

// Builds real Stores for the view tests: each one reads a spaces file written from a small
// description, in a temporary folder that lives as long as the fixture.
class StoreFixture : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StoreFixture(QObject *parent = nullptr);

    // `spaces` is a list of {name, color, resources: [{name, value, kind, fromFinderTag}]}.
    Q_INVOKABLE Store *makeStore(const QJsonValue &spaces, int activeIndex = 0);
    // Real preferences, read from the test's own user-defaults file.
    Q_INVOKABLE Prefs *makePrefs();
    // Creates a file (and its folders) under the fixture's folder; returns its absolute path.
    Q_INVOKABLE QString makeFile(const QString &name, const QByteArray &contents = "x");
    // The swipe steps the panel's scroll handling feeds the Store.
    Q_INVOKABLE void dragBy(Store *store, double dx) { store->dragBy(dx, 380); }
    Q_INVOKABLE void endDrag(Store *store) { store->endDrag(380); }
    // Moves the Space at `from` to just before the one at `to`, as the settings' list does.
    Q_INVOKABLE void moveSpace(Store *store, int from, int to) { store->moveSpace({from}, to); }
    Q_INVOKABLE void showToast(Store *store, const QString &text) { store->showToast(text); }
    // What the tag monitor hands over when `paths` carry the tag `tag` (and nothing else does).
    Q_INVOKABLE void syncTags(Store *store, const QString &tag, const QStringList &paths);
    Q_INVOKABLE void prepareForShow(Store *store) { store->prepareForShow(); }
    // Replaces the clipboard's text.
    Q_INVOKABLE void setClipboardText(const QString &text);
    // Puts files on the clipboard as a file manager copies them: their URLs and paths.
    Q_INVOKABLE void setClipboardFiles(const QStringList &paths);
    Q_INVOKABLE QString homePath() const;
    // A folder for test files, fresh per fixture.
    Q_INVOKABLE QString tempPath(const QString &name) const;

private:
    // Until the Store's tag reads and writes are done.
    static void waitForFiles(Store *store);

    QTemporaryDir m_dir;
    int m_count = 0;
};
