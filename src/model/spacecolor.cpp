// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/spacecolor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// The tables here run parallel: the numeric value of a SpaceColor is the index of its stored name,
// shown name and light RGB value. The order of the enum in the header and of the rows in each
// table must therefore change together, or colours read from a file would come out as others.
// Going from a stored name to a colour searches the name table, while the other lookups index
// directly and throw std::out_of_range for a value beyond the last row.
constexpr std::array<const char *, 10> kNames = {"graphite", "blue",   "indigo", "violet", "pink",
                                                 "red",      "orange", "yellow", "green",  "teal"};

constexpr std::array<const char *, 10> kDisplayNames = {
    "Graphite", "Blue", "Indigo", "Violet", "Pink", "Red", "Orange", "Yellow", "Green", "Teal"};

// The light-appearance colours; graphite alone has a dark variant.
constexpr std::array<SpaceColors::Rgb, 10> kColors = {{
    {0.54, 0.56, 0.60},
    {0.36, 0.56, 0.98},
    {0.48, 0.47, 0.90},
    {0.70, 0.50, 0.93},
    {0.94, 0.49, 0.68},
    {0.92, 0.39, 0.42},
    {0.98, 0.59, 0.39},
    {0.94, 0.77, 0.35},
    {0.40, 0.77, 0.60},
    {0.35, 0.75, 0.78},
}};
constexpr SpaceColors::Rgb kGraphiteDark = {0.72, 0.74, 0.78};
} // namespace

namespace SpaceColors {

const QList<SpaceColor> &all()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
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

QString displayName(SpaceColor color)
{
    return QString::fromLatin1(kDisplayNames.at(static_cast<size_t>(color)));
}

bool isDark(Appearance appearance)
{
    return appearance == Appearance::dark;
}

Appearance appearanceOf(const Rgb &windowBackground)
{
    const auto [r, g, b] = windowBackground;
    // An infinite component would skew the average, and a NaN would make the minimum and maximum
    // depend on the order of the components.
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b))
        return Appearance::light;
    // HSL lightness: the middle component plays no part. For 0.2, 0.3, 0.9 it is (0.2 + 0.9) / 2 =
    // 0.55, hence light; exactly 0.5 is light too.
    const auto [lo, hi] = std::minmax({r, g, b});
    return (lo + hi) / 2 < 0.5 ? Appearance::dark : Appearance::light;
}

Rgb rgb(SpaceColor color, Appearance appearance)
{
    if (color == SpaceColor::graphite && isDark(appearance))
        return kGraphiteDark;
    return kColors.at(static_cast<size_t>(color));
}

} // namespace SpaceColors
