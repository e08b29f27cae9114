/*
 * Holds the geometry of the drawn board: it fits the board to the window and converts between
 * squares and pixels in both directions. Everything else here, such as arrows, sliding pieces and
 * hit tests, builds on the origin and square size that layout() sets, so layout() has to run
 * first. Squares are numbered rank * 16 + file, and flipping the board changes only the
 * conversion, not the numbers.
 */
#include "hollmar/game/board_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

namespace hollmar {

void BoardView::layout(double width, double height, double scale) {
    W = width;
    H = height;
    dpr = scale;
    const double room = std::min({W - 44, H - top - bottomSpace, 720.0});
    // Never an empty board, even for a window below the shell's minimum size.
    size = std::max(8, static_cast<int>(std::floor(room / 8)) * 8);
    sq = size / 8;
    bx = roundHalfUp((W - size) / 2);
    by = roundHalfUp(top + std::max(0.0, (H - top - bottomSpace - size) / 2));
}

// Gives the top-left corner. Square 0 is at column 0, row 7, or at column 7, row 0 when flipped.
// squareAt() must mirror any change made here.
Point BoardView::xy(int square) const {
    const int file = square & 7;
    const int rank = square >> 4;
    const int column = flipped ? 7 - file : file;
    const int row = flipped ? rank : 7 - rank;
    return {static_cast<double>(bx + column * sq), static_cast<double>(by + row * sq)};
}

Point BoardView::center(int square) const {
    const Point corner = xy(square);
    return {corner.x + sq / 2.0, corner.y + sq / 2.0};
}

int BoardView::squareAt(double x, double y) const {
    const double column = std::floor((x - bx) / sq);
    const double row = std::floor((y - by) / sq);
    // Tested while still floating point, so a far-off or NaN coordinate returns -1 and is never
    // cast to int.
    if (!(column >= 0 && column <= 7 && row >= 0 && row <= 7)) return -1;
    const int c = static_cast<int>(column);
    const int r = static_cast<int>(row);
    const int file = flipped ? 7 - c : c;
    const int rank = flipped ? r : 7 - r;
    return rank * 16 + file;
}

void BoardView::wrong(int square) {
    wrongT = 0.5;
    wrongSq = square;
}

double BoardView::frameWidth() const {
    return std::max(14, roundHalfUp(sq * 0.36));
}

// Joins the values into one string that changes whenever one of them does. The separators keep
// neighbouring numbers from running together.
std::string BoardView::layerKey() const {
    std::ostringstream key;
    key << W << '|' << H << '|' << dpr << '|' << theme.id << '|' << flipped << '|' << coords << '|'
        << bx << '|' << by << '|' << sq;
    return key.str();
}

int BoardView::pieceAt(int square) const {
    if (!pos || !isBoardSquare(square)) return 0;
    return pos->b[square];
}

MarkerKind BoardView::markerAt(int target) const {
    if (pieceAt(target) != 0) return MarkerKind::Ring;
    // A pawn moving to another file onto an empty square captures en passant.
    const bool pawn = pieceType(pieceAt(selected)) == PAWN;
    if (pawn && fileOf(target) != fileOf(selected)) return MarkerKind::Ring;
    return MarkerKind::Dot;
}

ArrowGeometry BoardView::hintArrow() const {
    ArrowGeometry g;
    if (!hint) return g;
    const Point a = center(hint->first);
    const Point b = center(hint->second);
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    const double h = 0.38 * sq;
    g.shaftFrom = a;
    // The shaft stops 0.8 h short of the tip. The head's sides, set at 0.5 radians, reach back
    // about 0.88 h, so the two overlap without a gap.
    g.shaftTo = {b.x - h * 0.8 * std::cos(angle), b.y - h * 0.8 * std::sin(angle)};
    g.shaftWidth = 0.16 * sq;
    g.tip = b;
    g.left = {b.x - h * std::cos(angle - 0.5), b.y - h * std::sin(angle - 0.5)};
    g.right = {b.x - h * std::cos(angle + 0.5), b.y - h * std::sin(angle + 0.5)};
    return g;
}

// Counts what is missing from a full set, not actual captures. Six black pawns on the board put
// two pawns in byWhite. A promoted pawn also counts as missing, while a second queen adds nothing.
Captured BoardView::captured(const Position& position) {
    static constexpr std::array<int, 5> ORDER{QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    static constexpr std::array<int, 7> FULL{0, 8, 2, 2, 2, 1, 0};
    std::array<int, 7> white{};
    std::array<int, 7> black{};
    for (int square = 0; square < 128; ++square) {
        if (!onBoard(square)) continue;
        const int code = position.b[square];
        const int type = pieceType(code);
        if (type == EMPTY || type == KING) continue;
        (pieceColor(code) == BLACK ? black : white)[type]++;
    }
    Captured out;
    for (int type : ORDER) {
        for (int n = black[type]; n < FULL[type]; ++n) out.byWhite.push_back(type);
        for (int n = white[type]; n < FULL[type]; ++n) out.byBlack.push_back(type);
    }
    return out;
}

double hintOpacity(double hintT) {
    // Full strength, 0.85, from hintT 0.5 upwards, then a straight fall to 0: 0.25 gives 0.425.
    return std::clamp(2 * hintT, 0.0, 1.0) * 0.85;
}

Point slideCorner(const BoardView& view, const Slide& slide) {
    // Capped at 1, so a slide past its time rests at the target. Halfway through, the piece has
    // covered 0.75 of the path and is lifted by 0.12 of a square.
    const double p = std::min(1.0, slide.age / SLIDE_SECONDS);
    const double eased = 1 - (1 - p) * (1 - p);
    const double lift = std::sin(p * std::numbers::pi) * 0.12 * view.sq;
    const Point from = view.xy(slide.from);
    const Point to = view.xy(slide.to);
    const double shift = 0.03 * view.sq;
    return {from.x + (to.x - from.x) * eased - shift,
            from.y + (to.y - from.y) * eased - shift - lift};
}

}  // namespace hollmar
