// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace ContinuousRect {

// A rectangle of `rect` with continuous (smoothed) corners of `radius`: the outline the views
// draw the panel and its cards with (their Theme.continuousRectPath).
QPainterPath path(const QRectF &rect, qreal radius);

} // namespace ContinuousRect
