/*
 * Draws a chess board in two stages. The costly static picture is painted into layer_ and kept
 * until its key changes; each frame copies it and draws highlights, pieces, markers, hint and
 * dragged piece on top. Both stages work band by band and store the current band in band_, in view
 * units, so the helpers that call inBand depend on it being set first. Pieces come from rasters
 * cached in sprites_. Grain is written into the layer's pixels between painter passes, from one
 * random sequence whose order shapes the picture.
 */
#include "hollmar/board/board_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <vector>

#include "hollmar/style/effects.h"
#include "stroke_raster.h"

namespace hollmar {

namespace {

// Opacity is a fraction from 0 to 1, while the colour channels run from 0 to 255.
QColor rgba(int r, int g, int b, double a) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

QColor hexColor(const std::string& hex) {
    return QColor(QString::fromStdString(hex));
}

}  // namespace

void BoardPainter::setImgs(PieceImages imgs) {
    imgs_ = std::move(imgs);
    // The cache key holds only piece and pixel size, so rasters of the old images would otherwise
    // still be found.
    sprites_.clear();
}

BoardPainter::BoardPainter(BoardView& view) : view_(view) {
    coordFont_.setFamily(QStringLiteral("sans-serif"));
    coordFont_.setStyleHint(QFont::SansSerif);
    coordFont_.setWeight(QFont::DemiBold);
}

void BoardPainter::setCoordFont(const QFont& font) {
    if (font == coordFont_) return;
    coordFont_ = font;
    // The font belongs to the painter, not to the view that supplies the key, so a change has to
    // be forced: an emptied key no longer matches and the next boardLayer() repaints.
    layerKey_.clear();
}

QImage BoardPainter::sprite(int piece, double size) {
    // Keyed in device pixels: size 50 at dpr 1.5 and size 75 at dpr 1 share one 75-pixel raster.
    const int pixels = roundHalfUp(size * view_.dpr);
    const auto key = std::make_pair(piece, pixels);
    if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;

    // Keeps the surface paintable even when the size rounds to 0; the key keeps the unclamped
    // number.
    const int a = std::max(8, pixels);
    QImage raster(a, a, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::transparent);

    const int type = pieceType(piece);
    // Also guards the index into PIECE_LETTERS below.
    if (type < PAWN || type > KING) return raster;
    const std::string name = std::string(pieceColor(piece) == BLACK ? "b" : "w") +
                             PIECE_LETTERS[static_cast<std::size_t>(type)];
    const auto image = imgs_.find(name);
    if (image == imgs_.end() || image->second.isNull()) return raster;

    QPainter p(&raster);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Contact shadow: a circle squeezed to an ellipse, fading out towards its rim.
    p.save();
    // The origin moves to the ellipse's centre before the squeeze, so only the height shrinks. For
    // a = 100 the shadow spans about 16 to 84 across and 76 to 98 down.
    p.translate(0.5 * a, 0.87 * a);
    p.scale(1, 0.32);
    QRadialGradient shadow(QPointF(0, 0), 0.34 * a);
    shadow.setColorAt(0, rgba(0, 0, 0, 0.45));
    shadow.setColorAt(1, rgba(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(0, 0), 0.34 * a, 0.34 * a);
    p.restore();
    // The piece itself, nudged right and up by 2 %.
    image->second.draw(p, QRectF(0.02 * a, -0.02 * a, 0.96 * a, 0.96 * a));
    // Painting has to end before the raster is copied into the cache, since a QImage that is still
    // being painted on cannot simply share its pixels.
    p.end();

    sprites_.emplace(key, raster);
    return raster;
}

// The reference is to the member itself, so a later call may change the picture behind it.
const QImage& BoardPainter::boardLayer() {
    const std::string key = view_.layerKey();
    if (key != layerKey_) {
        paintLayer();
        layerKey_ = key;
    }
    return layer_;
}

// Qt's raster engine hands every fill or image blend taller than about 96 device rows to
// its worker threads and waits for them; waking them costs more than the fill itself
// (a frame took three times as long as painting it on one core). Board pictures are
// therefore painted in horizontal bands no taller than this, each clipped to its own rows,
// so that every operation stays on the painting thread. Clipping leaves the pixels unchanged.
constexpr int BAND_ROWS = 88;

// Calls paint with adjoining, non-overlapping strips, so translucent drawing is not applied twice
// to a row. A height of 200 gives rows 0-87, 88-175 and 176-199.
template <typename Paint>
void forEachBand(int width, int height, Paint paint) {
    for (int top = 0; top < height; top += BAND_ROWS) {
        paint(QRect(0, top, width, std::min(BAND_ROWS, height - top)));
    }
}

// The layer is painted in four passes: Qt paints the fills, gradients, lines and text;
// the grain strokes in between are blended straight into the pixels (stroke_raster.h).
// The order of the steps and of the generator's values is the one the picture is defined by.
void BoardPainter::paintLayer() {
    const BoardView& v = view_;
    // At least one pixel each way, so a view without a size still gets a valid image.
    const QSize pixels(std::max(1, roundHalfUp(v.W * v.dpr)),
                       std::max(1, roundHalfUp(v.H * v.dpr)));
    // The same surface is reused while the window keeps its size; the layer is opaque,
    // which lets each frame copy it without blending.
    if (layer_.size() != pixels) layer_ = QImage(pixels, QImage::Format_RGB32);

    // Each pass has its own painter, which is finished when the pass returns; the grain steps can
    // then write to the pixels with no painter active on the layer.
    const auto pass = [&](const auto& steps) {
        QPainter p(&layer_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        forEachBand(pixels.width(), pixels.height(), [&](const QRect& rows) {
            // The clip is given in device pixels, so the scale left by the previous band must go
            // first and the new one come after.
            p.resetTransform();
            p.setClipRect(rows);
            p.scale(v.dpr, v.dpr);
            // The same rows in view units for inBand: at dpr 2, rows 88-175 become 44 to 88.
            band_ = QRectF(rows.x() / v.dpr, rows.y() / v.dpr, rows.width() / v.dpr,
                           rows.height() / v.dpr);
            steps(p);
        });
    };
    // The shadow is so soft that half a pixel per logical pixel loses nothing, whatever the
    // screen's density, and keeps the layer's repaint cheap.
    const style::ShadowImage shadow =
        style::makeShadow(framePath(), {QPointF(0, 14), 36, 0, rgba(0, 0, 0, 0.65)}, 0.5);
    // One generator serves both grain steps, so the number of values the frame takes decides which
    // ones the squares get.
    GrainRandom random;
    pass([&](QPainter& p) {
        paintBackground(p);
        paintFrame(p, shadow);
    });
    paintFrameGrain(random);
    pass([&](QPainter& p) {
        paintFrameEdges(p);
        paintSquares(p);
    });
    paintSquareGrain(random);
    pass([&](QPainter& p) {
        paintSheen(p);
        if (v.coords) paintCoords(p);
    });
}

QRectF BoardPainter::frameBox() const {
    const double f = view_.frameWidth();
    // The squares fill `size` from (bx, by) and the frame lies outside them: with bx 100, size 800
    // and f 40 the box runs from 60 to 940.
    return QRectF(view_.bx - f, view_.by - f, view_.size + 2 * f, view_.size + 2 * f);
}

// Shadow, wood fill and grain mask all use this path, which keeps their outlines matching.
QPainterPath BoardPainter::framePath() const {
    const double f = view_.frameWidth();
    QPainterPath frame;
    frame.addRoundedRect(frameBox(), 0.6 * f, 0.6 * f);
    return frame;
}

void BoardPainter::paintBackground(QPainter& p) {
    const BoardView& v = view_;
    const QRectF window(0, 0, v.W, v.H);
    QRadialGradient background(QPointF(v.W / 2, 0.4 * v.H), std::max(v.W, v.H) * 0.8);
    background.setColorAt(0, hexColor(v.theme.bg[0]));
    background.setColorAt(1, hexColor(v.theme.bg[1]));
    // Source replaces whatever the reused surface still holds instead of blending with it. The
    // mode is set back afterwards because the glow must blend.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(window, background);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // The warm glow is transparent beyond its radius, so only its circle needs filling.
    const QPointF middle(v.bx + v.size / 2.0, v.by + v.size / 2.0);
    const double radius = 1.1 * v.size;
    QRadialGradient glow(middle, radius);
    glow.setColorAt(0, rgba(255, 225, 170, 0.16));
    glow.setColorAt(1, rgba(255, 225, 170, 0));
    p.fillRect(QRectF(middle.x() - radius, middle.y() - radius, 2 * radius, 2 * radius)
                   .intersected(window),
               glow);
}

void BoardPainter::paintFrame(QPainter& p, const style::ShadowImage& shadow) {
    const QRectF box = frameBox();
    const QPainterPath frame = framePath();
    // Confines the smoothing hint to the shadow, whose image has a coarser scale than the layer.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    style::drawShadow(p, shadow);
    p.restore();
    // The gradient above is opaque, so this colour shows only along the antialiased rim.
    p.fillPath(frame, QColor("#2a1a0e"));

    QLinearGradient wood(box.topLeft(), box.bottomLeft());
    wood.setColorAt(0, QColor("#6b4122"));
    wood.setColorAt(0.5, QColor("#4a2a12"));
    wood.setColorAt(1, QColor("#2c180a"));
    p.fillPath(frame, wood);
}

void BoardPainter::paintFrameGrain(GrainRandom& random) {
    const BoardView& v = view_;
    const QRectF box = frameBox();
    const double side = box.width();
    const double dpr = v.dpr;

    // The grain is clipped to the rounded frame: its coverage, in device pixels.
    const QRect deviceBox(static_cast<int>(std::floor(box.left() * dpr)),
                          static_cast<int>(std::floor(box.top() * dpr)),
                          static_cast<int>(std::ceil(side * dpr)) + 2,
                          static_cast<int>(std::ceil(side * dpr)) + 2);
    // Covers deviceBox only. The two extra pixels there make up for rounding the left and top
    // edges down: at dpr 1, left 10.6 and side 100 give pixels 10 to 112, enough for a right edge
    // at 110.6.
    QImage mask(deviceBox.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        // Translating before scaling makes the offset count in device pixels, as deviceBox does.
        m.translate(-deviceBox.topLeft());
        m.scale(dpr, dpr);
        m.fillPath(framePath(), Qt::black);
    }

    // 70 wavy lines: a polyline through points 10 apart, light or dark.
    std::vector<double> heights;
    for (int k = 0; k < 70; ++k) {
        // Each line takes exactly four random values, 280 in all, whatever the board's size; this
        // keeps the squares' share of the sequence in place.
        const double y = box.top() + random.next() * side;
        const bool dark = random.next() < 0.5;
        const double opacity = 0.05 + random.next() * 0.08;
        const double width = 0.6 + random.next() * 1.4;
        heights.clear();
        for (double x = box.left(); x <= box.left() + side; x += 10) {
            // The wave swings 2 units either way and repeats about every 209 units; adding k
            // shifts its phase from line to line.
            heights.push_back(y + 2 * std::sin(0.03 * x + k));
        }
        // The stroke ends at the last stored point, which may lie short of the frame's right edge;
        // the interpolation has no data beyond it.
        const double last = box.left() + 10.0 * (heights.size() - 1);
        const auto polyline = [&](double x) {
            // Position counted in steps of 10: x = left + 34 gives 3.4, which is 40 % of the way
            // from height 3 to height 4. The index stops at the last but one point so that i + 1
            // stays valid at the right end. The result is the height and the slope there.
            const double at = std::clamp((x - box.left()) / 10, 0.0, heights.size() - 1.0);
            const std::size_t i = std::min(static_cast<std::size_t>(at), heights.size() - 2);
            const double slope = (heights[i + 1] - heights[i]) / 10;
            return std::pair(heights[i] + (at - i) * (heights[i + 1] - heights[i]), slope);
        };
        // The interpolation needs two points, and size() - 2 would wrap around with fewer. The
        // test comes after the random values are drawn, so a skipped line still uses up its share.
        if (heights.size() < 2) continue;
        blendStroke(layer_, dpr, box.left(), last, width,
                    dark ? rgba(0, 0, 0, opacity) : rgba(255, 215, 160, opacity), deviceBox,
                    polyline, &mask, deviceBox.topLeft());
    }
}

void BoardPainter::paintFrameEdges(QPainter& p) {
    const BoardView& v = view_;
    const double f = v.frameWidth();
    QPainterPath bevel;
    bevel.addRoundedRect(frameBox().adjusted(2.5, 2.5, -2.5, -2.5), 0.5 * f, 0.5 * f);
    // Edges are drawn after the grain so that it does not run across them.
    p.strokePath(bevel, QPen(rgba(255, 225, 170, 0.28), 1));

    p.setPen(QPen(QColor("#c9a052"), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(v.bx - 2, v.by - 2, v.size + 4, v.size + 4));
}

void BoardPainter::paintSquares(QPainter& p) {
    const BoardView& v = view_;
    // First index: 0 for dark squares, 1 for light ones. Second: the gradient's start, 7 %
    // lighter, and its end, 7 % darker.
    const QColor shades[2][2] = {
        {hexColor(shadeHex(v.theme.dark, 0.07)), hexColor(shadeHex(v.theme.dark, -0.07))},
        {hexColor(shadeHex(v.theme.light, 0.07)), hexColor(shadeHex(v.theme.light, -0.07))},
    };
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const bool light = (rank + file) % 2 == 1;  // a1 is dark
            // Squares are numbered 16 to a rank: e4 is 3 * 16 + 4 = 52. The view turns the number
            // into a place on screen.
            const Point corner = v.xy(rank * 16 + file);
            const QRectF cell(corner.x, corner.y, v.sq, v.sq);
            // A cell that straddles two bands is painted in both. Its gradient is tied to the
            // cell, not to the band, so the halves join.
            if (!inBand(cell)) continue;
            QLinearGradient fill(cell.topLeft(), cell.bottomRight());
            fill.setColorAt(0, shades[light][0]);
            fill.setColorAt(1, shades[light][1]);
            p.fillRect(cell, fill);
        }
    }
}

void BoardPainter::paintSquareGrain(GrainRandom& random) {
    const BoardView& v = view_;
    const double sq = v.sq;
    const double dpr = v.dpr;
    // Visited rank by rank from white's side whatever the flip, so every square keeps its
    // own grain when the board turns.
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const bool light = (rank + file) % 2 == 1;
            const Point corner = v.xy(rank * 16 + file);
            // QRect takes its bottom right corner as inclusive, hence the -1. Neighbours round the
            // same shared edge, so they neither overlap nor leave a gap: with a cell 50.5 pixels
            // wide, the first covers 0-50 and the next starts at 51.
            const QRect clip(QPoint(roundHalfUp(corner.x * dpr), roundHalfUp(corner.y * dpr)),
                             QPoint(roundHalfUp((corner.x + sq) * dpr) - 1,
                                    roundHalfUp((corner.y + sq) * dpr) - 1));
            const QColor grain = light ? rgba(0, 0, 0, 0.035) : rgba(0, 0, 0, 0.06);
            for (int i = 0; i < 4; ++i) {
                // Three values per stroke, for all squares without exception; skipping a square
                // would change the grain of those after it.
                const double y0 = corner.y + random.next() * sq;
                const double width = 0.6 + random.next();
                const double end = random.next() * 2;
                // The cubic from (left, y0) through (left + 0.3 sq, y0 + 2) and
                // (left + 0.6 sq, y0 - 2) to (right, y0 + end): its x runs
                // left + sq (0.9 t + 0.1 t^3), monotonic, so it is a function of x.
                const auto cubic = [&](double x) {
                    const double u = (x - corner.x) / sq;
                    double t = std::clamp(u, 0.0, 1.0);
                    // Newton's method finds the t that belongs to x. The divisor is at least 0.9,
                    // so it cannot reach zero. For u = 0.5, t goes from 0.5 to 0.5385 and settles
                    // near 0.5382.
                    for (int n = 0; n < 4; ++n) {
                        t -= (0.9 * t + 0.1 * t * t * t - u) / (0.9 + 0.3 * t * t);
                        t = std::clamp(t, 0.0, 1.0);
                    }
                    // The middle control points, 2 below and 2 above y0, reduce to the 6t(1 - t)(1
                    // - 2t) term, which is zero at both ends and halfway.
                    const double y = y0 + 6 * t * (1 - t) * (1 - 2 * t) + end * t * t * t;
                    const double dy = 6 * (1 - 6 * t + 6 * t * t) + 3 * end * t * t;
                    const double dx = sq * (0.9 + 0.3 * t * t);
                    // Both derivatives are taken by t, so their quotient is the slope in x that
                    // blendStroke is given, as with the frame's polyline.
                    return std::pair(y, dy / dx);
                };
                blendStroke(layer_, dpr, corner.x, corner.x + sq, width, grain, clip, cubic);
            }
        }
    }
}

void BoardPainter::paintSheen(QPainter& p) {
    const BoardView& v = view_;
    // One gradient spans the whole board on top of the squares' own, fading from a light top left
    // corner to a dark bottom right one, with the middle untouched.
    QLinearGradient sheen(QPointF(v.bx, v.by), QPointF(v.bx + v.size, v.by + v.size));
    sheen.setColorAt(0, rgba(255, 255, 255, 0.10));
    sheen.setColorAt(0.5, rgba(255, 255, 255, 0));
    sheen.setColorAt(1, rgba(0, 0, 0, 0.10));
    p.fillRect(QRectF(v.bx, v.by, v.size, v.size), sheen);
}

void BoardPainter::paintCoords(QPainter& p) {
    const BoardView& v = view_;
    const double f = v.frameWidth();
    QFont font = coordFont_;
    // A frame 40 wide gives 22-pixel labels; a frame of 14 would give 8 and is raised to 9. The
    // sizes are in view units, since the painter is already scaled.
    font.setPixelSize(std::max(9, roundHalfUp(0.55 * f)));
    p.setFont(font);
    p.setPen(rgba(255, 225, 170, 0.75));

    const auto centred = [&](double x, double y, const QString& text) {
        // The box centres the text on the point and doubles as its bounds for the band test.
        const QRectF box(x - 50, y - 50, 100, 100);
        if (inBand(box)) p.drawText(box, Qt::AlignCenter, text);
    };
    const QString files = v.flipped ? QStringLiteral("hgfedcba") : QStringLiteral("abcdefgh");
    for (int k = 0; k < 8; ++k) {
        centred(v.bx + (k + 0.5) * v.sq, v.by + v.size + f / 2, files.mid(k, 1));
        // Rows run from the top, so k = 0 is rank 8, or rank 1 when flipped.
        centred(v.bx - f / 2, v.by + (k + 0.5) * v.sq, QString::number(v.flipped ? k + 1 : 8 - k));
    }
}

void BoardPainter::advance(double dt) {
    BoardView& v = view_;
    // The flash and hint clocks count down and may end slightly below zero, so readers test for
    // more than zero; the slide counts its age upwards instead.
    if (v.wrongT > 0) v.wrongT -= dt;
    if (v.slide) v.slide->age += dt;
    if (v.hint && v.hintT > 0) v.hintT -= dt;
}

void BoardPainter::render(QPainter& ctx, double dt) {
    // Has to come before the bands below, because repainting the layer overwrites band_ too.
    const QImage& layer = boardLayer();
    // Runs once per frame, outside the band loop; inside it the clocks would advance once per
    // band.
    if (view_.pos) advance(dt);  // with no board to play on, nothing runs
    const QTransform toDevice = ctx.transform();
    const QTransform toView = toDevice.inverted();
    // A clip already set by the caller is narrowed to the band rather than lost.
    const Qt::ClipOperation clipping = ctx.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
    forEachBand(layer.width(), layer.height(), [&](const QRect& rows) {
        ctx.save();
        // Clip and layer are in device pixels, so the layer is copied one to one; the caller's
        // transform returns for the parts drawn in view units.
        ctx.resetTransform();
        ctx.setClipRect(rows, clipping);
        ctx.drawImage(rows.topLeft(), layer, rows);
        if (view_.pos) {
            ctx.setTransform(toDevice);
            band_ = toView.mapRect(QRectF(rows));
            ctx.setRenderHint(QPainter::Antialiasing);
            ctx.setRenderHint(QPainter::SmoothPixmapTransform);
            paintHighlights(ctx);
            paintPieces(ctx);
            paintMarkers(ctx);
            paintHint(ctx);
            if (view_.drag) {
                // The dragged piece is drawn last, above everything, at 1.2 squares, centred
                // sideways with the pointer three quarters of the way down. With sq 100 and the
                // pointer at (400, 400) it covers 340-460 by 310-430.
                const double sq = view_.sq;
                drawSprite(ctx, view_.pieceAt(view_.drag->from), view_.drag->x - 0.6 * sq,
                           view_.drag->y - 0.9 * sq, 1.2 * sq);
            }
        }
        ctx.restore();
    });
    // Dropped only after all bands are done; ending the slide halfway would show the piece
    // differently in the remaining bands. From the next frame on it is drawn as an ordinary piece.
    if (view_.slide && view_.slide->age >= SLIDE_SECONDS) view_.slide.reset();
}

bool BoardPainter::inBand(const QRectF& box) const {
    // Boxes that merely share an edge with the band do not count, nor do boxes without width or
    // height.
    return box.intersects(band_);
}

// Reads v.pos without a test; render calls the frame helpers only when there is a position.
void BoardPainter::paintHighlights(QPainter& ctx) {
    const BoardView& v = view_;
    const auto fill = [&](int square, const QColor& color) {
        if (!isBoardSquare(square)) return;
        const Point corner = v.xy(square);
        const QRectF cell(corner.x, corner.y, v.sq, v.sq);
        if (inBand(cell)) ctx.fillRect(cell, color);
    };
    if (v.lastMove != 0) {
        fill(moveFrom(v.lastMove), rgba(255, 214, 64, 0.38));
        fill(moveTo(v.lastMove), rgba(255, 214, 64, 0.45));
    }
    if (v.selected >= 0) fill(v.selected, rgba(90, 200, 120, 0.5));
    // The time left serves directly as opacity, so the flash fades evenly: 0.4 left means 0.4
    // opaque. This expects wrongT to be no more than 1.
    if (v.wrongT > 0) fill(v.wrongSq, rgba(255, 70, 70, v.wrongT));
    if (v.pos->inCheck()) {
        const int king = v.pos->kings[v.pos->side == BLACK ? 1 : 0];
        if (isBoardSquare(king)) {
            const Point corner = v.xy(king);
            const Point middle = v.center(king);
            const QRectF cell(corner.x, corner.y, v.sq, v.sq);
            // Leaves the whole function, which works only because the check glow is the last
            // highlight.
            if (!inBand(cell)) return;
            // The glow fades out just before the cell's corners, which are 0.707 sq from its
            // middle.
            QRadialGradient glow(QPointF(middle.x, middle.y), 0.7 * v.sq);
            glow.setColorAt(0, rgba(255, 40, 40, 0.9));
            glow.setColorAt(1, rgba(255, 40, 40, 0));
            ctx.fillRect(cell, glow);
        }
    }
}

void BoardPainter::paintPieces(QPainter& ctx) {
    const BoardView& v = view_;
    // -1 matches no square, so nothing is hidden without a drag or slide.
    const int dragFrom = v.drag ? v.drag->from : -1;
    const int slideTo = v.slide ? v.slide->to : -1;
    for (int square = 0; square < 128; ++square) {
        // The moving pieces are left out here because they are drawn separately, one below and one
        // in render.
        if (!onBoard(square) || square == dragFrom || square == slideTo) continue;
        const int piece = v.pos->b[square];
        if (piece == 0) continue;
        const Point corner = v.xy(square);
        drawSprite(ctx, piece, corner.x, corner.y, v.sq);
    }
    if (v.slide && isBoardSquare(v.slide->from) && isBoardSquare(v.slide->to)) {
        // Drawn after the loop so that it passes over the other pieces; at 1.06 squares it usually
        // needs a raster of its own size.
        const Point corner = slideCorner(v, *v.slide);
        drawSprite(ctx, v.slide->piece, corner.x, corner.y, 1.06 * v.sq);
    }
}

void BoardPainter::paintMarkers(QPainter& ctx) {
    const BoardView& v = view_;
    if (!v.showLegal || v.targets.empty()) return;
    const double sq = v.sq;
    for (int target : v.targets) {
        if (!isBoardSquare(target)) continue;
        const Point c = v.center(target);
        if (!inBand(QRectF(c.x - 0.5 * sq, c.y - 0.5 * sq, sq, sq))) continue;
        if (v.markerAt(target) == MarkerKind::Ring) {
            // With its pen the ring reaches from 0.395 to 0.485 sq, so it stays inside the cell
            // tested above.
            ctx.setPen(QPen(rgba(20, 30, 20, 0.35), 0.09 * sq));
            ctx.setBrush(Qt::NoBrush);
            ctx.drawEllipse(QPointF(c.x, c.y), 0.44 * sq, 0.44 * sq);
        } else {
            ctx.setPen(Qt::NoPen);
            ctx.setBrush(rgba(20, 30, 20, 0.3));
            ctx.drawEllipse(QPointF(c.x, c.y), 0.15 * sq, 0.15 * sq);
        }
    }
}

void BoardPainter::paintHint(QPainter& ctx) {
    const BoardView& v = view_;
    if (!v.hint) return;
    if (!isBoardSquare(v.hint->first) || !isBoardSquare(v.hint->second)) return;
    const double opacity = hintOpacity(v.hintT);
    if (opacity <= 0) return;
    const ArrowGeometry g = v.hintArrow();
    const QPolygonF head{QPointF(g.tip.x, g.tip.y), QPointF(g.left.x, g.left.y),
                         QPointF(g.right.x, g.right.y)};
    // The pen reaches half a shaft width beyond the line and its round caps; a full width leaves a
    // margin for antialiasing.
    const double reach = g.shaftWidth;
    // An arrow pointing up or left gives a rectangle of negative size until it is normalized.
    const QRectF box = (head.boundingRect() | QRectF(QPointF(g.shaftFrom.x, g.shaftFrom.y),
                                                     QPointF(g.shaftTo.x, g.shaftTo.y))
                                                  .normalized())
                           .adjusted(-reach, -reach, reach, reach);
    if (!inBand(box)) return;
    const QColor blue("#3fb8ff");
    ctx.save();
    ctx.setOpacity(opacity);
    ctx.setPen(QPen(blue, g.shaftWidth, Qt::SolidLine, Qt::RoundCap));
    ctx.drawLine(QPointF(g.shaftFrom.x, g.shaftFrom.y), QPointF(g.shaftTo.x, g.shaftTo.y));
    ctx.setPen(Qt::NoPen);
    ctx.setBrush(blue);
    ctx.drawPolygon(head);
    ctx.restore();
}

void BoardPainter::drawSprite(QPainter& ctx, int piece, double x, double y, double size) {
    if (piece == 0 || !inBand(QRectF(x, y, size, size))) return;
    const QImage image = sprite(piece, size);
    const QTransform scaled = ctx.transform();
    const QRectF target = scaled.mapRect(QRectF(x, y, size, size));
    // Rotated or sheared painters, and rasters of another size, take the scaling path. A square of
    // 61.3 at dpr 1.5 is 91.95 pixels wide against a 92-pixel raster and is copied directly; a
    // 5-pixel target with its 8-pixel minimum raster is scaled.
    if (scaled.type() > QTransform::TxScale || std::abs(target.width() - image.width()) > 1) {
        ctx.drawImage(QRectF(x, y, size, size), image);
        return;
    }
    // The raster already has the size it is shown at: placed on whole device pixels it is
    // copied without resampling, which is both sharper and much faster.
    ctx.setTransform(QTransform());
    ctx.drawImage(QPoint(roundHalfUp(target.x()), roundHalfUp(target.y())), image);
    // Callers go on drawing in view units, so the transform must be put back.
    ctx.setTransform(scaled);
}

}  // namespace hollmar
