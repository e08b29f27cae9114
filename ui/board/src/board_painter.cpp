#include "hollmar/board/board_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "hollmar/board/drop_shadow.h"

namespace hollmar {

namespace {

int roundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

bool isBoardSquare(int square) {
    return square >= 0 && square < 128 && onBoard(square);
}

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
    sprites_.clear();
}

void BoardPainter::setCoordFamily(const QString& family) {
    if (family == coordFamily_) return;
    coordFamily_ = family;
    layerKey_.clear();
}

QImage BoardPainter::sprite(int piece, double size) {
    const int pixels = roundHalfUp(size * view_.dpr);
    const auto key = std::make_pair(piece, pixels);
    if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;

    const int a = std::max(8, pixels);
    QImage raster(a, a, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::transparent);

    const int type = pieceType(piece);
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
    p.end();

    sprites_.emplace(key, raster);
    return raster;
}

const QImage& BoardPainter::boardLayer() {
    const std::string key = view_.layerKey();
    if (key != layerKey_) {
        paintLayer();
        layerKey_ = key;
    }
    return layer_;
}

void BoardPainter::paintLayer() {
    const BoardView& v = view_;
    const QSize pixels(std::max(1, roundHalfUp(v.W * v.dpr)),
                       std::max(1, roundHalfUp(v.H * v.dpr)));
    // The same surface is reused while the window keeps its size; the layer is opaque,
    // which lets each frame copy it without blending.
    if (layer_.size() != pixels) layer_ = QImage(pixels, QImage::Format_RGB32);

    QPainter p(&layer_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(v.dpr, v.dpr);
    const QRectF window(0, 0, v.W, v.H);

    QRadialGradient background(QPointF(v.W / 2, 0.4 * v.H), std::max(v.W, v.H) * 0.8);
    background.setColorAt(0, hexColor(v.theme.bg[0]));
    background.setColorAt(1, hexColor(v.theme.bg[1]));
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(window, background);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // The warm glow is transparent beyond its radius, so only its circle needs filling.
    const QPointF middle(v.bx + v.size / 2.0, v.by + v.size / 2.0);
    const double glowRadius = 1.1 * v.size;
    QRadialGradient glow(middle, glowRadius);
    glow.setColorAt(0, rgba(255, 225, 170, 0.16));
    glow.setColorAt(1, rgba(255, 225, 170, 0));
    p.fillRect(
        QRectF(middle.x() - glowRadius, middle.y() - glowRadius, 2 * glowRadius, 2 * glowRadius)
            .intersected(window),
        glow);

    GrainRandom random;
    paintFrame(p, random);
    paintSquares(p, random);
    if (v.coords) paintCoords(p);
}

void BoardPainter::paintFrame(QPainter& p, GrainRandom& random) {
    const BoardView& v = view_;
    const double f = v.frameWidth();
    const double side = v.size + 2 * f;
    const QRectF box(v.bx - f, v.by - f, side, side);
    QPainterPath frame;
    frame.addRoundedRect(box, 0.6 * f, 0.6 * f);

    paintDropShadow(p, frame, rgba(0, 0, 0, 0.65), 18, 0, 14);
    p.fillPath(frame, QColor("#2a1a0e"));

    QLinearGradient wood(box.topLeft(), box.bottomLeft());
    wood.setColorAt(0, QColor("#6b4122"));
    wood.setColorAt(0.5, QColor("#4a2a12"));
    wood.setColorAt(1, QColor("#2c180a"));
    p.fillPath(frame, wood);

    // Grain: 70 wavy lines, light or dark, drawn from the seeded generator.
    p.save();
    p.setClipPath(frame);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 70; ++k) {
        const double y = box.top() + random.next() * side;
        const bool dark = random.next() < 0.5;
        const double opacity = 0.05 + random.next() * 0.08;
        const double width = 0.6 + random.next() * 1.4;
        QPolygonF line;
        for (double x = box.left(); x <= box.left() + side; x += 10) {
            line << QPointF(x, y + 2 * std::sin(0.03 * x + k));
        }
        p.setPen(QPen(dark ? rgba(0, 0, 0, opacity) : rgba(255, 215, 160, opacity), width));
        p.drawPolyline(line);
    }
    p.restore();

    QPainterPath bevel;
    bevel.addRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 0.5 * f, 0.5 * f);
    p.strokePath(bevel, QPen(rgba(255, 225, 170, 0.28), 1));

    p.setPen(QPen(QColor("#c9a052"), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(v.bx - 2, v.by - 2, v.size + 4, v.size + 4));
}

void BoardPainter::paintSquares(QPainter& p, GrainRandom& random) {
    const BoardView& v = view_;
    const double sq = v.sq;
    const std::string shades[2][2] = {
        {shadeHex(v.theme.dark, 0.07), shadeHex(v.theme.dark, -0.07)},
        {shadeHex(v.theme.light, 0.07), shadeHex(v.theme.light, -0.07)},
    };
    p.setBrush(Qt::NoBrush);
    // Visited rank by rank from white's side whatever the flip, so every square keeps
    // its own grain when the board turns.
    for (int rank = 0; rank < 8; ++rank) {
        for (int file = 0; file < 8; ++file) {
            const bool light = (rank + file) % 2 == 1;
            const Point corner = v.xy(rank * 16 + file);
            const QRectF cell(corner.x, corner.y, sq, sq);
            QLinearGradient fill(cell.topLeft(), cell.bottomRight());
            fill.setColorAt(0, hexColor(shades[light][0]));
            fill.setColorAt(1, hexColor(shades[light][1]));
            p.fillRect(cell, fill);

            p.save();
            p.setClipRect(cell);
            const QColor grain = light ? rgba(0, 0, 0, 0.035) : rgba(0, 0, 0, 0.06);
            for (int i = 0; i < 4; ++i) {
                const double y0 = cell.top() + random.next() * sq;
                const double width = 0.6 + random.next();
                const double endOffset = random.next() * 2;
                QPainterPath stroke(QPointF(cell.left(), y0));
                stroke.cubicTo(QPointF(cell.left() + 0.3 * sq, y0 + 2),
                               QPointF(cell.left() + 0.6 * sq, y0 - 2),
                               QPointF(cell.right(), y0 + endOffset));
                p.strokePath(stroke, QPen(grain, width));
            }
            p.restore();
        }
    }

    QLinearGradient sheen(QPointF(v.bx, v.by), QPointF(v.bx + v.size, v.by + v.size));
    sheen.setColorAt(0, rgba(255, 255, 255, 0.10));
    sheen.setColorAt(0.5, rgba(255, 255, 255, 0));
    sheen.setColorAt(1, rgba(0, 0, 0, 0.10));
    p.fillRect(QRectF(v.bx, v.by, v.size, v.size), sheen);
}

void BoardPainter::paintCoords(QPainter& p) {
    const BoardView& v = view_;
    const double f = v.frameWidth();
    QFont font(coordFamily_.isEmpty() ? QStringLiteral("sans-serif") : coordFamily_);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(9, roundHalfUp(0.55 * f)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(rgba(255, 225, 170, 0.75));

    const auto centred = [&p](double x, double y, const QString& text) {
        p.drawText(QRectF(x - 50, y - 50, 100, 100), Qt::AlignCenter, text);
    };
    const QString files = v.flipped ? QStringLiteral("hgfedcba") : QStringLiteral("abcdefgh");
    for (int k = 0; k < 8; ++k) {
        centred(v.bx + (k + 0.5) * v.sq, v.by + v.size + f / 2, files.mid(k, 1));
        centred(v.bx - f / 2, v.by + (k + 0.5) * v.sq, QString::number(v.flipped ? k + 1 : 8 - k));
    }
}

void BoardPainter::render(QPainter& ctx, double dt) {
    const QImage& layer = boardLayer();
    ctx.save();
    ctx.resetTransform();
    ctx.drawImage(0, 0, layer);
    ctx.restore();

    if (!view_.pos) return;
    ctx.save();
    ctx.setRenderHint(QPainter::Antialiasing);
    ctx.setRenderHint(QPainter::SmoothPixmapTransform);
    paintHighlights(ctx, dt);
    paintPieces(ctx, dt);
    paintMarkers(ctx);
    paintHint(ctx, dt);
    if (view_.drag) {
        const double sq = view_.sq;
        drawSprite(ctx, view_.pieceAt(view_.drag->from), view_.drag->x - 0.6 * sq,
                   view_.drag->y - 0.9 * sq, 1.2 * sq);
    }
    ctx.restore();
}

void BoardPainter::paintHighlights(QPainter& ctx, double dt) {
    BoardView& v = view_;
    const auto fill = [&](int square, const QColor& color) {
        if (!isBoardSquare(square)) return;
        const Point corner = v.xy(square);
        ctx.fillRect(QRectF(corner.x, corner.y, v.sq, v.sq), color);
    };
    if (v.lastMove != 0) {
        fill(moveFrom(v.lastMove), rgba(255, 214, 64, 0.38));
        fill(moveTo(v.lastMove), rgba(255, 214, 64, 0.45));
    }
    if (v.selected >= 0) fill(v.selected, rgba(90, 200, 120, 0.5));
    if (v.wrongT > 0) {
        v.wrongT -= dt;
        fill(v.wrongSq, rgba(255, 70, 70, std::max(0.0, v.wrongT)));
    }
    if (v.pos->inCheck()) {
        const int king = v.pos->kings[v.pos->side == BLACK ? 1 : 0];
        if (isBoardSquare(king)) {
            const Point corner = v.xy(king);
            const Point middle = v.center(king);
            QRadialGradient glow(QPointF(middle.x, middle.y), 0.7 * v.sq);
            glow.setColorAt(0, rgba(255, 40, 40, 0.9));
            glow.setColorAt(1, rgba(255, 40, 40, 0));
            ctx.fillRect(QRectF(corner.x, corner.y, v.sq, v.sq), glow);
        }
    }
}

void BoardPainter::paintPieces(QPainter& ctx, double dt) {
    BoardView& v = view_;
    const int dragFrom = v.drag ? v.drag->from : -1;
    const int slideTo = v.slide ? v.slide->to : -1;
    for (int square = 0; square < 128; ++square) {
        if (!onBoard(square) || square == dragFrom || square == slideTo) continue;
        const int piece = v.pos->b[square];
        if (piece == 0) continue;
        const Point corner = v.xy(square);
        drawSprite(ctx, piece, corner.x, corner.y, v.sq);
    }
    if (v.slide) {
        v.slide->age += dt;
        const Point corner = slideCorner(v, *v.slide);
        if (isBoardSquare(v.slide->from) && isBoardSquare(v.slide->to)) {
            drawSprite(ctx, v.slide->piece, corner.x, corner.y, 1.06 * v.sq);
        }
        if (v.slide->age >= SLIDE_SECONDS) v.slide.reset();
    }
}

void BoardPainter::paintMarkers(QPainter& ctx) {
    const BoardView& v = view_;
    if (!v.showLegal || v.targets.empty()) return;
    const double sq = v.sq;
    for (int target : v.targets) {
        if (!isBoardSquare(target)) continue;
        const Point c = v.center(target);
        if (v.markerAt(target) == MarkerKind::Ring) {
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

void BoardPainter::paintHint(QPainter& ctx, double dt) {
    BoardView& v = view_;
    if (!v.hint || v.hintT <= 0) return;
    v.hintT -= dt;
    if (!isBoardSquare(v.hint->first) || !isBoardSquare(v.hint->second)) return;
    const double opacity = hintOpacity(v.hintT);
    if (opacity <= 0) return;
    const ArrowGeometry g = v.hintArrow();
    const QColor blue("#3fb8ff");
    ctx.save();
    ctx.setOpacity(opacity);
    ctx.setPen(QPen(blue, g.shaftWidth, Qt::SolidLine, Qt::RoundCap));
    ctx.drawLine(QPointF(g.shaftFrom.x, g.shaftFrom.y), QPointF(g.shaftTo.x, g.shaftTo.y));
    ctx.setPen(Qt::NoPen);
    ctx.setBrush(blue);
    ctx.drawPolygon(QPolygonF{QPointF(g.tip.x, g.tip.y), QPointF(g.left.x, g.left.y),
                              QPointF(g.right.x, g.right.y)});
    ctx.restore();
}

void BoardPainter::drawSprite(QPainter& ctx, int piece, double x, double y, double size) {
    if (piece == 0) return;
    ctx.drawImage(QRectF(x, y, size, size), sprite(piece, size));
}

}  // namespace hollmar
