// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/resource.h"
#include "model/spacecolor.h"

#include <QList>
#include <QString>
#include <QUuid>

// Kept in the spaces file and carried through every operation unchanged; nothing shows them.
struct Todo {
    QUuid id = QUuid::createUuid();
    QString text;
    bool done = false;

    bool operator==(const Todo &) const = default;
};

struct Space {
    QUuid id = QUuid::createUuid();
    QString name;
    // The file tag that mirrors this Space; renamed together with `name`.
    QString finderTag;
    QList<Resource> resources;
    QList<Todo> todos;
    QString note;
    SpaceColor color = SpaceColor::graphite;
    // Intensity of the Space's tint on the panel surface, 0 … 1.
    double appearanceOpacity = 0.55;

    bool operator==(const Space &) const = default;
};

// The root record of the spaces file.
struct Snapshot {
    QList<Space> spaces;
    qint64 activeIndex = 0;

    bool operator==(const Snapshot &) const = default;
};
