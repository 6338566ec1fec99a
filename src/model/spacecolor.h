#pragma once

#include <QList>
#include <QString>

#include <optional>

// The ten colour themes of a Space, in declaration (listing) order. Stored by name.
enum class SpaceColor {
    graphite,
    blue,
    indigo,
    violet,
    pink,
    red,
    orange,
    yellow,
    green,
    teal,
};

namespace SpaceColors {
// Every colour, in declaration order.
const QList<SpaceColor> &all();
// The stored form ("graphite", "blue", ...).
QString name(SpaceColor color);
// The colour whose stored form is exactly `name`, or none.
std::optional<SpaceColor> fromName(QStringView name);
} // namespace SpaceColors
