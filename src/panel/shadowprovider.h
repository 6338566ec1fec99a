// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QQuickImageProvider>

// "image://shadow/<corner radius>/<blur radius>": a nine-patch image of the soft black shadow of
// a rounded rectangle (continuous corners), for a BorderImage whose borders are border() and
// which reaches margin() beyond the shape on every side. Shadows drawn this way need no shader
// effects. "image://shadow/<corner>/<blur>/<offset>" is the same shadow with the shape that casts
// it, `offset` above it, cut out: for a translucent shape, which must not show its own shadow
// through itself.
class ShadowProvider : public QQuickImageProvider {
public:
    ShadowProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // How far the shadow reaches beyond the shape: three standard deviations of the blur.
    static int margin(int blurRadius) { return (3 * blurRadius + 1) / 2; }
    // Width of each of the four borders of the nine-patch: beyond them the shadow is flat.
    static int border(int cornerRadius, int blurRadius)
    {
        return 2 * margin(blurRadius) + cornerRadius;
    }
    // `castOffset` < 0: nothing cut out.
    static QImage render(int cornerRadius, int blurRadius, int castOffset = -1);
};
