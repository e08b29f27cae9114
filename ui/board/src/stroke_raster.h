#pragma once
// Thin soft strokes written straight into an opaque image. The board's grain is hundreds
// of faint, long, nearly horizontal strokes; Qt's antialiased stroker spends far too long
// on such shapes, while a column-by-column coverage pass costs a few milliseconds.
#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace hollmar {

// Blends a stroke of `width` (logical) along the curve y(x), x from x0 to x1, into `img`
// (Format_RGB32) at `dpr` device pixels per logical pixel. `curve(x)` gives the curve's
// height and slope at x; the curve must be a function of x with small slopes. Only pixels
// inside `clip` (device pixels) change; with a `mask` (Format_Alpha8, its top-left corner
// at `maskOrigin` in device pixels) each pixel's paint is scaled by the mask's coverage.
template <class Curve>
void blendStroke(QImage& img, double dpr, double x0, double x1, double width, const QColor& color,
                 const QRect& clip, Curve curve, const QImage* mask = nullptr,
                 QPoint maskOrigin = {}) {
    const QRect area = clip.intersected(img.rect());
    if (area.isEmpty()) return;
    const int firstColumn = std::max(area.left(), static_cast<int>(std::ceil(x0 * dpr - 0.5)));
    const int lastColumn = std::min(area.right(), static_cast<int>(std::floor(x1 * dpr - 0.5)));
    const float alpha = color.alphaF();
    const float red = color.red();
    const float green = color.green();
    const float blue = color.blue();
    uchar* bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const auto [y, slope] = curve((column + 0.5) / dpr);
        const double middle = y * dpr;
        // A slanted band is a little taller than it is wide.
        const double half = 0.5 * width * dpr * std::sqrt(1 + slope * slope);
        const int top = std::max(area.top(), static_cast<int>(std::floor(middle - half)));
        const int bottom = std::min(area.bottom(), static_cast<int>(std::floor(middle + half)));
        for (int row = top; row <= bottom; ++row) {
            const double cover =
                std::min(row + 1.0, middle + half) - std::max<double>(row, middle - half);
            if (cover <= 0) continue;
            float a = alpha * static_cast<float>(std::min(cover, 1.0));
            if (mask) {
                const QPoint m(column - maskOrigin.x(), row - maskOrigin.y());
                if (!mask->rect().contains(m)) continue;
                a *= mask->constScanLine(m.y())[m.x()] / 255.0f;
            }
            QRgb& px = reinterpret_cast<QRgb*>(bits + row * stride)[column];
            const float keep = 1 - a;
            px = qRgb(qRound(qRed(px) * keep + red * a), qRound(qGreen(px) * keep + green * a),
                      qRound(qBlue(px) * keep + blue * a));
        }
    }
}

}  // namespace hollmar
