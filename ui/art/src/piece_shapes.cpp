/*
 * Holds the drawings of the six chess pieces as constant tables. Small helpers turn path texts and
 * circles into elements, each piece lists its elements in an array, and DESIGNS ties the arrays to
 * their letters. Other code reaches them as a whole through PIECE_SHAPES or singly through
 * pieceDesign().
 */
#include "hollmar/art/piece_shapes.h"

#include <array>

namespace hollmar {

namespace {

constexpr PieceElement body(std::string_view d) {
    return {ElementKind::Body, d};
}
constexpr PieceElement bodyCircle(double cx, double cy, double r) {
    return {ElementKind::Body, {}, cx, cy, r};
}
constexpr PieceElement line(std::string_view d) {
    return {ElementKind::DetailLine, d};
}
constexpr PieceElement dot(double cx, double cy, double r) {
    return {ElementKind::DetailDot, {}, cx, cy, r};
}

// The array's size is deduced from the list. Later elements are painted over earlier ones, so the
// detail lines come last.
constexpr std::array PAWN{
    bodyCircle(50, 28, 12),
    body("M41 42h18l-2 5c7 8 11 19 12 33H31c1-14 5-25 12-33z"),
    body(BASE_PATH),
    line("M40 45h20"),
};

constexpr std::array KNIGHT{
    body("M30 80C27 60 31 40 39 27l3-15 8 8c11 2 21 12 27 25 2 5 0 9-4 9l-11-2c-4 0-6 2-7 5 "
         "7 7 12 15 14 23z"),
    body(BASE_PATH),
    dot(55, 31, 3.2),                // eye
    dot(71, 47, 1.8),                // nostril
    line("M40 30c-3 10-4 22-3 34"),  // mane
};

constexpr std::array BISHOP{
    bodyCircle(50, 11, 5),   body("M50 16c-14 11-18 25-14 35h28c4-10 0-24-14-35z"),
    body("M36 52h28v6H36z"), body("M38 58h24c2 8 4 14 6 22H32c2-8 4-14 6-22z"),
    body(BASE_PATH),         line("M55 26l-9 13"),
};

constexpr std::array ROOK{
    body("M27 16h11v8h6v-8h12v8h6v-8h11v18l-7 7H34l-7-7z"),
    body("M34 41h32l-2 39H36z"),
    body(BASE_PATH),
    line("M34 41h32M36 76h28"),
};

// The crown comes first so that the five balls cover its points: the point at (21, 30) lies under
// the ball centred on (21, 28).
constexpr std::array QUEEN{
    body("M28 70L21 30l10 22 5-30 8 25 6-28 6 28 8-25 5 30 10-22-7 40z"),
    bodyCircle(21, 28, 5),
    bodyCircle(36, 20, 5),
    bodyCircle(50, 15, 5),
    bodyCircle(64, 20, 5),
    bodyCircle(79, 28, 5),
    body("M28 70h44l-2 10H30z"),
    body(BASE_PATH),
    line("M30 76h40"),
};

constexpr std::array KING{
    body("M46 4h8v8h8v8h-8v12h-8V20h-8v-8h8z"),
    body("M30 66c-11-17 2-35 20-31 18-4 31 14 20 31z"),
    body("M30 66h40l-2 14H32z"),
    body(BASE_PATH),
    line("M32 73h36M50 36v28"),
};

constexpr std::array<PieceDesign, 6> DESIGNS{{
    {'p', PAWN},
    {'n', KNIGHT},
    {'b', BISHOP},
    {'r', ROOK},
    {'q', QUEEN},
    {'k', KING},
}};

}  // namespace

const std::span<const PieceDesign> PIECE_SHAPES{DESIGNS};

// Lower case only: 'N' gives nullptr. The result points into a constant table and stays valid
// while the program runs.
const PieceDesign* pieceDesign(char letter) {
    for (const PieceDesign& d : DESIGNS) {
        if (d.letter == letter) return &d;
    }
    return nullptr;
}

}  // namespace hollmar
