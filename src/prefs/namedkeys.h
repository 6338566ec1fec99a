// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

// Labels of the keys that produce no printable character of their own, by stored key code.
const QHash<quint16, QString> &namedKeys();
