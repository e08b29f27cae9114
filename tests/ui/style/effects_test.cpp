#include "hollmar/style/effects.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace hollmar::style {
namespace {

struct Moments {
    double mass = 0, cx = 0, cy = 0, varX = 0, varY = 0;
};

Moments alphaMoments(const QImage& img) {
    Moments m;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double a = qAlpha(img.pixel(x, y));
            m.mass += a;
            m.cx += a * x;
            m.cy += a * y;
        }
    m.cx /= m.mass;
    m.cy /= m.mass;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double a = qAlpha(img.pixel(x, y));
            m.varX += a * (x - m.cx) * (x - m.cx);
            m.varY += a * (y - m.cy) * (y - m.cy);
        }
    m.varX /= m.mass;
    m.varY /= m.mass;
    return m;
}

QImage dot(int size, QColor c) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setPixelColor(size / 2, size / 2, c);
    return img;
}

// A single opaque pixel spreads into a Gaussian: the amount of paint is kept, it stays
// centred, and its spread (variance) is sigma squared, for both the direct path and the
// wide-blur path that works on a smaller copy.
TEST(Blur, SpreadsAPointIntoAGaussianOfTheGivenDeviation) {
    struct Case {
        double sigma;
        int size, block;
        double massTolerance, varianceTolerance;
    };
    // Wide blurs go through a smaller copy and come back a little less exact.
    for (const Case c : {Case{1.0, 21, 5, 0.03, 0.05}, Case{2.0, 31, 5, 0.03, 0.05},
                         Case{12.0, 161, 25, 0.05, 0.1}}) {
        SCOPED_TRACE(c.sigma);
        // A small square rather than one pixel, so rounding to 8 bits does not eat the
        // faint tails; its own variance is added to the blur's.
        QImage src(c.size, c.size, QImage::Format_ARGB32_Premultiplied);
        src.fill(Qt::transparent);
        QPainter(&src).fillRect(
            QRect(c.size / 2 - c.block / 2, c.size / 2 - c.block / 2, c.block, c.block), Qt::black);
        const Moments before = alphaMoments(src);
        const QImage out = gaussianBlur(src, c.sigma);
        ASSERT_EQ(out.size(), src.size());
        const Moments after = alphaMoments(out);
        EXPECT_NEAR(after.mass / before.mass, 1.0, c.massTolerance);
        EXPECT_NEAR(after.cx, c.size / 2, 0.1);
        EXPECT_NEAR(after.cy, c.size / 2, 0.1);
        const double expected = before.varX + c.sigma * c.sigma;
        EXPECT_NEAR(after.varX / expected, 1.0, c.varianceTolerance);
        EXPECT_NEAR(after.varY / expected, 1.0, c.varianceTolerance);
    }
}

TEST(Blur, KeepsColourAndPremultipliedInvariant) {
    const QImage out = gaussianBlur(dot(15, QColor(200, 100, 50)), 1.5);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            ASSERT_LE(qRed(p), qAlpha(p));
            ASSERT_LE(qGreen(p), qAlpha(p));
        }
    // The brightest pixel keeps the hue of the source.
    const QColor c = out.pixelColor(7, 7);
    EXPECT_NEAR(c.redF() / c.greenF(), 2.0, 0.1);
}

TEST(Blur, EdgeModes) {
    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(40, 80, 120));
    const QImage clamped = gaussianBlur(flat, 2, BlurEdge::Clamp);
    const QImage faded = gaussianBlur(flat, 2, BlurEdge::Transparent);
    for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)})
        EXPECT_EQ(clamped.pixelColor(p), QColor(40, 80, 120)) << p.x() << "," << p.y();
    EXPECT_EQ(faded.pixelColor(20, 15).alpha(), 255);  // far enough from the edges
    EXPECT_LT(faded.pixelColor(0, 0).alpha(), 200);    // the corner fades into the outside
}

TEST(Shadow, UnblurredShadowIsTheShapeMovedByTheOffset) {
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        QPainterPath square;
        square.addRect(10, 10, 20, 20);
        const ShadowImage s =
            makeShadow(square, {QPointF(0, 4), 0, 0, QColor(0x3a, 0x24, 0x10)}, dpr);
        ASSERT_FALSE(s.isNull());
        QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        {
            QPainter p(&canvas);
            drawShadow(p, s);
        }
        EXPECT_EQ(canvas.pixelColor(20, 14), QColor(0x3a, 0x24, 0x10));  // inside, moved down
        EXPECT_EQ(canvas.pixelColor(20, 33), QColor(0x3a, 0x24, 0x10));
        EXPECT_EQ(canvas.pixelColor(20, 12).alpha(), 0);  // above the moved shape
        EXPECT_EQ(canvas.pixelColor(20, 35).alpha(), 0);
    }
}

TEST(Shadow, NegativeSpreadShrinksTheShape) {
    QPainterPath box;
    box.addRoundedRect(0, 0, 100, 40, 14, 14);
    const ShadowImage tight = makeShadow(box, {QPointF(0, 0), 0, -10, Qt::black}, 1);
    const QRectF r(tight.topLeft, tight.image.size());
    QImage canvas(140, 80, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.translate(20, 20);
        drawShadow(p, tight);
    }
    EXPECT_EQ(canvas.pixelColor(20 + 50, 20 + 20).alpha(), 255);
    EXPECT_EQ(canvas.pixelColor(20 + 5, 20 + 20).alpha(), 0);  // within 10 px of the edge
    EXPECT_EQ(canvas.pixelColor(20 + 50, 20 + 35).alpha(), 0);
    EXPECT_GT(r.width(), 0);
}

TEST(ColourFilter, BrightnessAndSaturation) {
    struct Case {
        QColor in;
        double brightness, saturation;
        QColor out;
    };
    const Case cases[] = {
        {QColor(100, 50, 20), 1.1, 1, QColor(110, 55, 22)},
        {QColor(250, 240, 10), 1.1, 1, QColor(255, 255, 11)},  // clamped
        {QColor(255, 0, 0), 1, 0, QColor(54, 54, 54)},         // luminance grey
        {QColor(80, 80, 80), 1, 0.55, QColor(80, 80, 80)},     // grey stays grey
    };
    for (const Case& c : cases) {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.fill(c.in);
        filterColors(img, c.brightness, c.saturation);
        const QColor got = img.pixelColor(0, 0);
        EXPECT_NEAR(got.red(), c.out.red(), 1) << c.in.name().toStdString();
        EXPECT_NEAR(got.green(), c.out.green(), 1) << c.in.name().toStdString();
        EXPECT_NEAR(got.blue(), c.out.blue(), 1) << c.in.name().toStdString();
    }
    // Half-saturated orange moves toward grey but keeps its order of channels.
    QImage orange(1, 1, QImage::Format_ARGB32_Premultiplied);
    orange.fill(QColor(0xd2, 0x64, 0x3a));
    filterColors(orange, 1, 0.55);
    const QColor o = orange.pixelColor(0, 0);
    EXPECT_LT(o.red(), 0xd2);
    EXPECT_GT(o.blue(), 0x3a);
    EXPECT_GT(o.red(), o.green());
    EXPECT_GT(o.green(), o.blue());
}

}  // namespace
}  // namespace hollmar::style
