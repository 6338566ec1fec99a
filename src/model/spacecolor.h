// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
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

// The name shown to the user ("Graphite", "Blue", ...).
QString displayName(SpaceColor color);

// sRGB components 0 … 1, fully opaque. Kept free of QtGui so the core stays headless.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;

    bool operator==(const Rgb &) const = default;
};

enum class Appearance { light, dark };

// The one appearance test every adaptive colour uses.
bool isDark(Appearance appearance);

// The appearance of a window judged from its background colour: dark when the colour's
// lightness is below one half; anything that cannot be judged counts as light.
Appearance appearanceOf(const Rgb &windowBackground);

// The panel is always drawn dark, whatever the desktop's colour scheme.
inline constexpr Appearance panelAppearance = Appearance::dark;

// Only graphite depends on the appearance; the other nine are fixed colours.
Rgb rgb(SpaceColor color, Appearance appearance);
} // namespace SpaceColors
