/*
 * Makes shadows and blurs, filters colours and copies images within the part of a widget being
 * painted. A shadow starts as the shape in one colour on a canvas with a margin, goes through
 * gaussianBlur and comes back with the place of its top-left corner, ready for drawShadow. The
 * pixel loops work on premultiplied 32-bit images and count in device pixels, while the places
 * handed in and out are logical ones. paintedRegion finds what a paint event covers, in the form
 * that drawCovering and drawInRegion take.
 */
#include "hollmar/style/effects.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hollmar::style {

namespace {

// Weights reach three sigma to either side and are scaled to add up to 1, so a flat area keeps its
// brightness. A sigma of 2 gives r = 6 and 13 weights. Sigma must be above 0; gaussianBlur returns
// before this for values under 0.2.
std::vector<float> gaussianKernel(double sigma) {
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float& w : k) w = float(w / sum);
    return k;
}

// The horizontal pass over one row of w pixels (4 floats each); edges handled apart so
// the inner loop has no branches.
void blurRow(const float* in, float* out, int w, const std::vector<float>& k, BlurEdge edge) {
    const int r = int(k.size() / 2);
    auto sample = [&](int x, int c) -> float {
        // Outside the row, Transparent counts as nothing, so the border fades out; otherwise the
        // nearest edge pixel is repeated.
        if (x < 0 || x >= w) {
            if (edge == BlurEdge::Transparent) return 0.0f;
            x = std::clamp(x, 0, w - 1);
        }
        return in[4 * x + c];
    };
    for (int x = 0; x < w; ++x) {
        float acc[4] = {0, 0, 0, 0};
        // True where the whole kernel fits in the row: with w = 100 and r = 6 that is x from 6 to
        // 93.
        if (x - r >= 0 && x + r < w) {
            const float* px = in + 4 * (x - r);
            for (std::size_t j = 0; j < k.size(); ++j, px += 4) {
                const float wgt = k[j];
                acc[0] += wgt * px[0];
                acc[1] += wgt * px[1];
                acc[2] += wgt * px[2];
                acc[3] += wgt * px[3];
            }
        } else {
            for (int j = -r; j <= r; ++j)
                for (int c = 0; c < 4; ++c) acc[c] += k[std::size_t(j + r)] * sample(x + j, c);
        }
        for (int c = 0; c < 4; ++c) out[4 * x + c] = acc[c];
    }
}

// Blurs rows from a into b, then columns from b back into a, which costs two kernel lengths per
// pixel instead of a kernel squared. The source must be premultiplied, so that the colour of clear
// pixels does not bleed into their neighbours.
QImage blurDirect(const QImage& src, double sigma, BlurEdge edge) {
    const int w = src.width(), h = src.height();
    std::vector<float> a(std::size_t(w) * h * 4), b(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        float* d = a.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            d[4 * x + 0] = float(qRed(line[x]));
            d[4 * x + 1] = float(qGreen(line[x]));
            d[4 * x + 2] = float(qBlue(line[x]));
            d[4 * x + 3] = float(qAlpha(line[x]));
        }
    }
    const auto k = gaussianKernel(sigma);
    for (int y = 0; y < h; ++y)
        blurRow(a.data() + std::size_t(y) * w * 4, b.data() + std::size_t(y) * w * 4, w, k, edge);
    // The vertical pass runs row by row so that it reads memory in order.
    const int r = int(k.size() / 2);
    const std::size_t rowLen = std::size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        float* out = a.data() + std::size_t(y) * rowLen;
        // The first pass has already moved everything needed into b, so a is free to be cleared
        // and filled with the result.
        std::fill(out, out + rowLen, 0.0f);
        for (int j = -r; j <= r; ++j) {
            int src = y + j;
            if (src < 0 || src >= h) {
                if (edge == BlurEdge::Transparent) continue;
                src = std::clamp(src, 0, h - 1);
            }
            const float wgt = k[std::size_t(j + r)];
            const float* in = b.data() + std::size_t(src) * rowLen;
            for (std::size_t i = 0; i < rowLen; ++i) out[i] += wgt * in[i];
        }
    }

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float* d = a.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            // Values are never negative, so adding a half and truncating rounds them.
            const int al = std::clamp(int(d[4 * x + 3] + 0.5f), 0, 255);
            // Capped at the alpha, as a premultiplied colour must not exceed it and float error
            // could push it over.
            auto ch = [&](int i) { return std::clamp(int(d[4 * x + i] + 0.5f), 0, al); };
            line[x] = qRgba(ch(0), ch(1), ch(2), al);
        }
    }
    return out;
}

// The stroke is twice the spread wide and straddles the outline, so it reaches the spread to
// either side. Joining it grows the shape and cutting it away shrinks it: a 10 px wide box becomes
// 16 with a spread of 3 and 4 with −3.
QPainterPath spreadPath(const QPainterPath& shape, double spread) {
    if (std::abs(spread) < 1e-9) return shape;
    QPainterPathStroker stroker;
    stroker.setWidth(2 * std::abs(spread));
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath ring = stroker.createStroke(shape);
    return spread > 0 ? shape.united(ring) : shape.subtracted(ring);
}

}  // namespace

QImage gaussianBlur(const QImage& input, double sigma, BlurEdge edge) {
    if (input.isNull()) return input;
    QImage src = input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Too weak to see; the caller still gets the premultiplied format.
    if (sigma < 0.2) return src;
    const double dpr = src.devicePixelRatio();
    QImage out;
    // Wide blurs are made on a smaller copy: the result is so soft that nothing is lost,
    // and the cost stays the same whatever the blur.
    const int factor = sigma > 6 ? int(sigma / 3) : 1;
    if (factor > 1) {
        const QSize full = src.size();
        // Rounded up, so that a thin image never shrinks to nothing: 101 pixels at factor 5 become
        // 21.
        const QImage small =
            src.scaled((full.width() + factor - 1) / factor, (full.height() + factor - 1) / factor,
                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        out = blurDirect(small, sigma / factor, edge)
                  .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        out = blurDirect(src, sigma, edge);
    }
    // The image built by blurDirect starts at ratio 1, so the ratio of the input has to be put
    // back.
    out.setDevicePixelRatio(dpr);
    return out;
}

ShadowImage makeShadow(const QPainterPath& shape, const ShadowSpec& spec, double dpr) {
    const QPainterPath spread = spreadPath(shape, spec.spread);
    const QRectF bounds = spread.boundingRect();
    if (bounds.isEmpty() || spec.color.alpha() == 0) return {};
    // The blur runs with sigma = blur / 2 and the kernel reaches three sigma, hence 1.5 times the
    // blur, plus 2 px to spare. A blur of 10 needs 15 and gets 17. With less room the soft edge
    // would be cut off.
    const double margin = std::ceil(1.5 * spec.blur) + 2;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    QImage img(int(std::ceil((area.right() - origin.x()) * dpr)),
               int(std::ceil((area.bottom() - origin.y()) * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is blurred and replaced.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-origin);
        p.fillPath(spread, spec.color);
    }
    img = gaussianBlur(img, spec.blur / 2 * dpr);
    img.setDevicePixelRatio(dpr);
    // The place is in the shape's own coordinates, with the shadow's offset already added.
    return {img, origin + spec.offset};
}

// Takes the shadow from the image's alpha and puts the result where it belongs for a shape whose
// corner is at the given point. The spread of the spec is not used here.
ShadowImage makeShadow(const QImage& shape, QPointF at, const ShadowSpec& spec) {
    if (shape.isNull()) return {};
    const double dpr = shape.devicePixelRatio();
    const int margin = int(std::ceil((1.5 * spec.blur + 2) * dpr));
    QImage img(shape.width() + 2 * margin, shape.height() + 2 * margin,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.drawImage(QPoint(margin, margin),
                    shape.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // SourceIn keeps the coverage already drawn and replaces its colour, so a half-clear pixel
        // casts half the shadow.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), spec.color);
    }
    img = gaussianBlur(img, spec.blur / 2 * dpr);
    img.setDevicePixelRatio(dpr);
    // The margin was counted in device pixels, so it is divided by the ratio to get back to
    // logical units.
    return {img, at - QPointF(margin / dpr, margin / dpr) + spec.offset};
}

void drawShadow(QPainter& p, const ShadowImage& shadow) {
    // Placed by its logical size: a picture kept below one pixel per logical pixel is not
    // scaled up by drawImage at a point.
    if (!shadow.isNull())
        p.drawImage(QRectF(shadow.topLeft, shadow.image.deviceIndependentSize()), shadow.image);
}

// Applies saturation, then brightness, in place. Each matrix row adds up to 1, so greys do not
// change with s; s = 1 leaves colours alone and s = 0 gives plain grey.
void filterColors(QImage& img, double brightness, double s) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double m[3][3] = {
        {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s},
        {0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s},
        {0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s},
    };
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            if (a == 0) continue;
            const double rgb[3] = {double(qRed(c)), double(qGreen(c)), double(qBlue(c))};
            int out[3];
            for (int i = 0; i < 3; ++i) {
                const double v =
                    (m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2]) * brightness;
                // Both steps are linear, so they work on premultiplied values as they are, with
                // the alpha as the upper limit. A channel of 100 under alpha 128 at brightness 1.5
                // would be 150 and is cut to 128.
                out[i] = std::clamp(int(std::lround(v)), 0, a);
            }
            line[x] = qRgba(out[0], out[1], out[2], a);
        }
    }
}

QSize devicePixels(QSizeF size, double dpr) {
    // Rounds up to cover a partly used pixel: 10.5 at ratio 1.5 is 15.75 and becomes 16. At least
    // 1, so an empty size still gives a usable image.
    return QSize(std::max(1, int(std::ceil(size.width() * dpr))),
                 std::max(1, int(std::ceil(size.height() * dpr))));
}

QImage canvasFor(QSizeF size, double dpr, QImage::Format format) {
    QImage img(devicePixels(size, dpr), format);
    img.setDevicePixelRatio(dpr);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn over it.
    img.fill(Qt::transparent);
    return img;
}

void drawCovering(QPainter& p, const QRegion& region, const QImage& image, double dpr) {
    // With one rectangle, or none known, the whole image is drawn and the painter's own clip does
    // the rest. With several, only their parts are copied: the rectangle 10, 20, 30 × 40 at ratio
    // 2 reads 20, 40, 60 × 80 from the image.
    if (region.rectCount() <= 1) {
        p.drawImage(QRectF(0, 0, image.width() / dpr, image.height() / dpr), image,
                    QRectF(image.rect()));
        return;
    }
    for (const QRect& r : region)
        p.drawImage(QRectF(r), image,
                    QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

void drawInRegion(QPainter& p, const QRegion& region, QPointF at, const QImage& image) {
    if (region.rectCount() <= 1) {
        p.drawImage(at, image);
        return;
    }
    const double dpr = image.devicePixelRatio();
    const QRectF bounds(at, image.deviceIndependentSize());
    for (const QRect& r : region) {
        // The region may reach past the image, so just the shared part is drawn, with its source
        // measured from the image's corner.
        const QRectF part = bounds.intersected(QRectF(r));
        if (part.isEmpty()) continue;
        p.drawImage(part, image, QRectF((part.topLeft() - at) * dpr, part.size() * dpr));
    }
}

// Gives the region in the painter's logical coordinates. An empty result means that it is not
// known, which drawCovering and drawInRegion answer by drawing the whole image.
QRegion paintedRegion(const QPainter& p) {
    const QPaintEngine* engine = p.paintEngine();
    if (!engine) return {};
    // The system clip is the paint event's region in device pixels.
    const QRegion device = engine->systemClip();
    if (device.isEmpty()) return {};
    bool invertible = false;
    const QTransform toLogical = p.deviceTransform().inverted(&invertible);
    // Rectangles stay rectangles only under moving and scaling, so a turned, sheared or mirrored
    // painter gets no region.
    if (!invertible || toLogical.type() > QTransform::TxScale || toLogical.m11() <= 0 ||
        toLogical.m22() <= 0)
        return {};
    // Each device rectangle in whole logical pixels, grown where it falls between them.
    // Mapped exactly (a whole ratio: what a widget's region becomes), the rectangles stay
    // apart and in order, so they make the region as they are.
    std::vector<QRect> rects;
    rects.reserve(std::size_t(device.rectCount()));
    bool exact = true;
    for (const QRect& r : device) {
        const QRectF mapped = toLogical.mapRect(QRectF(r));
        rects.push_back(mapped.toAlignedRect());
        // At ratio 2 a device rectangle at x = 20 maps to 10 exactly; at 1.5 one at x = 10 maps to
        // 6.67 and is grown to start at 6.
        exact = exact && QRectF(rects.back()) == mapped;
    }
    QRegion logical;
    if (exact) {
        logical.setRects(rects.data(), int(rects.size()));
    } else {
        // Grown rectangles may overlap, which setRects does not allow, so they are joined one by
        // one.
        for (const QRect& r : rects) logical += r;
    }
    return logical;
}

}  // namespace hollmar::style
