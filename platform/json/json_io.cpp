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

}  // namespace hollmar
