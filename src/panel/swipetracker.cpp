// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/swipetracker.h"

#include <QInputDevice>
#include <QPointingDevice>
#include <QWheelEvent>

#include <cmath>

// Turns wheel events into horizontal drag steps through a small state machine. Events with a
// reported phase go through stepFor() straight to handle(); the rest go through handleDerived(),
// which supplies the beginning and the steps, while the quiet timer supplies the end. handle()
// settles the axis on the first clear movement, holds it until the gesture ends and calls the two
// callbacks for horizontal gestures only.
SwipeTracker::SwipeTracker(std::function<void(double)> dragBy, std::function<void()> endDrag,
                           QObject *parent)
    : QObject(parent), m_dragBy(std::move(dragBy)), m_endDrag(std::move(endDrag))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, &SwipeTracker::endDerivedGesture);
}

bool SwipeTracker::handle(const Step &step)
{
    if (step.momentumPhase != none) {
        // Read before it is cleared, so the event that ends the momentum is still swallowed.
        const bool swallow = m_swallowMomentum;
        if (step.momentumPhase & (ended | cancelled))
            m_swallowMomentum = false;
        return swallow;
    }
    if (!step.precise)
        return false;
    if (step.phase == none)
        return false;

    if (step.phase & (began | mayBegin)) {
        m_axis = Axis::undecided;
        m_swallowMomentum = false;
    }
    if (step.phase & (changed | began)) {
        if (m_axis == Axis::undecided) {
            // Too small to judge: the axis stays open, the event is not taken, and the next one is
            // judged by its own deltas.
            if (std::abs(step.dx) + std::abs(step.dy) <= 0.5)
                return false;
            // Sideways movement must win clearly: 10 across and 8 down is horizontal (9.6 < 10),
            // 10 across and 9 down is vertical (10.8).
            m_axis =
                std::abs(step.dy) * 1.2 < std::abs(step.dx) ? Axis::horizontal : Axis::vertical;
        }
        if (m_axis == Axis::horizontal) {
            m_dragBy(step.dx);
            return true;
        }
        return false;
    }
    if (step.phase & (ended | cancelled)) {
        const Axis was = m_axis;
        m_axis = Axis::undecided;
        if (was == Axis::horizontal) {
            m_endDrag();
            // The momentum that follows belongs to the swipe and is swallowed until it ends or a
            // new gesture begins.
            m_swallowMomentum = true;
            return true;
        }
        return false;
    }
    return false;
}

bool SwipeTracker::isPrecise(const QWheelEvent &event)
{
    if (!event.pixelDelta().isNull())
        return true;
    if (const QPointingDevice *device = event.pointingDevice();
        device && device->type() == QInputDevice::DeviceType::TouchPad)
        return true;
    // Smooth scrolling without pixel deltas reports fractions of a wheel notch.
    const QPoint angle = event.angleDelta();
    // A delta of 120 or 240 counts as a classic wheel, one of 30 as smooth scrolling.
    return angle.x() % 120 != 0 || angle.y() % 120 != 0;
}

SwipeTracker::Step SwipeTracker::stepFor(const QWheelEvent &event, int derivedPhase)
{
    Step step;
    switch (event.phase()) {
    case Qt::ScrollBegin:
        step.phase = began;
        break;
    case Qt::ScrollUpdate:
        step.phase = changed;
        break;
    case Qt::ScrollEnd:
        step.phase = ended;
        break;
    case Qt::ScrollMomentum:
        step.momentumPhase = changed;
        break;
    case Qt::NoScrollPhase:
        step.phase = derivedPhase;
        break;
    }
    // Only touchpads report phases; their end events carry no deltas to judge by.
    step.precise = event.phase() != Qt::NoScrollPhase || isPrecise(event);
    if (!event.pixelDelta().isNull()) {
        step.dx = event.pixelDelta().x();
        step.dy = event.pixelDelta().y();
    } else {
        // One full notch of 120 units makes 15 points.
        step.dx = event.angleDelta().x() * pointsPerAngleUnit;
        step.dy = event.angleDelta().y() * pointsPerAngleUnit;
    }
    return step;
}

bool SwipeTracker::handleWheel(const QWheelEvent &event)
{
    if (event.phase() == Qt::NoScrollPhase)
        return handleDerived(event);
    return handle(stepFor(event, none));
}

bool SwipeTracker::handleDerived(const QWheelEvent &event)
{
    if (!isPrecise(event))
        return false;
    // Right after a page turn, the tail of the same movement is its momentum.
    if (!m_derivedActive && m_swallowMomentum && m_sinceEnd.isValid() &&
        m_sinceEnd.elapsed() < momentumMs) {
        // Each swallowed event restarts the clock, so the tail may last longer than momentumMs in
        // total as long as no single gap reaches it.
        m_sinceEnd.restart();
        return true;
    }
    const int phase = m_derivedActive ? changed : began;
    m_derivedActive = true;
    // Restarts a running timer, so the gesture ends quietMs after its last event.
    m_quiet.start();
    return handle(stepFor(event, phase));
}

void SwipeTracker::endDerivedGesture()
{
    // Callers may end the gesture early; a timer left running could cut short the next one.
    m_quiet.stop();
    if (!m_derivedActive)
        return;
    m_derivedActive = false;
    Step step;
    step.phase = ended;
    handle(step);
    // Set by handle() only after a horizontal gesture, so a vertical one opens no momentum window.
    if (m_swallowMomentum)
        m_sinceEnd.restart();
}
