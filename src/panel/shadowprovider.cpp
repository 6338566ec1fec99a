// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/shadowprovider.h"

#include "panel/continuousrect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a box blur over the alpha values, along rows (or columns when `vertical`).
void boxBlur(std::vector<float> &alpha, int width, int height, int radius, bool vertical)
{
    // A horizontal pass handles `height` lines of `width` values each; a vertical pass swaps the
    // two.
    const int lines = vertical ? width : height;
    const int length = vertical ? height : width;
    // Results are kept apart until the line is done, because the running sum still has to subtract
    // original values that lie behind the current position.
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & {
            return vertical ? alpha[size_t(i) * width + l] : alpha[size_t(l) * width + i];
        };
        float sum = 0;
        // The first window is centred on position 0. Cells outside the image count as 0 here and
        // below, so the blur fades towards the edges.
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.f;
        for (int i = 0; i < length; ++i) {
            // The window slides by adding the cell that enters and subtracting the one that
            // leaves, so the cost does not grow with the radius. With radius 1 and values 0, 1, 1
            // the sums are 1, 2, 2 and the results 1/3, 2/3, 2/3.
            line[i] = sum / float(2 * radius + 1);
            const int out = i - radius;
            const int in = i + radius + 1;
            sum += (in < length ? at(in) : 0.f) - (out >= 0 ? at(out) : 0.f);
        }
        for (int i = 0; i < length; ++i)
            at(i) = line[i];
    }
}

} // namespace

ShadowProvider::ShadowProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowProvider::render(int cornerRadius, int blurRadius, int castOffset)
{
    // The limits bound the image: 200 and 200 give a margin of 300, a border of 800 and a side of
    // 1601 pixels.
    cornerRadius = std::clamp(cornerRadius, 0, 200);
    blurRadius = std::clamp(blurRadius, 0, 200);
    const int edge = border(cornerRadius, blurRadius);
    // The extra pixel is the middle that a BorderImage stretches. Corner 10 and blur 20 give a
    // margin of 30, a border of 70 and a side of 141, with the shape 81 pixels wide.
    const int side = 2 * edge + 1;
    const int reach = margin(blurRadius);
    // At most the margin, so the cut-out shape's top stays within the image. A negative offset
    // passes through and still means no cut-out.
    castOffset = std::min(castOffset, reach);
    const QRectF shapeRect(reach, reach, side - 2 * reach, side - 2 * reach);
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ContinuousRect::path(shapeRect, cornerRadius), Qt::black);
    }
    std::vector<float> alpha(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < side; ++x)
            alpha[size_t(y) * side + x] = float(qAlpha(line[x])) / 255.f;
    }
    // A blur radius as the design tools mean it is about two standard deviations; three box
    // passes of this width approximate that Gaussian.
    const double sigma = blurRadius / 2.0;
    // Three boxes of width 2r + 1 have a combined variance of ((2r + 1)² - 1) / 4; this solves for
    // r. Blur 20 gives sigma 10, then (20.02 - 1) / 2 = 9.51, rounded to 10. Blur 0 gives 0, which
    // skips the passes.
    const int box =
        std::max(0, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    for (int pass = 0; pass < 3 && box > 0; ++pass) {
        boxBlur(alpha, side, side, box, false);
        boxBlur(alpha, side, side, box, true);
    }
    if (castOffset >= 0) {
        // Where the casting shape covers a pixel, its shadow is not seen.
        QImage caster(side, side, QImage::Format_Alpha8);
        // A new QImage holds undefined pixels, and those outside the path would otherwise cut into
        // the shadow.
        caster.fill(0);
        {
            QPainter painter(&caster);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(
                ContinuousRect::path(shapeRect.translated(0, -castOffset), cornerRadius),
                Qt::black);
        }
        for (int y = 0; y < side; ++y) {
            const uchar *line = caster.constScanLine(y);
            // Scaling by the uncovered share keeps the antialiased edge smooth: a half-covered
            // pixel keeps half its shadow.
            for (int x = 0; x < side; ++x)
                alpha[size_t(y) * side + x] *= 1.f - float(line[x]) / 255.f;
        }
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Black has zero colour channels at any alpha, so the value is already premultiplied.
        for (int x = 0; x < side; ++x)
            line[x] =
                qRgba(0, 0, 0, std::clamp(int(alpha[size_t(y) * side + x] * 255.f + 0.5f), 0, 255));
    }
    return image;
}

QImage ShadowProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    // Missing or non-numeric parts read as 0. Only an absent third part gives -1 and leaves the
    // shadow whole; "12/20/0" cuts the shape out unshifted.
    const int corner = parts.value(0).toInt();
    const int blur = parts.value(1).toInt();
    const int offset = parts.size() > 2 ? parts.value(2).toInt() : -1;
    const QImage image = render(corner, blur, offset);
    if (size)
        *size = image.size();
    return image;
}
