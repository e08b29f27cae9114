/*
 * Renders a drawing callback into an image of a given nominal size, at the display's density.
 */
#include "hollmar/meta_ui/layer_parts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "hollmar/style/frame.h"
#include "hollmar/style/layers.h"
#include "hollmar/style/palette.h"
#include "layer_drawing.h"

namespace hollmar::metaui {

using style::rgba;

QImage picture(QSize nominal, double dpr,
               const std::function<void(QPainter&, double, double)>& draw) {
    // Limits memory on very dense displays: 44 x 44 at density 1.5 is 66 x 66 pixels, and at 3 it
    // stays 88 x 88. The callback still draws in nominal units.
    dpr = std::clamp(dpr, 1.0, 2.0);
    QImage img(std::max(1, int(std::ceil(nominal.width() * dpr))),
               std::max(1, int(std::ceil(nominal.height() * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, nominal.width(), nominal.height());
    return img;
}

}  // namespace hollmar::metaui
