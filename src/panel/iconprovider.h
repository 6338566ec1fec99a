// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QQuickImageProvider>

// "image://icon/<name>?color=<#aarrggbb>&weight=<regular|medium|semibold|bold>": one of the
// panel's own monochrome SVG icons drawn in one colour, its strokes thickened for heavier
// weights. Drawn on the CPU, so it needs no shader effects.
class IconProvider : public QQuickImageProvider {
public:
    IconProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The stroke factor of a weight name: 1 for regular, growing up to bold.
    static double strokeFactor(const QString &weight);
    // The icon `name` drawn in `color` at `size` pixels; a null image for an unknown name.
    static QImage render(const QString &name, const QColor &color, const QString &weight,
                         const QSize &size);
};
