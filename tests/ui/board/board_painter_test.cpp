#include "hollmar/board/board_painter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "hollmar/art/piece_images.h"
#include "hollmar/game/board_view.h"
#include "hollmar/core/position.h"

namespace hollmar {
namespace {

PieceImages loadImages(const PieceColorSet& set) {
    QObject receiver;
    std::optional<PieceImages> images;
    loadPieceImages(set, &receiver, [&](PieceImages loaded) { images = std::move(loaded); });
    (void)QTest::qWaitFor([&] { return images.has_value(); }, 10000);
    return images.value_or(PieceImages{});
}

const PieceImages& standardImages() {
    static const PieceImages images = loadImages(PIECE_COLORS);
    return images;
}

int at(const char* name) {
    return squareIndex(name);
}

std::vector<int> targetsOf(Position& position, int from) {
    std::vector<int> targets;
    for (Move m : position.legal()) {
        if (moveFrom(m) == from) targets.push_back(moveTo(m));
    }
    return targets;
}

QColor mix(const QColor& base, const QColor& over, double alpha) {
    const auto channel = [&](int b, int o) { return qRound(b * (1 - alpha) + o * alpha); };
    return QColor(channel(base.red(), over.red()), channel(base.green(), over.green()),
                  channel(base.blue(), over.blue()));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not within "
                                         << tolerance << " of " << expected.name().toStdString();
}

// How many pixels of two same-sized images differ by more than `tolerance` in a channel.
int pixelsApart(const QImage& a, const QImage& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) > tolerance ||
                 std::abs(p.green() - q.green()) > tolerance ||
                 std::abs(p.blue() - q.blue()) > tolerance;
        }
    }
    return n;
}

// A board painted at a device pixel ratio of 1 or 2.
class BoardPainterTest : public ::testing::TestWithParam<double> {
  protected:
    BoardPainterTest() : painter(view) {
        view.top = 118;
        view.bottomSpace = 140;
        view.layout(1000, 800, GetParam());
        painter.setImgs(standardImages());
    }

    QImage frame(double dt = 0) {
        QImage out(qRound(view.W * view.dpr), qRound(view.H * view.dpr),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::magenta);
        QPainter p(&out);
        p.scale(view.dpr, view.dpr);
        painter.render(p, dt);
        EXPECT_EQ(p.opacity(), 1.0);
        return out;
    }

    // The device pixel under a logical point, and that pixel's centre in logical units.
    QPoint devicePixel(double x, double y) const {
        return QPoint(static_cast<int>(std::floor(x * view.dpr)),
                      static_cast<int>(std::floor(y * view.dpr)));
    }
    QColor sample(const QImage& img, double x, double y) const {
        return img.pixelColor(devicePixel(x, y));
    }
    Point pixelCentre(double x, double y) const {
        const QPoint p = devicePixel(x, y);
        return {(p.x() + 0.5) / view.dpr, (p.y() + 0.5) / view.dpr};
    }
    // The pixels of a square, in device pixels.
    QImage squareBlock(const QImage& img, int square) const {
        const Point corner = view.xy(square);
        const int side = qRound(view.sq * view.dpr);
        return img.copy(qRound(corner.x * view.dpr), qRound(corner.y * view.dpr), side, side);
    }

    BoardView view;
    BoardPainter painter;
};

INSTANTIATE_TEST_SUITE_P(Dpr, BoardPainterTest, ::testing::Values(1.0, 2.0));

TEST_P(BoardPainterTest, SquareColoursAndGrain) {
    const QImage layer = frame();
    // At a square's centre its gradient is halfway between the two shades; grain strokes
    // only darken, so the brightest pixel around the centre shows the plain colour.
    const auto brightestNear = [&](int square) {
        const Point c = view.center(square);
        QColor best(0, 0, 0);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor px = sample(layer, c.x + dx / view.dpr, c.y + dy / view.dpr);
                if (px.lightness() > best.lightness()) best = px;
            }
        }
        return best;
    };
    const auto midShade = [](const std::string& base) {
        const QColor a(QString::fromStdString(shadeHex(base, 0.07)));
        const QColor b(QString::fromStdString(shadeHex(base, -0.07)));
        return mix(a, b, 0.5);
    };
    // a1 lies on the diagonal where the sheen is clear; b1 has a trace of its dark end.
    EXPECT_TRUE(near(brightestNear(at("a1")), midShade(view.theme.dark), 3));
    EXPECT_TRUE(
        near(brightestNear(at("b1")), mix(midShade(view.theme.light), Qt::black, 0.0125), 3));

    // Each square keeps its own grain when the board turns (a1's block is the same at the
    // top-right), and the grain tells squares of one colour apart.
    const QImage a1 = squareBlock(layer, at("a1"));
    EXPECT_GT(pixelsApart(a1, squareBlock(layer, at("c3")), 3), 20 * view.dpr * view.dpr);
    view.flipped = true;
    const QImage turned = frame();
    // (Gradients are computed from window coordinates: a level of rounding may differ.)
    EXPECT_EQ(pixelsApart(squareBlock(turned, at("a1")), a1, 1), 0);
    EXPECT_EQ(view.xy(at("a1")).y, view.by);
    // The generator starts afresh on every repaint.
    view.flipped = false;
    EXPECT_EQ(frame(), layer);
}

TEST_P(BoardPainterTest, LabelsReadInTheBoardsOrder) {
    // Layers with and without labels, upright and turned.
    QImage with[2], without[2];
    for (bool flipped : {false, true}) {
        view.flipped = flipped;
        view.coords = true;
        with[flipped] = frame();
        view.coords = false;
        without[flipped] = frame();
    }
    // The footprint of the label around an anchor: pixels that change when labels are on.
    const auto footprint = [&](bool flipped, double x, double y) {
        std::vector<bool> mask;
        const double half = 0.3 * view.sq;
        for (double py = y - half; py < y + half; py += 1 / view.dpr) {
            for (double px = x - half; px < x + half; px += 1 / view.dpr) {
                const QColor a = sample(with[flipped], px, py);
                const QColor b = sample(without[flipped], px, py);
                mask.push_back(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                   std::abs(a.blue() - b.blue()) >
                               90);
            }
        }
        return mask;
    };
    const auto differing = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    const auto inked = [](const std::vector<bool>& m) {
        return std::count(m.begin(), m.end(), true);
    };

    const double f = view.frameWidth();
    for (int k = 0; k < 8; ++k) {
        // Bottom band: a..h left to right, h..a when turned.
        const double fileX = view.bx + (k + 0.5) * view.sq;
        const double fileY = view.by + view.size + f / 2;
        const auto turnedFile = footprint(true, fileX, fileY);
        const auto sameLetter = footprint(false, view.bx + (7.5 - k) * view.sq, fileY);
        ASSERT_GT(inked(turnedFile), 10) << k;
        EXPECT_LE(differing(turnedFile, sameLetter), inked(turnedFile) / 20) << k;
        // Left band: 8..1 top to bottom, 1..8 when turned.
        const double rankX = view.bx - f / 2;
        const double rankY = view.by + (k + 0.5) * view.sq;
        const auto turnedRank = footprint(true, rankX, rankY);
        const auto sameNumber = footprint(false, rankX, view.by + (7.5 - k) * view.sq);
        ASSERT_GT(inked(turnedRank), 10) << k;
        EXPECT_LE(differing(turnedRank, sameNumber), inked(turnedRank) / 20) << k;
    }
    // Different letters do not pass for each other.
    const double y = view.by + view.size + f / 2;
    const auto a = footprint(false, view.bx + 0.5 * view.sq, y);
    const auto b = footprint(false, view.bx + 1.5 * view.sq, y);
    EXPECT_GT(differing(a, b), inked(a) / 5);
}

TEST_P(BoardPainterTest, HighlightColours) {
    // White's king on e1 is in check from the rook on h1.
    Position position("4k3/8/8/8/8/8/8/4K2r w - - 0 1");
    view.pos = &position;
    view.lastMove = 0;
    const QImage base = frame();
    const auto centre = [&](const char* name) { return view.center(at(name)); };

    view.lastMove = packMove(at("c3"), at("c5"));
    view.selected = at("f4");
    view.wrong(at("d6"));
    const QImage lit = frame(0.1);
    for (const auto& [name, color, alpha] :
         {std::tuple{"c3", QColor(255, 214, 64), 0.38},
          std::tuple{"c5", QColor(255, 214, 64), 0.45}, std::tuple{"f4", QColor(90, 200, 120), 0.5},
          std::tuple{"d6", QColor(255, 70, 70), 0.4}}) {
        const Point c = centre(name);
        EXPECT_TRUE(near(sample(lit, c.x, c.y), mix(sample(base, c.x, c.y), color, alpha), 2))
            << name;
    }
    // The wrong-move flash fades with the frames' time and then stays off.
    const Point d6 = centre("d6");
    EXPECT_TRUE(near(sample(frame(0.2), d6.x, d6.y),
                     mix(sample(base, d6.x, d6.y), QColor(255, 70, 70), 0.2), 2));
    EXPECT_EQ(sample(frame(0.3), d6.x, d6.y), sample(base, d6.x, d6.y));

    // Check glow: red, fading from 0.9 at the king's centre to nothing at 0.7 squares;
    // sampled beside the king, where no piece covers it.
    view.lastMove = 0;
    view.selected = -1;
    const Point corner = view.xy(at("e1"));
    const double x = corner.x + 0.08 * view.sq;
    const double y = corner.y + 0.5 * view.sq;
    const Point px = pixelCentre(x, y);
    const Point king = centre("e1");
    const double distance = std::hypot(px.x - king.x, px.y - king.y);
    const double alpha = 0.9 * std::max(0.0, 1 - distance / (0.7 * view.sq));
    Position quiet("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    view.pos = &quiet;
    const QImage calm = frame();
    view.pos = &position;
    EXPECT_TRUE(
        near(sample(frame(), x, y), mix(sample(calm, x, y), QColor(255, 40, 40), alpha), 3));
    // Outside the square the glow does not reach.
    EXPECT_EQ(sample(frame(), corner.x - 2, y), sample(calm, corner.x - 2, y));
}

TEST_P(BoardPainterTest, LegalMoveMarkers) {
    Position position("4k3/8/8/3pP3/8/8/8/R3K2R w K d6 0 2");
    view.pos = &position;
    const QImage base = frame();
    const QColor ink(20, 30, 20);
    const auto check = [&](const char* from, const char* to, MarkerKind kind) {
        view.selected = at(from);
        view.targets = targetsOf(position, at(from));
        ASSERT_NE(std::find(view.targets.begin(), view.targets.end(), at(to)), view.targets.end());
        const QImage marked = frame();
        const Point c = view.center(at(to));
        const double rim = c.x + 0.44 * view.sq;
        const QColor atCentre = sample(marked, c.x, c.y);
        const QColor atRim = sample(marked, rim, c.y);
        if (kind == MarkerKind::Dot) {
            EXPECT_TRUE(near(atCentre, mix(sample(base, c.x, c.y), ink, 0.3), 2)) << to;
            EXPECT_EQ(atRim, sample(base, rim, c.y)) << to;
        } else {
            EXPECT_EQ(atCentre, sample(base, c.x, c.y)) << to;
            EXPECT_TRUE(near(atRim, mix(sample(base, rim, c.y), ink, 0.35), 2)) << to;
        }
    };
    check("e5", "e6", MarkerKind::Dot);   // push
    check("e5", "d6", MarkerKind::Ring);  // en passant onto an empty square
    check("e1", "g1", MarkerKind::Dot);   // castling
    check("e1", "f1", MarkerKind::Dot);
    // With markers switched off nothing is drawn.
    view.showLegal = false;
    EXPECT_EQ(frame(), [&] {
        view.targets.clear();
        return frame();
    }());
}

TEST_P(BoardPainterTest, HintArrowFadesAndNeverPassesItsOpacity) {
    Position position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    view.pos = &position;
    const QImage base = frame();
    view.hint = std::make_pair(at("b2"), at("b6"));
    view.hintT = 3;
    const ArrowGeometry g = view.hintArrow();
    const double x = (g.shaftFrom.x + g.shaftTo.x) / 2;
    const double y = (g.shaftFrom.y + g.shaftTo.y) / 2;
    const QColor under = sample(base, x, y);
    const QColor blue("#3fb8ff");
    // The arrow's opacity read back from the red channel, where it differs most.
    const auto opacityIn = [&](const QImage& img) {
        return (sample(img, x, y).red() - under.red()) / double(blue.red() - under.red());
    };
    double left = 3;
    for (int n = 0; n < 32; ++n) {
        const QImage img = frame(0.1);
        left -= 0.1;
        const double expected = std::clamp(2 * left, 0.0, 1.0) * 0.85;
        const double seen = opacityIn(img);
        EXPECT_NEAR(seen, expected, 0.015) << "after " << 0.1 * (n + 1) << " s";
        EXPECT_LE(seen, 0.855);
    }
    EXPECT_EQ(sample(frame(0.1), x, y), under);  // gone after 3 s
    EXPECT_TRUE(view.hint.has_value());          // the record stays, just not drawn
}

TEST_P(BoardPainterTest, SpritesAreRemadeAfterSetImgs) {
    const int queen = makePiece(QUEEN, WHITE);
    const QImage first = painter.sprite(queen, view.sq);
    const int a = qRound(view.sq * view.dpr);
    ASSERT_EQ(first.size(), QSize(a, a));
    EXPECT_EQ(painter.sprite(queen, view.sq).cacheKey(), first.cacheKey());  // cached
    // The queen's collar, in the middle of its own gradient: the fill colour.
    const QColor standard = first.pixelColor(a / 2, qRound(0.7 * a));
    EXPECT_GT(standard.red(), standard.blue());

    Position position("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    view.pos = &position;
    const Point d1 = view.xy(at("d1"));
    const double cx = d1.x + 0.5 * view.sq;
    const double cy = d1.y + 0.7 * view.sq;
    const QColor onBoard = sample(frame(), cx, cy);

    painter.setImgs(loadImages(pieceColorsFromLook("#e8f4ff", "#1c2f5c", "#9fd8ff")));
    const QImage again = painter.sprite(queen, view.sq);
    EXPECT_NE(again.cacheKey(), first.cacheKey());
    const QColor look = again.pixelColor(a / 2, qRound(0.7 * a));
    EXPECT_GT(look.blue(), look.red());
    EXPECT_NE(sample(frame(), cx, cy), onBoard);
}

TEST_P(BoardPainterTest, SpriteBakesInTheContactShadowAndSkipsMissingImages) {
    PieceImages partial = standardImages();
    partial.erase("bk");
    partial["bq"] = PieceImage();  // failed to decode
    painter.setImgs(partial);

    const QImage king = painter.sprite(makePiece(KING, WHITE), view.sq);
    const int a = king.width();
    // Below the pedestal only the shadow shows: black, faint, fading out sideways.
    const QColor below = king.pixelColor(a / 2, qRound(0.95 * a));
    EXPECT_GT(below.alpha(), 10);
    EXPECT_LT(below.alpha(), 80);
    EXPECT_LT(below.lightness(), 10);
    EXPECT_LT(king.pixelColor(qRound(0.2 * a), qRound(0.95 * a)).alpha(), below.alpha());

    for (int piece : {makePiece(KING, BLACK), makePiece(QUEEN, BLACK)}) {
        const QImage blank = painter.sprite(piece, view.sq);
        bool empty = true;
        for (int y = 0; y < blank.height(); ++y) {
            for (int x = 0; x < blank.width(); ++x) empty = empty && qAlpha(blank.pixel(x, y)) == 0;
        }
        EXPECT_TRUE(empty) << piece;
    }
    // The smallest raster is 8 device pixels.
    EXPECT_EQ(painter.sprite(makePiece(PAWN, WHITE), 1).width(), 8);
}

TEST_P(BoardPainterTest, LayerRepaintsOnlyWhenItsPictureChanges) {
    Position position;
    view.pos = &position;
    frame();
    const auto layerId = [&] { return painter.boardLayer().cacheKey(); };
    const qint64 first = layerId();

    view.selected = at("e2");
    view.targets = targetsOf(position, at("e2"));
    view.hint = std::make_pair(at("g1"), at("f3"));
    view.hintT = 3;
    view.lastMove = packMove(at("e7"), at("e5"));
    view.slide = Slide{makePiece(PAWN, BLACK), at("e7"), at("e5"), 0};
    view.wrong(at("e4"));
    frame(0.05);
    frame(0.05);
    EXPECT_EQ(layerId(), first);

    view.flipped = true;
    frame();
    const qint64 turned = layerId();
    EXPECT_NE(turned, first);
    view.theme = THEMES[4];
    frame();
    EXPECT_NE(layerId(), turned);
}

TEST_P(BoardPainterTest, SlideAndDragMoveTheirPiecesOffTheirSquares) {
    Position empty("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    view.pos = &empty;
    const QImage base = frame();
    const auto at_ = [&](const QImage& img, const char* name) {
        const Point c = view.center(at(name));
        return sample(img, c.x, c.y);
    };

    // After 1. e4: the pawn starts its slide on e2 and stands on e4 once it is over.
    Position position("4k3/8/8/8/4P3/8/8/4K1N1 b - e3 0 1");
    view.pos = &position;
    view.slide = Slide{makePiece(PAWN, WHITE), at("e2"), at("e4"), 0};
    const QImage start = frame(0);
    EXPECT_EQ(at_(start, "e4"), at_(base, "e4"));
    EXPECT_NE(at_(start, "e2"), at_(base, "e2"));
    frame(0.1);
    EXPECT_TRUE(view.slide.has_value());
    const QImage end = frame(0.12);
    EXPECT_FALSE(view.slide.has_value());
    EXPECT_NE(at_(end, "e4"), at_(base, "e4"));
    EXPECT_EQ(at_(end, "e2"), at_(base, "e2"));

    // A dragged knight leaves g1 and hangs over the pointer, its body above it.
    const Point pointer = view.center(at("d4"));
    view.drag = Drag{at("g1"), pointer.x, pointer.y};
    const QImage dragging = frame();
    EXPECT_EQ(at_(dragging, "g1"), at_(base, "g1"));
    EXPECT_NE(sample(dragging, pointer.x, pointer.y - 0.3 * view.sq),
              sample(base, pointer.x, pointer.y - 0.3 * view.sq));
}

// The frame is painted in bands of rows; whatever rows a piece straddles, the frame must
// equal the board layer with each piece's raster laid on it in one piece.
TEST_P(BoardPainterTest, PiecesArePaintedWholeAcrossTheFrame) {
    Position position;
    view.pos = &position;
    const QImage painted = frame();

    QImage expected = painter.boardLayer().convertToFormat(painted.format());
    QPainter p(&expected);
    for (int square = 0; square < 128; ++square) {
        if (!onBoard(square) || position.b[square] == 0) continue;
        const Point corner = view.xy(square);
        p.drawImage(QPoint(qRound(corner.x * view.dpr), qRound(corner.y * view.dpr)),
                    painter.sprite(position.b[square], view.sq));
    }
    p.end();
    EXPECT_EQ(pixelsApart(painted, expected, 0), 0);
}

TEST_P(BoardPainterTest, WithoutAPositionOnlyTheLayerShows) {
    Position position;
    view.selected = at("e2");
    view.targets = targetsOf(position, at("e2"));
    view.lastMove = packMove(at("e7"), at("e5"));
    view.hint = std::make_pair(at("g1"), at("f3"));
    view.hintT = 3;
    const QImage img = frame(0.1);
    EXPECT_EQ(img, painter.boardLayer().convertToFormat(img.format()));
    EXPECT_EQ(view.hintT, 3);  // nothing runs without a board to run on
}

}  // namespace
}  // namespace hollmar
