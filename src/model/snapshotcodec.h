// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/space.h"

#include <QByteArray>

#include <optional>

// The spaces file: UTF-8 JSON of a Snapshot, pretty-printed, keys sorted, every key written.
namespace SnapshotCodec {

// The records in `json`, or none when the file is unreadable as a whole (not JSON, a missing
// required key, a wrong type, an unknown colour or kind, an id that is not UUID text).
// `inventedIds`, when given, tells whether a Space or Resource had no id and got a new one.
std::optional<Snapshot> decode(const QByteArray &json, bool *inventedIds = nullptr);

// Pretty: one key per line, indented, as people read and edit the file. Compact: no white space
// at all, for a library too large to be written pretty (about a quarter smaller).
enum class Layout { pretty, compact };

QByteArray encode(const Snapshot &snapshot, Layout layout = Layout::pretty);

// The 36-character upper-case text form the file uses for ids.
QByteArray uuidText(const QUuid &id);

} // namespace SnapshotCodec
