// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

// The per-user defaults store: QSettings in $XDG_CONFIG_HOME/Stowly/Stowly.conf.
namespace UserDefaults {
QVariant value(const QString &key);
void setValue(const QString &key, const QVariant &value);
// A boolean entry; missing means false.
bool flag(const QString &key);
void setFlag(const QString &key, bool on);
} // namespace UserDefaults
