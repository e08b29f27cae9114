/*
 * Reads and writes "#rrggbb" colours as packed 24-bit numbers, blends two of them channel by
 * channel, and builds the two piece colour sets out of three look colours.
 */
#include "hollmar/game/piece_colors.h"

#include <algorithm>
#include <cmath>

namespace hollmar {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Channels are rounded half up; the tiny bias keeps x.5 from landing just below the half
// after floating-point mixing.
int roundChannel(double v) {
    return std::clamp(static_cast<int>(std::floor(v + 0.5 + 1e-9)), 0, 255);
}

}  // namespace

std::optional<unsigned> parseHex(std::string_view hex) {
    // Short forms such as "#fff" are refused; exactly six digits must follow the '#'.
    if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const int d = hexDigit(hex[i]);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<unsigned>(d);
    }
    return v;
}

std::string formatHex(unsigned rgb) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out = "#";
    // Takes six hex digits from bit 23 down, so anything above 24 bits is ignored.
    for (int shift = 20; shift >= 0; shift -= 4) out += DIGITS[(rgb >> shift) & 15];
    return out;
}

// An unreadable colour counts as black. With t at 0.5, "#000000" and "#ffffff" give 127.5 per
// channel, which rounds to 128 and yields "#808080"; a t outside 0 to 1 overshoots and is clamped.
std::string mixHex(std::string_view a, std::string_view b, double t) {
    const unsigned ca = parseHex(a).value_or(0);
    const unsigned cb = parseHex(b).value_or(0);
    unsigned out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double x = (ca >> shift) & 255;
        const double y = (cb >> shift) & 255;
        out |= static_cast<unsigned>(roundChannel(x * (1 - t) + y * t)) << shift;
    }
    return formatHex(out);
}

PieceColorSet pieceColorsFromLook(std::string_view light, std::string_view deep,
                                  std::string_view accent) {
    return {
        {std::string(light), "#1d1a17", std::string(deep)},
        {std::string(deep), "#07060a", std::string(accent)},
    };
}

}  // namespace hollmar
