// SPDX-FileCopyrightText: 2026 The Stowly developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/iconprovider.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrlQuery>

IconProvider::IconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

double IconProvider::strokeFactor(const QString &weight)
{
    if (weight == QLatin1StringView("medium"))
        return 1.15;
    if (weight == QLatin1StringView("semibold"))
        return 1.3;
    if (weight == QLatin1StringView("bold"))
        return 1.5;
    // Regular, an empty weight and an unknown one all end here; render then leaves the strokes
    // untouched.
    return 1.0;
}

QImage IconProvider::render(const QString &name, const QColor &color, const QString &weight,
                            const QSize &size)
{
    // One lock covers the table of SVG sources and the drawing after it, so calls from several
    // threads take turns.
    static QMutex mutex;
    static QHash<QString, QByteArray> sources;
    QMutexLocker lock(&mutex);

    QByteArray svg = sources.value(name);
    if (svg.isNull()) {
        QFile file(QStringLiteral(":/qt/qml/Stowly/Panel/icons/") + name + QStringLiteral(".svg"));
        // A name that cannot be opened is not remembered, so the next request tries the file
        // again.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        svg = file.readAll();
        sources.insert(name, svg);
    }
    const double factor = strokeFactor(weight);
    if (factor != 1.0) {
        // Only the number is captured, so the attribute name and quotes are copied unchanged. In
        // bold, stroke-width="1.5" becomes stroke-width="2.250".
        static const QRegularExpression widths(QStringLiteral("stroke-width=\"([0-9.]+)\""));
        QString text = QString::fromUtf8(svg);
        QString out;
        qsizetype last = 0;
        for (auto it = widths.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart(1) - last);
            out += QString::number(m.captured(1).toDouble() * factor, 'f', 3);
            last = m.capturedEnd(1);
        }
        // The text after the last width, or the whole text if none matched.
        out += QStringView(text).mid(last);
        svg = out.toUtf8();
    }

    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    // Without a usable requested size the icon is drawn at the SVG's own size.
    const QSize side = size.isValid() && !size.isEmpty() ? size : renderer.defaultSize();
    QImage image(side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(side)));
    // Keep the shape, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The fill's alpha is multiplied by what is already drawn: a half-covered edge pixel under a
    // colour of alpha 0.64 ends at 0.32, so edges stay smooth.
    painter.fillRect(image.rect(), color);
    return image;
}

QImage IconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype question = id.indexOf(QLatin1Char('?'));
    // Without a question mark the index is -1, and left(-1) returns the whole id as the name.
    const QString name = id.left(question);
    const QUrlQuery query(question < 0 ? QString() : id.mid(question + 1));
    // The query can hand back "%23" still encoded, so it is decoded here to get the "#" that a
    // colour needs. A missing or unreadable colour turns white.
    QColor color(QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("color")).toUtf8()));
    if (!color.isValid())
        color = Qt::white;
    const QImage image =
        render(name, color, query.queryItemValue(QStringLiteral("weight")), requestedSize);
    if (size)
        *size = image.size();
    return image;
}
