#include "model/spacecolor.h"

#include <array>

namespace {
constexpr std::array<const char *, 10> kNames = {"graphite", "blue",   "indigo", "violet", "pink",
                                                 "red",      "orange", "yellow", "green",  "teal"};
}

namespace SpaceColors {

const QList<SpaceColor> &all()
{
    static const QList<SpaceColor> colors = [] {
        QList<SpaceColor> list;
        for (size_t i = 0; i < kNames.size(); ++i)
            list.append(static_cast<SpaceColor>(i));
        return list;
    }();
    return colors;
}

QString name(SpaceColor color)
{
    return QString::fromLatin1(kNames.at(static_cast<size_t>(color)));
}

std::optional<SpaceColor> fromName(QStringView name)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (name == QLatin1StringView(kNames[i]))
            return static_cast<SpaceColor>(i);
    }
    return std::nullopt;
}

} // namespace SpaceColors
