/*
 * Draws small vector pictures by name and the tiles built from them, together with the colour
 * parsing they need. drawMotif looks the name up in a table, moves the painter to the motif's
 * centre and calls a drawing function that works through Pen in units of the motif's size.
 * drawTile layers gradient, optional frame, faint copies and one large motif. Painter changes made
 * by a motif are undone by the save and restore in drawMotif, so the drawing functions may leave
 * pen, brush and rotation as they are.
 */
#include "hollmar/meta_ui/motifs.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace hollmar::metaui {
namespace {

constexpr double PI = 3.14159265358979323846;
const QColor GOLD_FRAME{0xff, 0xe4, 0x8a};

// Every motif draws with the origin at its centre and lengths in units of s.
struct Pen {
    QPainter& g;
    double s;
    QPointF at(double x, double y) const { return {x * s, y * s}; }
    QRectF ellipse(double cx, double cy, double rx, double ry) const {
        return {(cx - rx) * s, (cy - ry) * s, 2 * rx * s, 2 * ry * s};
    }
    QRectF rect(double x, double y, double w, double h) const {
        return {x * s, y * s, w * s, h * s};
    }
    void stroke(const QColor& c, double width) const {
        QPen pen(c, width);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
    }
    void fill(const QColor& c) const {
        g.setPen(Qt::NoPen);
        g.setBrush(c);
    }
    void line(double x1, double y1, double x2, double y2) const {
        g.drawLine(at(x1, y1), at(x2, y2));
    }
    // A ray at angle a from distance r0 to r1.
    void ray(double a, double r0, double r1) const {
        line(std::cos(a) * r0, std::sin(a) * r0, std::cos(a) * r1, std::sin(a) * r1);
    }
    void star(double cx, double cy, double r, int n = 5, double inner = 0.45) const {
        g.drawPath(starPath(cx * s, cy * s, r * s, n, inner));
    }
};

using MotifFn = std::function<void(const Pen&, const QColor&, const QColor&)>;

void snowflake(const Pen& d, const QColor& a, const QColor&) {
    // Widths follow the size but stay at 1 px or more, so small motifs keep visible lines: at s =
    // 5 the product is 0.7 and 1 is used.
    d.stroke(a, std::max(1.0, 0.14 * d.s));
    for (int i = 0; i < 6; ++i) {
        d.g.rotate(60);  // turns add up
        d.line(0, 0, 0, -1);
        d.line(0, -0.55, -0.28, -0.8);
        d.line(0, -0.55, 0.28, -0.8);
    }
}

void firework(const Pen& d, const QColor& a, const QColor& b) {
    d.stroke(a, std::max(1.0, 0.1 * d.s));
    for (int k = 0; k < 12; ++k) d.ray(k * PI / 6, 0.3, 0.85);
    d.fill(b);
    for (int k = 0; k < 12; ++k) {
        // 0.26 radians is about 15 degrees, half the 30 degrees between rays, so the dots sit in
        // the gaps.
        const double t = k * PI / 6 + 0.26;
        d.g.drawEllipse(d.ellipse(std::cos(t), std::sin(t), 0.09, 0.09));
    }
}

void crescent(const Pen& d, const QColor& a, const QColor& b) {
    QPainterPath moon;
    // Odd-even filling leaves the area shared by the two discs empty, which cuts the bite out of
    // the moon.
    moon.setFillRule(Qt::OddEvenFill);
    moon.addEllipse(d.ellipse(0, 0, 0.8, 0.8));
    moon.addEllipse(d.ellipse(0.35, -0.18, 0.66, 0.66));
    d.fill(a);
    d.g.drawPath(moon);
    d.fill(b);
    d.star(0.55, -0.45, 0.26);
}

void lantern(const Pen& d, const QColor& a, const QColor& b) {
    const double opacity = d.g.opacity();
    // The glow takes 35 % of the opacity already set, and the old value is put back afterwards
    // rather than 1. Inside drawTile's copies at 0.18 the glow is thus drawn at 0.063 and the body
    // at 0.18.
    d.g.setOpacity(opacity * 0.35);
    d.fill(b);
    d.g.drawEllipse(d.ellipse(0, 0.1, 0.95, 0.95));
    d.g.setOpacity(opacity);
    d.stroke(a, std::max(1.0, 0.08 * d.s));
    d.line(0, -1, 0, -0.75);
    d.fill(a);
    const QPointF cap[] = {d.at(-0.3, -0.75), d.at(0.3, -0.75), d.at(0.42, -0.55),
                           d.at(-0.42, -0.55)};
    d.g.drawPolygon(cap, 4);
    d.g.drawEllipse(d.ellipse(0, 0.05, 0.42, 0.58));
    d.fill(b);
    d.g.drawEllipse(d.ellipse(0, 0.05, 0.2, 0.36));
    d.fill(a);
    d.g.drawRect(d.rect(-0.3, 0.6, 0.6, 0.12));
}

void blossom(const Pen& d, const QColor& a, const QColor& b) {
    d.fill(a);
    for (int i = 0; i < 5; ++i) {
        // Five turns of 72 degrees add up to a full circle, so each petal is the same ellipse
        // above the centre.
        d.g.rotate(72);
        d.g.drawEllipse(d.ellipse(0, -0.5, 0.32, 0.48));
    }
    d.fill(b);
    d.g.drawEllipse(d.ellipse(0, 0, 0.22, 0.22));
}

void sun(const Pen& d, const QColor& a, const QColor& b) {
    d.stroke(b, std::max(1.0, 0.12 * d.s));
    for (int k = 0; k < 10; ++k) d.ray(k * PI / 5, 0.62, 0.95);
    d.fill(a);
    d.g.drawEllipse(d.ellipse(0, 0, 0.48, 0.48));
}

void leaf(const Pen& d, const QColor& a, const QColor& b) {
    // Two mirrored curves run from the tip at -1 to the base at 0.8 and back. The middle vein goes
    // on to 1, so its last part shows as a stem.
    QPainterPath blade(d.at(0, -1));
    blade.cubicTo(d.at(0.9, -0.5), d.at(0.7, 0.5), d.at(0, 0.8));
    blade.cubicTo(d.at(-0.7, 0.5), d.at(-0.9, -0.5), d.at(0, -1));
    d.fill(a);
    d.g.drawPath(blade);
    d.stroke(b, std::max(1.0, 0.08 * d.s));
    d.line(0, -0.8, 0, 1);
    d.line(0, -0.1, 0.35, -0.4);
    d.line(0, 0.25, -0.35, -0.05);
}

void pumpkin(const Pen& d, const QColor& a, const QColor& b) {
    d.fill(a);
    for (double cx : {-0.42, 0.42, 0.0}) d.g.drawEllipse(d.ellipse(cx, 0.1, 0.48, 0.68));
    d.stroke(QColor(0, 0, 0, 64), std::max(1.0, 0.06 * d.s));
    for (double cx : {-0.22, 0.22}) d.g.drawEllipse(d.ellipse(cx, 0.1, 0.2, 0.62));
    d.fill(QColor(0x3a, 0x6b, 0x2a));
    d.g.drawRect(d.rect(-0.08, -0.78, 0.16, 0.24));
    d.fill(b);
    // With three tips and an inner ratio of 0.5 the inner points fall on the middle of a
    // triangle's sides, so this star is a plain triangle with its tip up.
    d.star(-0.3, 0, 0.14, 3, 0.5);
    d.star(0.3, 0, 0.14, 3, 0.5);
    // The lower lip runs left to right and the upper lip back. Halfway the curves are at 0.47 and
    // 0.39, so the mouth is 0.08 units thick there and closes to a point at both corners.
    QPainterPath mouth(d.at(-0.4, 0.32));
    mouth.quadTo(d.at(0, 0.62), d.at(0.4, 0.32));
    mouth.quadTo(d.at(0, 0.46), d.at(-0.4, 0.32));
    d.g.drawPath(mouth);
}

void star(const Pen& d, const QColor& a, const QColor& b) {
    d.fill(a);
    d.star(0, 0, 1);
    d.fill(b);
    d.star(0, 0, 0.4);
}

void heart(const Pen& d, const QColor& a, const QColor&) {
    QPainterPath path(d.at(0, 0.85));
    path.cubicTo(d.at(-1.2, 0), d.at(-0.6, -0.95), d.at(0, -0.35));
    path.cubicTo(d.at(0.6, -0.95), d.at(1.2, 0), d.at(0, 0.85));
    d.fill(a);
    d.g.drawPath(path);
}

void gift(const Pen& d, const QColor& a, const QColor& b) {
    d.fill(a);
    d.g.drawRect(d.rect(-0.75, -0.35, 1.5, 1.1));
    d.fill(b);
    d.g.drawRect(d.rect(-0.12, -0.35, 0.24, 1.1));
    d.g.drawRect(d.rect(-0.75, -0.05, 1.5, 0.22));
    QPainterPath bow;
    bow.setFillRule(Qt::WindingFill);
    for (double side : {-1.0, 1.0}) {
        QPainterPath loop;
        loop.addEllipse(d.ellipse(0, 0, 0.25, 0.15));
        // QTransform applies the call made last to the points first: each loop is tilted about its
        // own centre and then moved to its side. Swapping the two calls would swing the loops
        // around the motif's centre instead.
        QTransform t;
        t.translate(side * 0.25 * d.s, -0.5 * d.s);
        t.rotateRadians(side * 0.5);
        bow.addPath(t.map(loop));
    }
    d.g.drawPath(bow);
}

void bat(const Pen& d, const QColor& a, const QColor&) {
    // Each row is one quadratic curve: control point x, y, then end point x, y. A curve starts
    // where the row before it ended, so the order matters, and the last row returns to the start
    // at (0, -0.2).
    static const double curve[][4] = {{-0.4, -0.6, -1, -0.3}, {-0.75, -0.1, -0.8, 0.2},
                                      {-0.5, 0, -0.3, 0.25},  {0, 0.1, 0.3, 0.25},
                                      {0.5, 0, 0.8, 0.2},     {0.75, -0.1, 1, -0.3},
                                      {0.4, -0.6, 0, -0.2}};
    QPainterPath path(d.at(0, -0.2));
    for (const auto& c : curve) path.quadTo(d.at(c[0], c[1]), d.at(c[2], c[3]));
    path.closeSubpath();
    d.fill(a);
    d.g.drawPath(path);
}

void confetti(const Pen& d, const QColor& a, const QColor&) {
    d.fill(a);
    d.g.drawRect(d.rect(-0.5, -0.25, 1, 0.5));
}

// Built on the first call and kept from then on. A new motif needs an entry here and one in
// motifNames, since neither list is derived from the other.
const std::map<QString, MotifFn>& motifTable() {
    static const std::map<QString, MotifFn> table = {
        {"snowflake", snowflake}, {"firework", firework}, {"crescent", crescent},
        {"lantern", lantern},     {"blossom", blossom},   {"sun", sun},
        {"leaf", leaf},           {"pumpkin", pumpkin},   {"star", star},
        {"heart", heart},         {"gift", gift},         {"bat", bat},
        {"confetti", confetti}};
    return table;
}

}  // namespace

MotifPalette MotifPalette::winter() {
    return {QColor(0x5b, 0x8f, 0xd6), QColor(0x1c, 0x2f, 0x5c), QColor(0xe8, 0xf4, 0xff),
            QColor(0x9f, 0xd8, 0xff), QColor(0xff, 0xff, 0xff)};
}

MotifPalette MotifPalette::fromHex(const std::string& base, const std::string& deep,
                                   const std::string& light, const std::string& accent,
                                   const std::string& glow) {
    // Each colour falls back on its own, so one malformed text replaces one winter colour and
    // leaves the other four as given.
    const MotifPalette w = winter();
    return {hexColour(base, w.base), hexColour(deep, w.deep), hexColour(light, w.light),
            hexColour(accent, w.accent), hexColour(glow, w.glow)};
}

// Accepts exactly '#' and six hex digits. QColor by itself would also take names and shorter
// forms, so "red" and "#fff" are turned down here and give the fallback.
QColor hexColour(const std::string& text, const QColor& fallback) {
    if (text.size() != 7 || text[0] != '#') return fallback;
    if (!std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return fallback;
    return QColor(QString::fromStdString(text));
}

const QStringList& motifNames() {
    static const QStringList names = {"snowflake", "firework", "crescent", "lantern", "blossom",
                                      "sun",       "leaf",     "pumpkin",  "star",    "heart",
                                      "gift",      "bat",      "confetti"};
    return names;
}

// Walks 2n corners, alternating between r and r * inner, from the top clockwise on screen. With n
// = 5 the corners are 36 degrees apart; n of 0 or less gives an empty path.
QPainterPath starPath(double x, double y, double r, int n, double inner) {
    QPainterPath path;
    for (int j = 0; j < 2 * n; ++j) {
        const double a = -PI / 2 + j * PI / n;
        const double d = j % 2 == 0 ? r : r * inner;
        const QPointF p(x + std::cos(a) * d, y + std::sin(a) * d);
        if (j == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

void drawMotif(QPainter& g, const QString& name, double x, double y, double s, const QColor& first,
               const QColor& second) {
    const auto& table = motifTable();
    const auto it = table.find(name);
    // An unknown name draws nothing, and the painter has not been touched yet.
    if (it == table.end()) return;
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.translate(x, y);
    // An invalid second colour means a motif in one colour.
    it->second(Pen{g, s}, first, second.isValid() ? second : first);
    g.restore();
}

void drawTile(QPainter& g, double w, double h, const MotifPalette& p, const QString& motif,
              const QString& style) {
    const double m = std::min(w, h);
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    // The picture is its own surface: the faint copies at its edges are cut off there.
    g.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
    QLinearGradient grad(0, 0, w, h);
    grad.setColorAt(0, p.base);
    grad.setColorAt(1, p.deep);
    g.setPen(Qt::NoPen);
    g.setBrush(grad);
    g.drawRoundedRect(QRectF(0, 0, w, h), 0.16 * m, 0.16 * m);
    // Other style names get no frame. The frame is 5 % of the width but 2 px or more, so a tile
    // 200 px wide has one of 10 px.
    if (style == "deluxe" || style == "supporter") {
        QPen pen(GOLD_FRAME, std::max(2.0, 0.05 * w));
        pen.setJoinStyle(Qt::RoundJoin);
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
        g.drawRoundedRect(QRectF(2, 2, w - 4, h - 4), 0.14 * m, 0.14 * m);
    }
    const double opacity = g.opacity();
    g.setOpacity(opacity * 0.18);
    for (int k = 0; k < 6; ++k)
        drawMotif(g, motif, (37 * k % 100) / 100.0 * w, (61 * k % 100) / 100.0 * h, 0.12 * w,
                  p.light, p.light);
    g.setOpacity(opacity);
    // Drawn after the copies and at the restored opacity, so the large motif covers them.
    drawMotif(g, motif, w / 2, h / 2, 0.3 * m, p.light, p.accent);
    g.restore();
}

}  // namespace hollmar::metaui
