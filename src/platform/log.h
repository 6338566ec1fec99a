#pragma once

#include <QString>

namespace Log {
// Writes one line, as given, to the system log and to stderr. Messages carry their own
// "Stowly: " prefix. The text is never used as a format.
void write(const QString &line);
} // namespace Log
