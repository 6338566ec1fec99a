#pragma once

#include <QQuickImageProvider>

// "image://shadow/<corner radius>/<blur radius>": a nine-patch image of the soft black shadow of
// a rounded rectangle, for a BorderImage whose borders are border(). Shadows drawn this way need
// no shader effects.
class ShadowProvider : public QQuickImageProvider {
public:
    ShadowProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Width of each of the four borders of the nine-patch.
    static int border(int cornerRadius, int blurRadius) { return blurRadius + cornerRadius + 1; }
    static QImage render(int cornerRadius, int blurRadius);
};
