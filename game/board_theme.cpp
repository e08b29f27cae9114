/*
 * Builds a board theme from a look's colours, and chooses between such a look, the saved theme and
 * the first built-in one.
 */
#include "hollmar/game/board_theme.h"

#include "hollmar/game/piece_colors.h"

namespace hollmar {

namespace {

// Valid colours are parsed and written out again, so they all end up in one format.
std::string colorOr(std::string_view value, const std::string& fallback) {
    const auto rgb = parseHex(value);
    return rgb ? formatHex(*rgb) : fallback;
}

}  // namespace

BoardTheme themeFromLook(std::string_view itemId, std::string_view itemName, std::string_view light,
                         std::string_view base, std::string_view deep) {
    const BoardTheme& fallback = THEMES.front();
    return {
        "om-" + std::string(itemId),
        std::string(itemName),
        colorOr(light, fallback.light),
        colorOr(base, fallback.dark),
        0,
        {colorOr(deep, fallback.bg[0]), "#05060c"},
    };
}

BoardTheme themeInForce(const std::optional<BoardTheme>& look, std::string_view savedId) {
    if (look) return *look;
    for (const BoardTheme& theme : THEMES) {
        if (theme.id == savedId) return theme;
    }
    // An unknown saved id falls back to the first theme, so THEMES must not be empty.
    return THEMES.front();
}

// For example, -0.25 mixes in black with weight 0.25.
std::string shadeHex(std::string_view hex, double t) {
    // Towards black for negative amounts, towards white for positive ones.
    return t < 0 ? mixHex(hex, "#000000", -t) : mixHex(hex, "#ffffff", t);
}

}  // namespace hollmar
