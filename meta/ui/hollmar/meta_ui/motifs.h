#pragma once
// The layer's own drawings: thirteen small vector motifs and the square tile pictures of
// seasons and items made from them.
#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <string>

class QPainter;

namespace hollmar::metaui {

// The five colours of a season or look, ready to draw with.
struct MotifPalette {
    QColor base, deep, light, accent, glow;

    // Winter's colours: what the layer's interface starts with.
    static MotifPalette winter();
    // From "#rrggbb" texts; a text that is not one takes Winter's colour of the same role.
    static MotifPalette fromHex(const std::string& base, const std::string& deep,
                                const std::string& light, const std::string& accent,
                                const std::string& glow);
};

// "#rrggbb" (either case) as a colour, else fallback.
QColor hexColour(const std::string& text, const QColor& fallback);

// The names drawMotif knows, in the order they are listed.
const QStringList& motifNames();

// A closed star path around (x, y): n points, outer radius r, inner radius r * inner; the
// first point is straight up.
QPainterPath starPath(double x, double y, double r, int n = 5, double inner = 0.45);

// Draws motif `name` centred on (x, y), spanning about s each way, in the first and second
// colour (an invalid second colour means the first). Unknown names draw nothing. Everything
// is drawn at the painter's opacity (the lantern's halo at 35 % of it), and the painter's
// state is as it was afterwards.
void drawMotif(QPainter& g, const QString& name, double x, double y, double s, const QColor& first,
               const QColor& second = QColor());

// The square picture of a season or item, filling (0, 0, w, h): a rounded gradient tile,
// a gold frame for "deluxe" and "supporter", six faint small motifs and one large one.
void drawTile(QPainter& g, double w, double h, const MotifPalette& p, const QString& motif,
              const QString& style);

}  // namespace hollmar::metaui
