#pragma once
#include <string>
#include <utility>
#include <vector>

#include "hollmar/game/piece_colors.h"

namespace hollmar {

// The SVG document of one piece: the design for `letter` ("pnbrqk") in the black or white
// member of `set`. A shading layer paints every element with the body gradient and the
// outline; a highlight layer over it repeats the body shapes with a white sheen on their
// left side. Gradient ids ("g" + "w"/"b" + letter, plus "h" for the sheen) are unique
// within the document only. Gives an empty text for an unknown letter.
// Colours that are not "#rrggbb" are replaced by the standard set's colour for the same
// role, so text from outside never reaches the document.
std::string pieceSvg(char letter, bool black, const PieceColorSet& set = PIECE_COLORS);

// The twelve documents of a colour set keyed "wp", "bp", "wn", ... "bk": for each letter of
// "pnbrqk" first white, then black.
std::vector<std::pair<std::string, std::string>> pieceDocuments(
    const PieceColorSet& set = PIECE_COLORS);

}  // namespace hollmar
