#pragma once
#include <QPainter>
#include <cmath>

namespace hollmar::style {

template <class PaintFn>
void paintFiltered(QPainter& p, QSizeF size, double dpr, double brightness, double saturation,
                   double opacity, PaintFn paint) {
    // Opacity applies to the picture as a whole (overlapping parts must not show through
    // each other), so anything but a plain paint goes through an image.
    if (!changesColours(brightness, saturation) && opacity >= 1) {
        paint(p);
        return;
    }
    QImage img = canvasFor(size, dpr);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setRenderHint(QPainter::TextAntialiasing);
        paint(ip);
    }
    if (changesColours(brightness, saturation)) filterColors(img, brightness, saturation);
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.drawImage(QPointF(0, 0), img);
    p.restore();
}

template <class PaintFn>
void KeptPicture::draw(QPainter& p, QSize size, double dpr, const QString& key, double opacity,
                       PaintFn paint, double brightness, double saturation) {
    const bool filtered = changesColours(brightness, saturation);
    const QString fullKey =
        filtered ? key + QStringLiteral("|%1|%2").arg(brightness).arg(saturation) : key;
    if (image_.isNull() || image_.size() != devicePixels(size, dpr) ||
        image_.devicePixelRatio() != dpr || key_ != fullKey) {
        image_ = canvasFor(size, dpr);
        {
            QPainter ip(&image_);  // the painter's usual hints, as on the widget itself
            paint(ip);
        }
        if (filtered) filterColors(image_, brightness, saturation);
        key_ = fullKey;
    }
    p.save();
    p.setOpacity(p.opacity() * opacity);
    drawInRegion(p, paintedRegion(p), QPointF(0, 0), image_);
    p.restore();
}

}  // namespace hollmar::style
