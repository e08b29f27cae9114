#pragma once
#include <QFont>
#include <QImage>
#include <QRectF>
#include <map>
#include <string>
#include <utility>

#include "hollmar/art/piece_images.h"
#include "hollmar/game/board_view.h"
#include "hollmar/style/effects.h"

class QPainter;
class QPainterPath;

namespace hollmar {

// Paints a BoardView with Qt: the cached static layer (background, frame, squares,
// coordinates), then highlights, pieces, animations, markers, hint arrow and drag.
// Keeps the piece images, their rasters and the layer; the view's fields stay plain data.
class BoardPainter {
  public:
    explicit BoardPainter(BoardView& view);
    // Holds a reference to the view it paints.
    BoardPainter(const BoardPainter&) = delete;
    BoardPainter& operator=(const BoardPainter&) = delete;

    BoardView& view() { return view_; }

    // New piece images; every raster is made afresh from them.
    void setImgs(PieceImages imgs);
    // Face of the coordinate labels, the text face at weight 600; its size is set here.
    // Until one is given any sans-serif face stands in.
    void setCoordFont(const QFont& font);

    // The raster of a piece at a logical size, contact shadow included, cached by piece
    // and size in device pixels. While the piece's image is missing the raster is blank
    // and not kept, so the next call tries again.
    QImage sprite(int piece, double size);
    // The static board picture for the view's current geometry, theme, flip and
    // coordinates switch, repainted only when one of them changed.
    const QImage& boardLayer();
    // Paints one frame; `ctx` is already scaled by the view's dpr. Runs the view's
    // animations forward by `dt` seconds.
    void render(QPainter& ctx, double dt);

  private:
    void paintLayer();
    QRectF frameBox() const;
    QPainterPath framePath() const;
    void paintBackground(QPainter& p);
    void paintFrame(QPainter& p, const style::ShadowImage& shadow);
    void paintFrameGrain(GrainRandom& random);
    void paintFrameEdges(QPainter& p);
    void paintSquares(QPainter& p);
    void paintSquareGrain(GrainRandom& random);
    void paintSheen(QPainter& p);
    void paintCoords(QPainter& p);
    // Runs the flash, slide and hint clocks forward; painting only reads them.
    void advance(double dt);
    // Whether a box (view coordinates) touches the band of rows being painted, in the
    // layer or in a frame.
    bool inBand(const QRectF& box) const;
    void paintHighlights(QPainter& ctx);
    void paintPieces(QPainter& ctx);
    void paintMarkers(QPainter& ctx);
    void paintHint(QPainter& ctx);
    void drawSprite(QPainter& ctx, int piece, double x, double y, double size);

    BoardView& view_;
    PieceImages imgs_;
    std::map<std::pair<int, int>, QImage> sprites_;
    QImage layer_;
    std::string layerKey_;
    QFont coordFont_;
    QRectF band_;
};

}  // namespace hollmar
