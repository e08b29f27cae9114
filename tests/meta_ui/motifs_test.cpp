// Motifs and tiles, checked at a few telling pixels each: where a part must be, in which
// colour, and where a neighbouring part must leave a gap.
#include "hollmar/meta_ui/motifs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

using namespace hollmar::metaui;

namespace {

const QColor RED(255, 0, 0), BLUE(0, 0, 255);
constexpr double S = 40, C = 50;  // motif size and centre in a 100 x 100 picture

QImage canvas(int w = 100, int h = 100) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage motif(const QString& name, double opacity = 1) {
    QImage img = canvas();
    QPainter g(&img);
    g.setOpacity(opacity);
    drawMotif(g, name, C, C, S, RED, BLUE);
    return img;
}

// The pixel at motif coordinates (x, y), in units of the size.
QColor at(const QImage& img, double x, double y) {
    return img.pixelColor(int(std::floor(C + x * S)), int(std::floor(C + y * S)));
}

bool near(const QColor& a, const QColor& b, int tol = 8) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol && std::abs(a.alpha() - b.alpha()) <= tol;
}

enum class Want { First, Second, Empty, Colour };
struct Probe {
    double x, y;
    Want want;
    QColor colour = {};
};
struct MotifCase {
    const char* name;
    std::vector<Probe> probes;
};

}  // namespace

TEST(Motifs, EachMotifHasItsPartsInPlace) {
    const QColor stem(0x3a, 0x6b, 0x2a);
    const QColor ribbed(191, 0, 0);  // the body under black at 25 %
    const std::vector<MotifCase> cases = {
        {"snowflake",
         {{0, -0.9, Want::First},                                        // the arm straight up
          {-0.15, -0.68, Want::First},                                   // its left barb
          {std::sin(0.52) * 0.8, -std::cos(0.52) * 0.8, Want::Empty}}},  // between two arms
        {"firework",
         {{0.6, 0, Want::First},                           // a ray
          {std::cos(0.26), std::sin(0.26), Want::Second},  // a dot beside it
          {0, 0, Want::Empty}}},
        {"crescent",
         {{-0.6, 0, Want::First},
          {0.3, 0.1, Want::Empty},        // the even-odd hole
          {0.55, -0.42, Want::Second}}},  // the star
        {"lantern",
         {{0, -0.87, Want::First},                           // hanger
          {0.3, 0.05, Want::First},                          // body
          {0, 0.05, Want::Second},                           // flame
          {0, 0.66, Want::First},                            // foot
          {0, 0.88, Want::Colour, QColor(0, 0, 255, 89)}}},  // halo at 35 %
        {"blossom",
         {{0, -0.6, Want::First},
          {0, 0, Want::Second},
          {std::sin(0.63) * 0.85, -std::cos(0.63) * 0.85, Want::Empty}}},
        {"sun",
         {{0, 0, Want::First},
          {0.8, 0, Want::Second},
          {std::cos(0.314) * 0.8, std::sin(0.314) * 0.8, Want::Empty}}},
        {"leaf", {{0.3, -0.3, Want::First}, {0, 0.92, Want::Second}, {0.8, 0.5, Want::Empty}}},
        {"pumpkin",
         {{-0.7, 0.1, Want::First},
          {-0.42, 0.1, Want::Colour, ribbed},
          {0, -0.7, Want::Colour, stem},
          {-0.3, 0, Want::Second},    // an eye
          {0, 0.43, Want::Second}}},  // the mouth
        {"star", {{0, -0.9, Want::First}, {0, 0, Want::Second}, {0.6, -0.6, Want::Empty}}},
        {"heart", {{0, 0.3, Want::First}, {-0.5, -0.3, Want::First}, {0, -0.5, Want::Empty}}},
        {"gift",
         {{-0.5, 0.5, Want::First},
          {0, 0.5, Want::Second},
          {-0.5, 0.05, Want::Second},
          {-0.27, -0.5, Want::Second},
          {-0.65, -0.6, Want::Empty}}},
        {"bat", {{0, 0, Want::First}, {-0.6, -0.1, Want::First}, {0, -0.5, Want::Empty}}},
        {"confetti", {{0.4, 0.2, Want::First}, {0, 0.35, Want::Empty}}},
    };
    ASSERT_EQ(cases.size(), std::size_t(motifNames().size()));
    for (const MotifCase& mc : cases) {
        const QImage img = motif(mc.name);
        for (const Probe& p : mc.probes) {
            const QColor got = at(img, p.x, p.y);
            const QColor want = p.want == Want::First    ? RED
                                : p.want == Want::Second ? BLUE
                                : p.want == Want::Empty  ? QColor(0, 0, 0, 0)
                                                         : p.colour;
            EXPECT_TRUE(near(got, want)) << mc.name << " at (" << p.x << ", " << p.y << "): got "
                                         << got.name(QColor::HexArgb).toStdString() << ", want "
                                         << want.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST(Motifs, SecondColourDefaultsToTheFirst) {
    QImage img = canvas();
    QPainter g(&img);
    drawMotif(g, "star", C, C, S, RED);
    g.end();
    EXPECT_TRUE(near(at(img, 0, 0), RED));
}

TEST(Motifs, DrawAtThePaintersOpacityAndLeaveItsStateAsItWas) {
    // Opacity in force is 0.5: a solid part at half, the lantern's halo at 35 % of that.
    EXPECT_NEAR(at(motif("star", 0.5), 0, -0.9).alpha(), 128, 3);
    EXPECT_NEAR(at(motif("lantern", 0.5), 0, 0.88).alpha(), 45, 3);

    for (const QString& name : motifNames()) {
        QImage img = canvas();
        QPainter g(&img);
        g.translate(3, 4);
        g.setOpacity(0.7);
        g.setPen(QPen(Qt::green, 3, Qt::DashLine, Qt::FlatCap));
        g.setBrush(Qt::yellow);
        drawMotif(g, name, C, C, S, RED, BLUE);
        EXPECT_EQ(g.transform(), QTransform::fromTranslate(3, 4)) << name.toStdString();
        EXPECT_DOUBLE_EQ(g.opacity(), 0.7) << name.toStdString();
        EXPECT_EQ(g.pen(), QPen(Qt::green, 3, Qt::DashLine, Qt::FlatCap)) << name.toStdString();
        EXPECT_EQ(g.brush(), QBrush(Qt::yellow)) << name.toStdString();
    }
}

TEST(Motifs, UnknownNameDrawsNothing) {
    for (const char* name : {"", "Snowflake", "dragon"}) {
        const QImage img = motif(name);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixel(x, y), 0u) << name;
    }
}

TEST(Motifs, StarPolygonPointsUpAndAlternatesRadii) {
    const QPainterPath p = starPath(10, 20, 8, 3, 0.5);
    ASSERT_EQ(p.elementCount(), 7);  // six vertices and the closing line
    EXPECT_NEAR(p.elementAt(0).x, 10, 1e-9);
    EXPECT_NEAR(p.elementAt(0).y, 12, 1e-9);
    EXPECT_NEAR(std::hypot(p.elementAt(1).x - 10, p.elementAt(1).y - 20), 4, 1e-9);
    EXPECT_NEAR(std::hypot(p.elementAt(2).x - 10, p.elementAt(2).y - 20), 8, 1e-9);
}

namespace {

const MotifPalette PAL{QColor(0xc0, 0x30, 0x30), QColor(0x20, 0x08, 0x08), QColor(0xf0, 0xf0, 0xa0),
                       QColor(0x30, 0xa0, 0xf0), QColor(0xff, 0xff, 0xff)};

QImage tile(const QString& motifName, const QString& style, int w = 100, int h = 100) {
    QImage img = canvas(w, h);
    QPainter g(&img);
    drawTile(g, w, h, PAL, motifName, style);
    return img;
}

// How far the pixel has moved from `from` towards `to` (0 .. 1), over the RGB channels.
double towards(const QColor& px, const QColor& from, const QColor& to) {
    double num = 0, den = 0;
    for (auto ch : {&QColor::red, &QColor::green, &QColor::blue}) {
        num += ((px.*ch)() - (from.*ch)()) * double((to.*ch)() - (from.*ch)());
        den += double((to.*ch)() - (from.*ch)()) * ((to.*ch)() - (from.*ch)());
    }
    return num / den;
}

}  // namespace

TEST(Tiles, GradientCornersFrameAndMotifs) {
    const QImage season = tile("star", "season");
    EXPECT_EQ(season.pixelColor(0, 99).alpha(), 0);  // rounded corner
    EXPECT_TRUE(near(season.pixelColor(6, 6), PAL.base, 30));
    EXPECT_TRUE(near(season.pixelColor(93, 93), PAL.deep, 30));
    EXPECT_TRUE(near(season.pixelColor(50, 30), PAL.light));   // big star's upper point
    EXPECT_TRUE(near(season.pixelColor(50, 50), PAL.accent));  // its inner star
    EXPECT_FALSE(near(season.pixelColor(3, 50), QColor(0xff, 0xe4, 0x8a), 30));

    for (const char* style : {"deluxe", "supporter"}) {
        const QImage framed = tile("star", style);
        EXPECT_TRUE(near(framed.pixelColor(3, 50), QColor(0xff, 0xe4, 0x8a))) << style;
        EXPECT_TRUE(near(framed.pixelColor(50, 96), QColor(0xff, 0xe4, 0x8a))) << style;
    }
    // A faint copy at the fraction (0.11, 0.83), drawn in the light colour at 18 %: a point
    // of its outer star (the inner star lies over it at 18 % again).
    const QImage plain = tile("none-such", "season");
    const double faint = towards(season.pixelColor(11, 76), plain.pixelColor(11, 76), PAL.light);
    EXPECT_NEAR(faint, 0.18, 0.03);
}

TEST(Tiles, FaintLanternsAreAsFaintAsOtherMotifs) {
    // The halo sits at 35 % of the copies' 18 %, not at 35 % of full strength (which would
    // make the lantern's body over it reach 56 %). Parts over parts add up alike in every
    // motif: 33 % where the star's two stars overlap, 45 % where the gift's ribbons cross.
    const QImage plain = tile("none-such", "season");
    for (const char* name : {"lantern", "star", "gift"}) {
        const QImage img = tile(name, "season");
        double most = 0;
        for (int y = 72; y < 95; ++y)
            for (int x = 1; x < 23; ++x)
                most = std::max(most,
                                towards(img.pixelColor(x, y), plain.pixelColor(x, y), PAL.light));
        EXPECT_GT(most, 0.1) << name;
        EXPECT_LT(most, 0.46) << name;
    }
}

TEST(Tiles, WideTileUsesTheShortSideForTheBigMotif) {
    const QImage img = tile("confetti", "shop", 200, 100);
    // The big motif is 0.3 x 100 = 30 px: the confetti reaches 15 px each side of centre.
    const double y = 50;
    EXPECT_TRUE(near(img.pixelColor(100 + 13, int(y)), PAL.light));
    EXPECT_FALSE(near(img.pixelColor(100 + 17, int(y)), PAL.light));
}

TEST(Colours, HexTextOrFallback) {
    const QColor fb(1, 2, 3);
    EXPECT_EQ(hexColour("#A0b1C2", fb), QColor(0xa0, 0xb1, 0xc2));
    for (const char* bad : {"", "#fff", "a0b1c2", "#a0b1c", "#a0b1c2f", "#g0b1c2", "red"})
        EXPECT_EQ(hexColour(bad, fb), fb) << bad;
    const MotifPalette p = MotifPalette::fromHex("#112233", "oops", "#ffffff", "#000", "#abcdef");
    EXPECT_EQ(p.base, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(p.deep, MotifPalette::winter().deep);
    EXPECT_EQ(p.accent, MotifPalette::winter().accent);
}
