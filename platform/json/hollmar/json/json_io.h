#pragma once
// One reader for every JSON text that comes from the store or the network. It never
// throws: text that is too large, too deeply nested or not JSON gives nullopt.
//
// The depth bound matters beyond memory: nlohmann's copy and dump recurse, so a value
// nested thousands of levels deep would overflow the stack later, far from the parser.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace hollmar {

inline constexpr std::size_t JSON_MAX_BYTES = 1 << 20;  // 1 MiB: the bound of every JSON answer
inline constexpr int JSON_MAX_DEPTH = 64;               // nested arrays and objects

struct JsonLimits {
    std::size_t maxBytes = JSON_MAX_BYTES;
    int maxDepth = JSON_MAX_DEPTH;
};

std::optional<nlohmann::json> parseJson(std::string_view text, JsonLimits limits = {});
// Keeps the order of object fields as written (records written back in a fixed order).
std::optional<nlohmann::ordered_json> parseOrderedJson(std::string_view text,
                                                       JsonLimits limits = {});

// Compact text; invalid UTF-8 in strings is replaced (U+FFFD) instead of throwing.
std::string dumpJson(const nlohmann::json& value);
std::string dumpJson(const nlohmann::ordered_json& value);

// A whole number within [lo, hi], written as an integer or as a float without a fraction;
// nullopt for anything else (other types, fractions, values out of range).
std::optional<std::int64_t> wholeIn(const nlohmann::json& value, std::int64_t lo, std::int64_t hi);

}  // namespace hollmar
