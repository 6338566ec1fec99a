// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWheelEvent;

// Decides whether a two-finger scroll over the panel is a horizontal swipe between Spaces and
// feeds its steps to the pager. The gesture's phases come from Qt where the platform reports
// them (Wayland); where it does not (X11 touchpads deliver bare wheel events), a gesture begins
// with the first event after a quiet spell and ends when the events stop for a moment.
class SwipeTracker : public QObject {
    Q_OBJECT

public:
    // Gesture phase bits, as one scroll event carries them.
    enum Phase : int {
        none = 0,
        began = 1,
        stationary = 2,
        changed = 4,
        ended = 8,
        cancelled = 16,
        mayBegin = 32,
    };
    enum class Axis { undecided, horizontal, vertical };

    // One scroll event, as the state machine sees it. Deltas are in points, positive to the
    // right and downwards.
    struct Step {
        int phase = none;
        int momentumPhase = none;
        // False for a classic mouse wheel, which never pages.
        bool precise = true;
        double dx = 0;
        double dy = 0;
    };

    // The panel width a swipe pages by.
    static constexpr double pageWidth = 380;
    // Without reported phases: the gap that ends one gesture, and how long after a page turn
    // further scrolling still counts as its momentum.
    static constexpr int quietMs = 140;
    static constexpr int momentumMs = 350;
    // Points per unit of a wheel event's angle delta (120 units per wheel notch).
    static constexpr double pointsPerAngleUnit = 0.125;

    // `dragBy` gets each horizontal step, `endDrag` the end of a horizontal gesture.
    SwipeTracker(std::function<void(double)> dragBy, std::function<void()> endDrag,
                 QObject *parent = nullptr);

    // True when the event was taken as part of a swipe (it must not scroll anything).
    bool handleWheel(const QWheelEvent &event);
    // The state machine itself: one step with known phases.
    bool handle(const Step &step);

    // The step a Qt wheel event makes, with `derivedPhase` used when Qt reports none.
    static Step stepFor(const QWheelEvent &event, int derivedPhase);
    // True when the event comes from a touchpad or another smooth-scrolling device.
    static bool isPrecise(const QWheelEvent &event);

    Axis axis() const { return m_axis; }
    bool swallowMomentum() const { return m_swallowMomentum; }
    // True while a gesture without reported phases is under way.
    bool derivedGestureActive() const { return m_derivedActive; }
    // Ends a gesture without reported phases at once, as the quiet timer would.
    void endDerivedGesture();

private:
    bool handleDerived(const QWheelEvent &event);

    std::function<void(double)> m_dragBy;
    std::function<void()> m_endDrag;
    Axis m_axis = Axis::undecided;
    bool m_swallowMomentum = false;

    bool m_derivedActive = false;
    QTimer m_quiet;
    // Since the end of the last derived horizontal gesture.
    QElapsedTimer m_sinceEnd;
};
