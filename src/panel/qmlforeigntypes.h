// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prefs/prefs.h"
#include "store/store.h"

#include <QObject>
#include <QtQml/qqml.h>

// Makes the core's Store known to the panel's QML as a type, so views can declare
// `required property Store store`. It is created in C++ only.
struct StoreForeign {
    Q_GADGET
    QML_FOREIGN(Store)
    QML_NAMED_ELEMENT(Store)
    QML_UNCREATABLE("The Store is created by the application.")
};

// The preferences, for `required property Prefs prefs`.
struct PrefsForeign {
    Q_GADGET
    QML_FOREIGN(Prefs)
    QML_NAMED_ELEMENT(Prefs)
    QML_UNCREATABLE("Prefs are created by the application.")
};
