#pragma once
// The eight strength levels of the computer opponent. Each field is an option of
// Engine::think; an empty field leaves that option absent.
#include <array>
#include <optional>
#include <string_view>

namespace hollmar {

struct Level {
    std::string_view name;
    std::optional<int> depth;
    std::optional<int> noise;
    std::optional<double> randomMove;
    std::optional<int> timeMs;
};

inline constexpr int LEVEL_COUNT = 8;
inline constexpr int DEFAULT_LEVEL = 3;

inline constexpr std::array<Level, LEVEL_COUNT> LEVELS = {{
    {"Rookie", 1, 260, 0.3, std::nullopt},
    {"Beginner", 1, 130, 0.1, std::nullopt},
    {"Casual", 2, 70, 0.03, std::nullopt},
    {"Club player", 3, 35, std::nullopt, std::nullopt},
    {"Strong", 4, 14, std::nullopt, std::nullopt},
    {"Expert", std::nullopt, std::nullopt, std::nullopt, 500},
    {"Master", std::nullopt, std::nullopt, std::nullopt, 1200},
    {"Champion", std::nullopt, std::nullopt, std::nullopt, 2500},
}};

// A level index outside the table is brought into range, so a stray value can never
// start a search without a depth or time bound.
constexpr int clampLevel(int level) {
    return level < 0 ? 0 : (level >= LEVEL_COUNT ? LEVEL_COUNT - 1 : level);
}

}  // namespace hollmar
