// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store.h"

#include <algorithm>
#include <cmath>

namespace {
// A slow drag turns the page past this share of the width.
constexpr double kPageTurnShare = 0.22;
// A last step faster than this (points) is a flick.
constexpr double kFlickStep = 6;
// Past the first or last Space the page follows the finger at this rate.
constexpr double kRubberBand = 0.25;
} // namespace

void Store::dragBy(double delta, double width)
{
    if (!std::isfinite(delta) || !std::isfinite(width))
        return;
    const double limit = std::abs(width);
    setLastDragDelta(delta);
    setRawDrag(std::clamp(m_rawDrag + delta, -limit, limit));
    setShowSelector(false);
}

double Store::dragOffset() const
{
    const bool first = m_activeIndex == 0;
    const bool last = m_activeIndex == m_spaces.size() - 1;
    if ((first && m_rawDrag > 0) || (last && m_rawDrag < 0))
        return m_rawDrag * kRubberBand;
    return m_rawDrag;
}

void Store::endDrag(double width)
{
    const double v = m_lastDragDelta;
    const double threshold = kPageTurnShare * std::abs(width);
    const bool flick = std::abs(v) > kFlickStep;
    const int last = static_cast<int>(m_spaces.size()) - 1;
    int target = m_activeIndex;

    const bool towardsNext = m_rawDrag < -threshold || (flick && v < 0 && m_rawDrag < 0);
    const bool towardsPrevious = m_rawDrag > threshold || (flick && v > 0 && m_rawDrag > 0);
    if (towardsNext && m_activeIndex < last)
        target = m_activeIndex + 1;
    else if (towardsPrevious && m_activeIndex > 0)
        target = m_activeIndex - 1;
    setLastDragDelta(0);

    if (target == m_activeIndex)
        setRawDrag(0);
    else
        switchTo(target);
}
