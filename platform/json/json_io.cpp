#include "hollmar/json/json_io.h"

#include <exception>

namespace hollmar {

namespace {

template <typename Json>
std::optional<Json> parseBounded(std::string_view text, JsonLimits limits) {
    if (text.size() > limits.maxBytes) return std::nullopt;
    try {
        bool tooDeep = false;
        // The callback sees the depth of each container as it opens; discarding the too
        // deep one keeps the parser from building it, and the flag rejects the whole text.
        auto guard = [&](int depth, nlohmann::json::parse_event_t event, Json&) {
            if ((event == nlohmann::json::parse_event_t::object_start ||
                 event == nlohmann::json::parse_event_t::array_start) &&
                depth >= limits.maxDepth) {
                tooDeep = true;
                return false;
            }
            return !tooDeep;
        };
        Json value = Json::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/false);
        if (tooDeep || value.is_discarded()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

template <typename Json>
std::string dumpReplacing(const Json& value) {
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "null";
    }
}

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, JsonLimits limits) {
    return parseBounded<nlohmann::json>(text, limits);
}

std::optional<nlohmann::ordered_json> parseOrderedJson(std::string_view text, JsonLimits limits) {
    return parseBounded<nlohmann::ordered_json>(text, limits);
}

std::string dumpJson(const nlohmann::json& value) {
    return dumpReplacing(value);
}
std::string dumpJson(const nlohmann::ordered_json& value) {
    return dumpReplacing(value);
}

std::optional<std::int64_t> wholeIn(const nlohmann::json& value, std::int64_t lo, std::int64_t hi) {
    if (value.is_number_unsigned()) {
        // Parsed text gives every non-negative integer as unsigned: both bounds apply here too.
        const auto u = value.get<std::uint64_t>();
        if (hi < 0 || u > std::uint64_t(hi) || (lo > 0 && u < std::uint64_t(lo)))
            return std::nullopt;
        return std::int64_t(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < lo || i > hi) return std::nullopt;
        return i;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 compares equal to double(INT64_MAX) but does not fit: refuse it before the cast.
        constexpr double TWO_63 = 9223372036854775808.0;
        if (!(d >= double(lo) && d <= double(hi)) || d >= TWO_63 || d != double(std::int64_t(d)))
            return std::nullopt;
        return std::int64_t(d);
    }
    return std::nullopt;
}

}  // namespace hollmar
