#pragma once
#include <QPainter>
#include <cmath>

namespace hollmar::style {

template <class PaintFn>
void paintFiltered(QPainter& p, QSizeF size, double dpr, double brightness, double saturation,
                   double opacity, PaintFn paint) {
    const bool filtered = std::abs(brightness - 1) > 1e-3 || std::abs(saturation - 1) > 1e-3;
    if (!filtered) {
        p.save();
        p.setOpacity(p.opacity() * opacity);
        paint(p);
        p.restore();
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
    filterColors(img, brightness, saturation);
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.drawImage(QPointF(0, 0), img);
    p.restore();
}

}  // namespace hollmar::style
