#pragma once
#include <QPainter>
#include <cmath>

namespace hollmar::style {

template <class PaintFn>
void paintFiltered(QPainter& p, QSizeF size, double dpr, double brightness, double saturation,
                   double opacity, PaintFn paint) {
    // Opacity applies to the picture as a whole (overlapping parts must not show through
    // each other), so anything but a plain paint goes through an image.
    const bool plain =
        std::abs(brightness - 1) < 1e-3 && std::abs(saturation - 1) < 1e-3 && opacity >= 1;
    if (plain) {
        paint(p);
        return;
    }
    QImage img(qMax(1, int(std::ceil(size.width() * dpr))),
               qMax(1, int(std::ceil(size.height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setRenderHint(QPainter::TextAntialiasing);
        paint(ip);
    }
    if (std::abs(brightness - 1) >= 1e-3 || std::abs(saturation - 1) >= 1e-3)
        filterColors(img, brightness, saturation);
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.drawImage(QPointF(0, 0), img);
    p.restore();
}

template <class PaintFn>
void KeptPicture::draw(QPainter& p, QSize size, double dpr, const QString& key, double opacity,
                       PaintFn paint, double brightness, double saturation) {
    const QSize pixels(qMax(1, int(std::ceil(size.width() * dpr))),
                       qMax(1, int(std::ceil(size.height() * dpr))));
    const bool filtered = std::abs(brightness - 1) >= 1e-3 || std::abs(saturation - 1) >= 1e-3;
    const QString fullKey =
        filtered ? key + QStringLiteral("|%1|%2").arg(brightness).arg(saturation) : key;
    if (image_.isNull() || image_.size() != pixels || image_.devicePixelRatio() != dpr ||
        key_ != fullKey) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::transparent);
        {
            QPainter ip(&image_);  // the painter's usual hints, as on the widget itself
            paint(ip);
        }
        if (filtered) filterColors(image_, brightness, saturation);
        key_ = fullKey;
    }
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.drawImage(QPointF(0, 0), image_);
    p.restore();
}

}  // namespace hollmar::style
