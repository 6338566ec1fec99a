// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/continuousrect.h"

#include <algorithm>

QPainterPath ContinuousRect::path(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    if (rect.width() <= 0 || rect.height() <= 0)
        return path;
    // Each corner is three cubic segments that start 1.53 radii before it, fitted to a curve of
    // continuous curvature; the same control points as the views' path.
    constexpr qreal span = 1.52866483;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2 / span);
    const qreal a = span * r, b = 1.08849323 * r, c = 0.86840689 * r, d = 0.63149399 * r;
    const qreal e = 0.07491100 * r, f = 0.37282392 * r, g = 0.16905777 * r;
    const qreal x = rect.left(), y = rect.top(), x1 = rect.right(), y1 = rect.bottom();
    path.moveTo(x + a, y);
    path.lineTo(x1 - a, y);
    path.cubicTo(x1 - b, y, x1 - c, y, x1 - d, y + e);
    path.cubicTo(x1 - f, y + g, x1 - g, y + f, x1 - e, y + d);
    path.cubicTo(x1, y + c, x1, y + b, x1, y + a);
    path.lineTo(x1, y1 - a);
    path.cubicTo(x1, y1 - b, x1, y1 - c, x1 - e, y1 - d);
    path.cubicTo(x1 - g, y1 - f, x1 - f, y1 - g, x1 - d, y1 - e);
    path.cubicTo(x1 - c, y1, x1 - b, y1, x1 - a, y1);
    path.lineTo(x + a, y1);
    path.cubicTo(x + b, y1, x + c, y1, x + d, y1 - e);
    path.cubicTo(x + f, y1 - g, x + g, y1 - f, x + e, y1 - d);
    path.cubicTo(x, y1 - c, x, y1 - b, x, y1 - a);
    path.lineTo(x, y + a);
    path.cubicTo(x, y + b, x, y + c, x + e, y + d);
    path.cubicTo(x + g, y + f, x + f, y + g, x + d, y + e);
    path.cubicTo(x + c, y, x + b, y, x + a, y);
    path.closeSubpath();
    return path;
}
