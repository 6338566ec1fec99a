#pragma once

#include "model/space.h"

#include <QByteArray>

#include <optional>

// The spaces file: UTF-8 JSON of a Snapshot, pretty-printed, keys sorted, every key written.
namespace SnapshotCodec {

// The records in `json`, or none when the file is unreadable as a whole (not JSON, a missing
// required key, a wrong type, an unknown colour or kind, an id that is not UUID text).
std::optional<Snapshot> decode(const QByteArray &json);

QByteArray encode(const Snapshot &snapshot);

// The 36-character upper-case text form the file uses for ids.
QByteArray uuidText(const QUuid &id);

} // namespace SnapshotCodec
