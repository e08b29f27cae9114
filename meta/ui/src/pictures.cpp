/*
 * Draws the pictures of items and seasons. An item is offered to the game's preview callback
 * first, which paints through a small adapter over QPainter; if there is no callback or it returns
 * false, the item gets a motif tile, as seasons do.
 */
#include "hollmar/meta_ui/pictures.h"

#include <QPainter>

namespace hollmar::metaui {

namespace {

// The game's preview draws on this: a QPainter in the picture's own pixels. A colour that
// is not "#rrggbb" draws nothing.
class PainterCanvas final : public PreviewCanvas {
  public:
    explicit PainterCanvas(QPainter& p) : p_(p) {}
    void fillRect(double x, double y, double w, double h, const std::string& colour) override {
        p_.fillRect(QRectF(x, y, w, h), hexColour(colour, Qt::transparent));
    }
    void strokeRect(double x, double y, double w, double h, const std::string& colour,
                    double lineWidth) override {
        // Pen and brush are restored, so an outline does not change what the painter draws next;
        // fillRect needs no such step because it uses neither.
        p_.save();
        QPen pen(hexColour(colour, Qt::transparent), lineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(QRectF(x, y, w, h));
        p_.restore();
    }

  private:
    QPainter& p_;
};

}  // namespace

MotifPalette motifPalette(const meta::SeasonPalette& p) {
    return MotifPalette::fromHex(p.base, p.deep, p.light, p.accent, p.glow);
}

void drawItemPicture(QPainter& p, double w, double h, const meta::CosmeticItem& item,
                     const PreviewFn& preview) {
    if (preview) {
        // The adapter lives on the stack for this one call, so a preview must not keep a reference
        // to it.
        PainterCanvas canvas(p);
        if (preview(item.slot, item.look(), canvas, w, h)) return;
    }
    drawTile(p, w, h, motifPalette(item.palette), QString::fromStdString(item.motif),
             QString::fromStdString(item.style));
}

void drawSeasonPicture(QPainter& p, double w, double h, const meta::Season& season) {
    // This style name is not one that drawTile frames in gold.
    drawTile(p, w, h, motifPalette(season.palette), QString::fromStdString(season.motif),
             QStringLiteral("season"));
}

}  // namespace hollmar::metaui
