#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hollmar {

// Colours and unlock threshold of one board theme. Colours are "#rrggbb".
struct BoardTheme {
    std::string id;    // stored in the saved data as the chosen theme
    std::string name;  // shown on the Boards screen and in the puzzle result line
    std::string light;
    std::string dark;
    int solved = 0;                 // solved puzzles needed before it can be chosen
    std::array<std::string, 2> bg;  // window background: inner and outer gradient colour
    bool operator==(const BoardTheme&) const = default;
};

// The built-in themes in display order; the first one is the fallback.
inline const std::array<BoardTheme, 6> THEMES{{
    {"wood", "Wood", "#f0d9b5", "#b58863", 0, {"#3a2a1c", "#140d07"}},
    {"green", "Tournament", "#eeeed2", "#769656", 0, {"#24341f", "#0b1209"}},
    {"blue", "Ocean", "#dee3e6", "#7f9cb0", 10, {"#1c2a3a", "#080e16"}},
    {"purple", "Royal", "#ece4f5", "#8a6fb5", 30, {"#2a1f3e", "#0e0916"}},
    {"marble", "Marble", "#e8e6e1", "#9a958c", 60, {"#2c2b29", "#0e0d0c"}},
    {"night", "Night", "#c9cbd6", "#4f566e", 100, {"#161a2a", "#05060c"}},
}};

// The theme made from an equipped board look: light squares in the palette's light colour,
// dark squares in its base colour, its deep colour inside the background. A palette colour
// that is not "#rrggbb" is replaced by the fallback theme's colour for the same role.
BoardTheme themeFromLook(std::string_view itemId, std::string_view itemName, std::string_view light,
                         std::string_view base, std::string_view deep);

// The theme in force: the look's theme when a look is equipped, else the built-in theme
// with the saved id, else the first built-in theme.
BoardTheme themeInForce(const std::optional<BoardTheme>& look, std::string_view savedId);

// Lightens (t > 0, towards white) or darkens (t < 0, towards black) "#rrggbb" by t in
// -1..1, halves rounded up. A colour that is not "#rrggbb" counts as black.
std::string shadeHex(std::string_view hex, double t);

}  // namespace hollmar
