#pragma once
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <cmath>
#include <cstring>

#include "hollmar/style/fonts.h"

class QPainter;
class QRegion;

namespace hollmar::style {

// The kit's one place for blur, drop shadows and colour filters. Everything works on
// images (ARGB32 premultiplied); the widgets cache what they make.

enum class BlurEdge {
    Transparent,  // outside the image counts as transparent (shadows)
    Clamp,        // outside repeats the edge pixels (a blurred backdrop keeps its edges)
};

// Gaussian blur of standard deviation sigma device pixels. The image keeps its size.
// A blur of b logical pixels in the style tables is sigma = b / 2 * devicePixelRatio.
QImage gaussianBlur(const QImage& src, double sigma, BlurEdge edge = BlurEdge::Transparent);

// A shadow: offset, blur in logical pixels, spread (grows or shrinks the shape) and colour.
struct ShadowSpec {
    QPointF offset;
    double blur = 0;
    double spread = 0;
    QColor color;
};

// A rendered shadow, ready to be drawn at topLeft (logical pixels).
struct ShadowImage {
    QImage image;  // carries the device pixel ratio it was made for
    QPointF topLeft;
    bool isNull() const { return image.isNull(); }
};

// The shadow of a filled path (in logical pixels), rendered at the given device pixel ratio.
ShadowImage makeShadow(const QPainterPath& shape, const ShadowSpec& spec, double dpr);
// The shadow of an image's opaque parts; the image is drawn at `at` with its own ratio.
ShadowImage makeShadow(const QImage& shape, QPointF at, const ShadowSpec& spec);
void drawShadow(QPainter& p, const ShadowImage& shadow);

// Multiplies colour by brightness (1.1 = 10 % brighter) and sets saturation relative to the
// original (0.55 = desaturated), as the usual colour-matrix filters do. In place.
void filterColors(QImage& img, double brightness, double saturation);

// The device pixels that `size` logical pixels cover at ratio dpr, at least one each way.
QSize devicePixels(QSizeF size, double dpr);

// A transparent image of `size` logical pixels at ratio dpr, to paint a widget's picture into.
QImage canvasFor(QSizeF size, double dpr,
                 QImage::Format format = QImage::Format_ARGB32_Premultiplied);

// Whether brightness and saturation change colours at all.
inline bool changesColours(double brightness, double saturation) {
    return std::abs(brightness - 1) >= 1e-3 || std::abs(saturation - 1) >= 1e-3;
}

// Paints `paint` into an image of size logical pixels at ratio dpr, filters it and draws it
// at topLeft with the given opacity. Skips the detour when no filter is needed.
template <class PaintFn>
void paintFiltered(QPainter& p, QSizeF size, double dpr, double brightness, double saturation,
                   double opacity, PaintFn paint);

// Draws an image that covers the widget from its top-left corner, made at `dpr` device
// pixels per logical pixel, into the region being painted. A region of many small
// rectangles (what moving particles repaint) is copied a rectangle at a time: drawn whole
// under such a region, the raster engine blends the image span by span and hands the spans
// to helper threads, at many times the cost.
void drawCovering(QPainter& p, const QRegion& region, const QImage& image, double dpr);

// The same for an image anywhere: drawn with its top-left corner at `at` (logical pixels, at
// the image's own ratio), only under `region`, a rectangle at a time when the region has
// many. An empty region draws it whole.
void drawInRegion(QPainter& p, const QRegion& region, QPointF at, const QImage& image);

// What the painter is painting now (a paint event's region), in its logical coordinates;
// empty when it is not known (then everything may be painted).
QRegion paintedRegion(const QPainter& p);

// A kept picture's key, built cheaply: a widget under moving particles builds its key on
// every repaint. Texts go in whole, each closed by a code unit no text uses; numbers and
// colours go in as their bits rather than as decimal text.
class PictureKey {
  public:
    PictureKey& operator<<(const QString& text) {
        key_ += text;
        key_ += QChar(0xFFFF);
        return *this;
    }
    PictureKey& operator<<(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return add(bits);
    }
    PictureKey& operator<<(qint64 v) { return add(quint64(v)); }
    PictureKey& operator<<(const QColor& c) {
        return c.isValid() ? add(c.rgba64()) : *this << QStringLiteral("-");
    }
    // The kit's two faces: with a size, they make every font it gives.
    PictureKey& operator<<(const Fonts& fonts) {
        return *this << fonts.regular().family << qint64(fonts.regular().weight)
                     << fonts.bold().family << qint64(fonts.bold().weight);
    }
    const QString& text() const { return key_; }

  private:
    PictureKey& add(quint64 bits) {
        for (int i = 0; i < 4; ++i) key_ += QChar(char16_t(bits >> (16 * i)));
        return *this;
    }
    QString key_;
};

// A widget's picture kept while what it shows stays the same. A widget that repaints only
// because something above it moves (the particles over the game) draws the kept picture
// instead of painting itself afresh. The key names everything the picture shows besides
// its size and pixel ratio.
class KeptPicture {
  public:
    // Draws the picture for `key` at (0, 0) at the given opacity, painting it with
    // paint(QPainter&) first (and filtering its colours as filterColors does) when the key,
    // the size, the ratio or the filter changed. Only what the painter is painting is
    // copied (see drawInRegion).
    template <class PaintFn>
    void draw(QPainter& p, QSize size, double dpr, const QString& key, double opacity,
              PaintFn paint, double brightness = 1, double saturation = 1);

  private:
    QImage image_;
    QString key_;
};

}  // namespace hollmar::style

#include "hollmar/style/effects_impl.h"
