/*
 * Derives board themes and colours from hex strings. A theme built from a look falls back, colour
 * by colour, on the first entry of THEMES, which is also the last resort when choosing the theme
 * in force, so that table must not be empty.
 */
#include "hollmar/board/board_theme.h"

#include <algorithm>
#include <cmath>

#include "hollmar/art/piece_colors.h"

namespace hollmar {

namespace {

// A value that parses is returned rewritten by formatHex, not as it was typed.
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
    return THEMES.front();
}

std::string shadeHex(std::string_view hex, double t) {
    // Text that does not parse counts as black.
    const unsigned rgb = parseHex(hex).value_or(0);
    unsigned out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double c = (rgb >> shift) & 255;
        // Negative t darkens, positive t lightens: 100 becomes 93 at -0.07 and 110.85, rounded to
        // 111, at 0.07.
        const double v = t < 0 ? c * (1 + t) : c + (255 - c) * t;
        // Halves round up; the bias keeps an exact half from falling just short of it.
        const int rounded = std::clamp(static_cast<int>(std::floor(v + 0.5 + 1e-9)), 0, 255);
        out |= static_cast<unsigned>(rounded) << shift;
    }
    return formatHex(out);
}

}  // namespace hollmar
