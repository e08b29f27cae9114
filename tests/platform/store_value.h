#pragma once
// Values written by the durability test's writer: a counter, a filler whose length and
// content follow from it (so a torn write spanning pages shows), and a checksum.
#include <cstdint>
#include <optional>
#include <string>

namespace hollmar::test {

inline std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

inline std::string storeValueFor(std::uint64_t n) {
    std::string text = std::to_string(n) + ":";
    std::uint64_t x = n * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t length = 500 + n * 7919 % 6000;  // crosses page boundaries
    for (std::size_t i = 0; i < length; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        text += char('a' + (x >> 59));
    }
    return text + ":" + std::to_string(fnv1a(text));
}

// The counter of a complete value; nullopt for anything else.
inline std::optional<std::uint64_t> storeValueCounter(const std::string& value) {
    const auto colon = value.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (value[i] < '0' || value[i] > '9') return std::nullopt;
        n = n * 10 + std::uint64_t(value[i] - '0');
    }
    if (storeValueFor(n) != value) return std::nullopt;
    return n;
}

}  // namespace hollmar::test
