// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Log {
// Writes one line, as given, to the system log and to stderr. Messages carry their own
// "Stowly: " prefix. The text is never used as a format.
void write(const QString &line);
} // namespace Log
