#pragma once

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
    // A folder for test files, fresh per fixture.
    Q_INVOKABLE QString tempPath(const QString &name) const;

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};
