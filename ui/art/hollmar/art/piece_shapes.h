#pragma once
#include <span>
#include <string_view>

namespace hollmar {

// The three kinds of element a piece design is made of.
enum class ElementKind {
    Body,        // closed path or circle: body gradient fill, outlined in the stroke colour
    DetailLine,  // open path stroked in the detail colour, not filled
    DetailDot,   // circle filled with the detail colour, not outlined
};

// One element in the 100 x 100 box (y downwards): a path when `d` is set, else a circle.
struct PieceElement {
    ElementKind kind;
    std::string_view d;
    double cx = 0, cy = 0, r = 0;
};

struct PieceDesign {
    char letter;                             // "p", "n", "b", "r", "q" or "k"
    std::span<const PieceElement> elements;  // in painting order
};

// The pedestal shared by all six designs.
inline constexpr std::string_view BASE_PATH =
    "M24 80h52a4 4 0 0 1 4 4v3a3 3 0 0 1-3 3H23a3 3 0 0 1-3-3v-3a4 4 0 0 1 4-4z";

extern const std::span<const PieceDesign> PIECE_SHAPES;

// The design for a piece letter, or nullptr for a letter that is not one of "pnbrqk".
const PieceDesign* pieceDesign(char letter);

}  // namespace hollmar
