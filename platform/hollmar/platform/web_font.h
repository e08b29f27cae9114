#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hollmar {

// Unpacks a web font into the plain TrueType/OpenType file that every font back-end reads
// (Qt's Windows back-ends read nothing else): WOFF2 with the woff2 library, WOFF with
// zlib. A plain TrueType/OpenType file comes back unchanged. nullopt for anything else,
// damaged input, or a font that would unpack to more than WEB_FONT_MAX_SIZE bytes.
std::optional<std::string> unpackWebFont(std::string_view data);

inline constexpr std::size_t WEB_FONT_MAX_SIZE = 16u << 20;

}  // namespace hollmar
