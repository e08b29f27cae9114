/*
 * Checks the board view's arithmetic and the themes' colours without drawing anything. Most tests
 * run a table of inputs against figures worked out by hand, and the geometry tests start from
 * laidOut(), usually with a 1000 by 800 window, where squares are 67 pixels and the board's corner
 * is at (232, 121). From there they follow the layout to pixel and square lookups, the hint arrow
 * and the sliding piece. The rest cover move markers, captured pieces, the layer key, the grain's
 * number sequence and the choice and shading of colours.
 */
#include "hollmar/game/board_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hollmar/game/board_theme.h"
#include "hollmar/core/position.h"

namespace hollmar {
namespace {

// The bands above and below the board are set before layout() is called, because the board is
// fitted between them.
BoardView laidOut(double w, double h, bool flipped = false) {
    BoardView view;
    view.top = 118;
    view.bottomSpace = 140;
    view.flipped = flipped;
    view.layout(w, h, 1);
    return view;
}

TEST(BoardLayout, FitsTheBoardBetweenTheBands) {
    struct Row {
        double w, h;
        int size, sq, bx, by;
    };
    // In the first row 800 - 118 - 140 leaves 542 pixels. Squares are whole pixels, so 542 / 8
    // gives 67 and a board of 536. The 6 left over are halved, by = 118 + 3 = 121, and the width
    // gives bx = (1000 - 536) / 2 = 232.
    const Row rows[] = {
        {1000, 800, 536, 67, 232, 121},  {360, 520, 256, 32, 52, 121},  // the smallest window
        {2000, 1400, 720, 90, 640, 329},                                // never above 720
        {1001, 800, 536, 67, 233, 121},  // an odd margin rounds half up
        {700, 1200, 656, 82, 22, 261},   // narrow and tall: the width decides
    };
    for (const Row& r : rows) {
        const BoardView v = laidOut(r.w, r.h);
        EXPECT_EQ(v.size, r.size) << r.w << "x" << r.h;
        EXPECT_EQ(v.sq, r.sq) << r.w << "x" << r.h;
        EXPECT_EQ(v.bx, r.bx) << r.w << "x" << r.h;
        EXPECT_EQ(v.by, r.by) << r.w << "x" << r.h;
    }
}

TEST(BoardLayout, SquaresMapToPixelsAndBackBothWaysUp) {
    for (bool flipped : {false, true}) {
        const BoardView v = laidOut(1000, 800, flipped);
        // a1 at the bottom-left, or at the top-right when the board is turned.
        const Point a1 = v.xy(SQ_A1);
        // xy() is the top-left corner of a square, so the lowest rank starts seven squares below
        // the board's top, not eight.
        EXPECT_EQ(a1, flipped ? (Point{232 + 7 * 67, 121}) : (Point{232, 121 + 7 * 67}));
        EXPECT_EQ(v.center(SQ_A1), (Point{a1.x + 33.5, a1.y + 33.5}));
        // Numbers run 16 to a rank but just eight of them are real squares, so onBoard() has to
        // skip the others.
        for (int square = 0; square < 128; ++square) {
            if (!onBoard(square)) continue;
            const Point c = v.center(square);
            const Point corner = v.xy(square);
            EXPECT_EQ(v.squareAt(c.x, c.y), square);
            EXPECT_EQ(v.squareAt(corner.x, corner.y), square);  // top-left edge is inside
        }
    }
}

// The left and top edges belong to the board, the right and bottom ones do not. At x = 232 + 536 =
// 768 a division by 67 would give file index 8, one past the last file.
TEST(BoardLayout, SquareAtIsOutsideOnTheFrameAndTheFarEdges) {
    const BoardView v = laidOut(1000, 800);
    const double right = v.bx + v.size;
    const double bottom = v.by + v.size;
    struct Row {
        double x, y;
        int square;
    };
    const Row rows[] = {
        {v.bx - 1.0, v.by + 10.0, -1},  // left frame band
        {v.bx + 10.0, v.by - 0.5, -1},  // top frame band
        {right, v.by + 10.0, -1},       // exactly on the right edge
        {v.bx + 10.0, bottom, -1},      // exactly on the bottom edge
        {right - 0.01, bottom - 0.01, SQ_H1},
        {double(v.bx), double(v.by), SQ_A8},
        {-50, -50, -1},
        {5000, 400, -1},
    };
    for (const Row& r : rows) EXPECT_EQ(v.squareAt(r.x, r.y), r.square) << r.x << "," << r.y;
}

TEST(BoardView, LegalMoveMarkers) {
    // Castling and pawn pushes get dots; captures and en passant onto an empty square rings.
    Position castling("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
    Position enPassant("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2");
    // The view is handed a pointer to the position, so both positions are declared before it and
    // outlive it.
    BoardView v;
    struct Row {
        Position* pos;
        const char* from;
        const char* to;
        MarkerKind kind;
    };
    // markerAt() tells the kind of marker and not whether the move is legal: a1 to a8 is blocked
    // by two pawns, yet it gets a ring because a black rook stands on a8. The pawn from e5 gets
    // one on the empty d6, where it captures en passant.
    const Row rows[] = {
        {&castling, "e1", "g1", MarkerKind::Dot},  {&castling, "e1", "c1", MarkerKind::Dot},
        {&castling, "e1", "d1", MarkerKind::Dot},  {&enPassant, "e5", "d6", MarkerKind::Ring},
        {&enPassant, "e5", "e6", MarkerKind::Dot}, {&castling, "a1", "a8", MarkerKind::Ring},
    };
    for (const Row& r : rows) {
        v.pos = r.pos;
        v.selected = squareIndex(r.from);
        EXPECT_EQ(v.markerAt(squareIndex(r.to)), r.kind) << r.from << r.to;
    }
}

// The losses are worked out from the pieces on the board against a full set, with no move history.
// byWhite holds what Black is missing, listed from queen down to pawn. In the last row Black lacks
// the queen, two knights and a pawn, and White a knight and a pawn.
TEST(BoardView, CapturedMaterial) {
    struct Row {
        const char* fen;
        std::vector<int> byWhite;
        std::vector<int> byBlack;
    };
    const Row rows[] = {
        {START_FEN.data(), {}, {}},
        // White promoted a pawn: two queens and seven pawns mean one pawn lost, no queen.
        {"rnbqkbnr/pppppppp/8/8/8/7Q/PPPPPPP1/RNBQKBNR w KQkq - 0 1", {}, {PAWN}},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         {QUEEN, ROOK, ROOK, BISHOP, BISHOP, KNIGHT, KNIGHT, PAWN, PAWN, PAWN, PAWN, PAWN, PAWN,
          PAWN, PAWN},
         {QUEEN, ROOK, ROOK, BISHOP, BISHOP, KNIGHT, KNIGHT, PAWN, PAWN, PAWN, PAWN, PAWN, PAWN,
          PAWN, PAWN}},
        {"r1b1kb1r/pp1ppppp/8/8/8/8/PPPP1PPP/R1BQKBNR w KQkq - 0 1",
         {QUEEN, KNIGHT, KNIGHT, PAWN},
         {KNIGHT, PAWN}},
    };
    for (const Row& r : rows) {
        const Captured c = BoardView::captured(Position(r.fen));
        EXPECT_EQ(c.byWhite, r.byWhite) << r.fen;
        EXPECT_EQ(c.byBlack, r.byBlack) << r.fen;
    }
}

// The key has to change with whatever alters the layer's picture, or a stale one would pass as
// current. It has to stay the same for selection, hints and other passing marks, or they would
// force a needless redraw.
TEST(BoardView, LayerKeyFollowsWhatTheLayerShowsOnly) {
    BoardView v = laidOut(1000, 800);
    const std::string base = v.layerKey();
    // Edits a copy, so each change is compared with base on its own and the order of the checks
    // does not matter.
    const auto changes = [&](auto edit) {
        BoardView copy = v;
        edit(copy);
        return copy.layerKey() != base;
    };
    EXPECT_TRUE(changes([](BoardView& c) { c.flipped = true; }));
    EXPECT_TRUE(changes([](BoardView& c) { c.theme = THEMES[1]; }));
    EXPECT_TRUE(changes([](BoardView& c) { c.coords = false; }));
    EXPECT_TRUE(changes([](BoardView& c) { c.layout(1000, 800, 2); }));
    // The squares stay 67 pixels here, since the height decides, but the board's left edge moves
    // from 232 to 237, and that alone must change the key.
    EXPECT_TRUE(changes([](BoardView& c) { c.layout(1010, 800, 1); }));
    EXPECT_FALSE(changes([](BoardView& c) {
        c.selected = SQ_E1;
        c.targets = {SQ_E1 + 16};
        // With 16 numbers to a rank, +31 is two ranks up and one file to the left: g1 to f3.
        c.hint = std::make_pair(SQ_G1, SQ_G1 + 31);
        c.hintT = 3;
        c.lastMove = packMove(SQ_E1 + 16, SQ_E1 + 48);
        c.wrong(SQ_A1);
        c.showLegal = false;
    }));
}

TEST(BoardView, HintArrowGeometry) {
    BoardView v = laidOut(1000, 800);
    v.hint = std::make_pair(squareIndex("e2"), squareIndex("e4"));  // straight up
    const ArrowGeometry g = v.hintArrow();
    const Point a = v.center(squareIndex("e2"));
    const Point b = v.center(squareIndex("e4"));
    // The length of the arrow's head, 0.38 * 67 = 25.46 pixels.
    const double h = 0.38 * v.sq;
    EXPECT_EQ(g.shaftFrom, a);
    EXPECT_NEAR(g.shaftTo.x, b.x, 1e-9);
    // Pixel y grows downwards, so adding moves back from the tip. The shaft ends 0.8 * h, about
    // 20.4 pixels, behind it, while the head reaches back h * cos(0.5), about 22.3, so the two
    // overlap and leave no gap.
    EXPECT_NEAR(g.shaftTo.y, b.y + 0.8 * h, 1e-9);
    EXPECT_NEAR(g.shaftWidth, 0.16 * v.sq, 1e-9);
    EXPECT_EQ(g.tip, b);
    // The head's back corners lie h behind the tip, 0.5 rad either side of the shaft.
    EXPECT_NEAR(g.left.y, b.y + h * std::cos(0.5), 1e-9);
    EXPECT_NEAR(g.right.y, b.y + h * std::cos(0.5), 1e-9);
    // The absolute value leaves open which of the two corners has the smaller x.
    EXPECT_NEAR(std::abs(g.left.x - g.right.x), 2 * h * std::sin(0.5), 1e-9);
}

TEST(BoardView, SlideEasesOnAnArc) {
    BoardView v = laidOut(1000, 800);
    Slide s{makePiece(PAWN, WHITE), squareIndex("e2"), squareIndex("e4"), 0};
    const Point from = v.xy(s.from);
    const Point to = v.xy(s.to);
    const double shift = 0.03 * v.sq;
    // The piece sits 0.03 of a square, about 2 pixels, up and left of the square's corner, at the
    // start of the slide as at its end.
    EXPECT_EQ(slideCorner(v, s), (Point{from.x - shift, from.y - shift}));
    s.age = SLIDE_SECONDS / 2;  // p = 0.5: three quarters of the way, lifted the most
    const Point mid = slideCorner(v, s);
    // In numbers: e2 has its corner at y = 523 and e4 at 389. Three quarters of the way is 422.5;
    // the shift takes off 2.01 and the lift 0.12 * 67 = 8.04, which leaves 412.45.
    EXPECT_NEAR(mid.y, from.y + (to.y - from.y) * 0.75 - shift - 0.12 * v.sq, 1e-9);
    s.age = 1;  // never past the destination
    const Point end = slideCorner(v, s);
    // On arrival the lift is gone and just the constant shift remains.
    EXPECT_NEAR(end.x, to.x - shift, 1e-9);
    EXPECT_NEAR(end.y, to.y - shift, 1e-9);
}

TEST(BoardView, WrongStartsTheFlash) {
    BoardView v;
    EXPECT_EQ(v.wrongT, 0);
    EXPECT_EQ(v.wrongSq, -1);
    v.wrong(SQ_E8);
    EXPECT_EQ(v.wrongT, 0.5);
    EXPECT_EQ(v.wrongSq, SQ_E8);
}

TEST(GrainRandom, ParkMillerSequenceWithoutOverflow) {
    // States computed independently with exact integers; the products pass 2^31 at once,
    // so 32-bit arithmetic would break the sequence from the second value on.
    GrainRandom random;
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) values.push_back(random.next());
    // next() returns the state divided by 2147483647, so multiplying back and rounding recovers
    // the integer. n counts from 1.
    const auto state = [&](int n) { return std::llround(values[n - 1] * 2147483647.0); };
    // With the Park-Miller multiplier 16807 this is 9 * 16807. The next product is 2542277241, and
    // taking off 2147483647 once gives 394793594.
    EXPECT_EQ(state(1), 151263);
    EXPECT_EQ(state(2), 394793594);
    EXPECT_EQ(state(280), 1158359056);  // the last value of the frame grain
    EXPECT_EQ(state(1000), 405995776);
}

// A theme made from a look wins over the saved id, and an id that is not known falls back to
// "wood".
TEST(BoardTheme, ThemeInForceAndLookTheme) {
    EXPECT_EQ(themeInForce(std::nullopt, "night").id, "night");
    EXPECT_EQ(themeInForce(std::nullopt, "no-such-theme").id, "wood");
    EXPECT_EQ(themeInForce(std::nullopt, "").id, "wood");

    const BoardTheme look =
        themeFromLook("winter-board", "Winter board", "#E8F4FF", "#5b8fd6", "#1c2f5c");
    // The id gains the prefix "om-" and the colours come out in lower case. The last argument
    // becomes the first background colour; the second one is supplied by themeFromLook().
    EXPECT_EQ(
        look,
        (BoardTheme{
            "om-winter-board", "Winter board", "#e8f4ff", "#5b8fd6", 0, {"#1c2f5c", "#05060c"}}));
    EXPECT_EQ(themeInForce(look, "night"), look);
    // A malformed palette colour falls back to the first theme's colour for that role.
    const BoardTheme odd = themeFromLook("x", "X", "#fff", "#5b8fd6", "blue");
    // "#fff" counts as malformed because it has three digits, and "blue" because it is a name.
    // Each role falls back by itself.
    EXPECT_EQ(odd.light, THEMES[0].light);
    EXPECT_EQ(odd.bg[0], THEMES[0].bg[0]);
}

TEST(BoardTheme, ShadeHex) {
    struct Row {
        const char* hex;
        double t;
        const char* expected;
    };
    // A positive t moves each channel towards 255, a negative one towards 0, by that share of the
    // distance. In the first row b5 is 181, and 181 + 74 * 0.07 = 186.18 rounds to 186, which is
    // ba. With -0.07 it is 181 * 0.93 = 168.33, or a8. A t of 0 still turns the digits to lower
    // case.
    const Row rows[] = {
        {"#b58863", 0.07, "#ba906e"}, {"#b58863", -0.07, "#a87e5c"},
        {"#808080", 0.5, "#c0c0c0"},   // 191.5 rounds up
        {"#030303", -0.5, "#020202"},  // 1.5 rounds up
        {"#F0D9B5", 0, "#f0d9b5"},    {"#123456", 1, "#ffffff"},
        {"#123456", -1, "#000000"},
    };
    for (const Row& r : rows) EXPECT_EQ(shadeHex(r.hex, r.t), r.expected) << r.hex << " " << r.t;
}

}  // namespace
}  // namespace hollmar
