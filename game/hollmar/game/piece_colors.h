#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace hollmar {

// Colours of one side's pieces, each "#rrggbb".
struct PieceColor {
    std::string fill;    // body colour, middle stop of the body gradient
    std::string stroke;  // outline of every body shape
    std::string detail;  // detail lines and dots drawn over the body
    bool operator==(const PieceColor&) const = default;
};

struct PieceColorSet {
    PieceColor white;
    PieceColor black;
    bool operator==(const PieceColorSet&) const = default;
};

// The standard colour set.
inline const PieceColorSet PIECE_COLORS{
    {"#fbf6ec", "#2f2820", "#2f2820"},
    {"#3a352f", "#110f0c", "#b9ada0"},
};

// The set in force while a piece look is equipped, from the look's palette colours.
PieceColorSet pieceColorsFromLook(std::string_view light, std::string_view deep,
                                  std::string_view accent);

// Reads "#rrggbb" (either case) into 0xrrggbb; anything else gives nothing.
std::optional<unsigned> parseHex(std::string_view hex);
// 0xrrggbb as "#rrggbb" in lower case.
std::string formatHex(unsigned rgb);

// Blends colour a towards colour b by t (0: a, 1: b), channel by channel, halves rounded up.
// A colour that is not "#rrggbb" counts as black.
std::string mixHex(std::string_view a, std::string_view b, double t);

}  // namespace hollmar
