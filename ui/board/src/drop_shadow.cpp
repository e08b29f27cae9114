/*
 * Paints a soft shadow of a path: the shape is filled into an alpha mask, blurred, tinted and
 * drawn at an offset. The mask's scale comes from sigma, so wide shadows are computed on fewer
 * samples. Three box widths are then derived, and each is run along rows and then columns between
 * two float buffers. The caller's painter stretches the result back to logical size.
 */
#include "hollmar/board/drop_shadow.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hollmar {

namespace {

// Widths of three box blurs whose succession approximates a Gaussian of deviation sigma.
std::vector<int> boxesForGauss(double sigma, int n) {
    // With sigma 4 and n 3 the ideal width is sqrt(65), about 8.06; 8 is even, so lower becomes 7
    // and upper 9. m rounds 1.5 up to 2, giving 7, 7, 9. Widths stay odd so that each box has a
    // centre sample.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) /
                                (-4 * lower - 4));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i) sizes.push_back(i < m ? lower : upper);
    return sizes;
}

// One box blur of radius r along rows (stride 1) or columns, from src into dst.
void boxBlur(const std::vector<float>& src, std::vector<float>& dst, int w, int h, int r,
             bool horizontal) {
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int step = horizontal ? 1 : w;
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        const int base = horizontal ? line * w : line;
        // Values beyond the edges count as 0: the mask has an empty margin all round.
        float sum = 0;
        // sum covers samples i - r to i + r and slides by one addition and one subtraction,
        // whatever the radius. src and dst must be different buffers, because the dropped sample
        // lies behind positions already written.
        for (int i = 0; i <= std::min(r, len - 1); ++i) sum += src[base + i * step];
        for (int i = 0; i < len; ++i) {
            dst[base + i * step] = sum * scale;
            const int add = i + r + 1;
            const int drop = i - r;
            if (add < len) sum += src[base + add * step];
            if (drop >= 0) sum -= src[base + drop * step];
        }
    }
}

}  // namespace

void paintDropShadow(QPainter& painter, const QPainterPath& shape, const QColor& color,
                     double sigma, double dx, double dy) {
    // Mask resolution: about one sample per sigma / 8 logical pixels, never finer than 1.
    const double res = std::min(1.0, 8.0 / std::max(sigma, 1.0));
    // At sigma 4 the radii 3, 3 and 4 spread paint by 10 samples, inside this margin of 12.
    const double margin = 3 * sigma;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    const int w = std::max(1, static_cast<int>(std::ceil(bounds.width() * res)));
    const int h = std::max(1, static_cast<int>(std::ceil(bounds.height() * res)));

    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner block ends this painter before the mask's pixels are read.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(res, res);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, Qt::black);
    }

    std::vector<float> a(static_cast<std::size_t>(w) * h);
    std::vector<float> b(a.size());
    for (int y = 0; y < h; ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) a[y * w + x] = row[x] / 255.0f;
    }
    for (int box : boxesForGauss(sigma * res, 3)) {
        const int r = (box - 1) / 2;
        boxBlur(a, b, w, h, r, true);
        // The second pass writes back into a, so each round starts from the previous result.
        boxBlur(b, a, w, h, r, false);
    }

    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    const double alpha = color.alphaF();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Float rounding in the running sum can leave values just outside 0 to 1.
            const double k = std::clamp(static_cast<double>(a[y * w + x]), 0.0, 1.0) * alpha;
            row[x] = qRgba(qRound(color.red() * k), qRound(color.green() * k),
                           qRound(color.blue() * k), qRound(255 * k));
        }
    }

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // w and h were rounded up, so the target size is taken from them, not from bounds, to keep the
    // scale exact.
    painter.drawImage(QRectF(bounds.topLeft() + QPointF(dx, dy), QSizeF(w / res, h / res)), shadow);
    painter.restore();
}

}  // namespace hollmar
