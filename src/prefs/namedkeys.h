#pragma once

#include <QHash>
#include <QString>

// Labels of the keys that produce no printable character of their own, by stored key code.
const QHash<quint16, QString> &namedKeys();
