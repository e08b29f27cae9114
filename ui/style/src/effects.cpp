#include "hollmar/style/effects.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hollmar::style {

namespace {

std::vector<float> gaussianKernel(double sigma) {
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> k(2 * r + 1);
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    for (float& w : k) w = float(w / sum);
    return k;
}

// One pass of the separable blur over n samples spaced `stride` floats apart.
void blurLine(const float* in, float* out, int n, int stride, const std::vector<float>& k,
              BlurEdge edge) {
    const int r = int(k.size() / 2);
    for (int i = 0; i < n; ++i) {
        float acc[4] = {0, 0, 0, 0};
        for (int j = -r; j <= r; ++j) {
            int s = i + j;
            if (s < 0 || s >= n) {
                if (edge == BlurEdge::Transparent) continue;
                s = std::clamp(s, 0, n - 1);
            }
            const float w = k[j + r];
            const float* px = in + std::ptrdiff_t(s) * stride;
            acc[0] += w * px[0];
            acc[1] += w * px[1];
            acc[2] += w * px[2];
            acc[3] += w * px[3];
        }
        float* o = out + std::ptrdiff_t(i) * stride;
        o[0] = acc[0];
        o[1] = acc[1];
        o[2] = acc[2];
        o[3] = acc[3];
    }
}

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
        blurLine(a.data() + std::size_t(y) * w * 4, b.data() + std::size_t(y) * w * 4, w, 4, k,
                 edge);
    for (int x = 0; x < w; ++x) blurLine(b.data() + 4 * x, a.data() + 4 * x, h, w * 4, k, edge);

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float* d = a.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const int al = std::clamp(int(std::lround(d[4 * x + 3])), 0, 255);
            auto ch = [&](int i) { return std::clamp(int(std::lround(d[4 * x + i])), 0, al); };
            line[x] = qRgba(ch(0), ch(1), ch(2), al);
        }
    }
    return out;
}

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
    if (sigma < 0.2) return src;
    const double dpr = src.devicePixelRatio();
    QImage out;
    // Wide blurs are made on a smaller copy: the result is so soft that nothing is lost,
    // and the cost stays the same whatever the blur.
    const int factor = sigma > 6 ? int(sigma / 3) : 1;
    if (factor > 1) {
        const QSize full = src.size();
        const QImage small =
            src.scaled((full.width() + factor - 1) / factor, (full.height() + factor - 1) / factor,
                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        out = blurDirect(small, sigma / factor, edge)
                  .scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        out = blurDirect(src, sigma, edge);
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

ShadowImage makeShadow(const QPainterPath& shape, const ShadowSpec& spec, double dpr) {
    const QPainterPath spread = spreadPath(shape, spec.spread);
    const QRectF bounds = spread.boundingRect();
    if (bounds.isEmpty() || spec.color.alpha() == 0) return {};
    const double margin = std::ceil(1.5 * spec.blur) + 2;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    QImage img(int(std::ceil((area.right() - origin.x()) * dpr)),
               int(std::ceil((area.bottom() - origin.y()) * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(-origin);
        p.fillPath(spread, spec.color);
    }
    img = gaussianBlur(img, spec.blur / 2 * dpr);
    img.setDevicePixelRatio(dpr);
    return {img, origin + spec.offset};
}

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
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), spec.color);
    }
    img = gaussianBlur(img, spec.blur / 2 * dpr);
    img.setDevicePixelRatio(dpr);
    return {img, at - QPointF(margin / dpr, margin / dpr) + spec.offset};
}

void drawShadow(QPainter& p, const ShadowImage& shadow) {
    if (!shadow.isNull()) p.drawImage(shadow.topLeft, shadow.image);
}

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
                out[i] = std::clamp(int(std::lround(v)), 0, a);
            }
            line[x] = qRgba(out[0], out[1], out[2], a);
        }
    }
}

}  // namespace hollmar::style
