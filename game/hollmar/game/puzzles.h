#pragma once
// The puzzle collection, its three sets, puzzle ids and the daily choice. Plain data and
// arithmetic: puzzle play itself lives in the game controller.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hollmar/core/board.h"

namespace hollmar {

class Clock;

// One puzzle: the side to move in `fen` mates in at most `n` of its own moves, and `move`
// (UCI text) is the only first move that does.
struct Puzzle {
    std::string_view fen;
    int n = 0;
    std::string_view move;
};

inline constexpr int PUZZLE_COUNT = 523;

// The collection in its fixed order. That order breaks the ties of the sets' sort, so it
// fixes every puzzle id and the daily sequence: never reorder it.
extern const std::array<Puzzle, PUZZLE_COUNT> PUZZLES;

// Set s holds the records with n = s + 1, by ascending piece count, ties in collection
// order. SETS and DAILY_POOL are built before main from PUZZLES; do not read them from
// another file's static initialisers.
extern const std::array<std::vector<Puzzle>, 3> SETS;
// Whether SETS has a puzzle at (set, index); any ints are safe to ask.
bool puzzleExists(int set, int index);
inline constexpr std::array<std::string_view, 3> SET_NAMES = {"Mate in 1", "Mate in 2",
                                                              "Mate in 3"};

// Set 1, then set 2, then set 0, each in set order.
extern const std::vector<Puzzle> DAILY_POOL;

// 2026-01-01 00:00 UTC in milliseconds since 1970; day 0 of the daily sequence.
inline constexpr std::int64_t DAILY_EPOCH = 1767225600000;
// The daily step through the pool: 7919 mod 523 = 74, and 523 is prime, so 523
// consecutive days visit every puzzle once.
inline constexpr int DAILY_STEP = 7919;

// "1-0" for the first "Mate in 1" puzzle: set + 1, "-", index within the set.
std::string puzzleId(int set, int index);

// Index into DAILY_POOL for a date key "YYYY-MM-DD". Dates before the epoch count back
// and still land in 0..522. A key that is not a date counts as the epoch day.
int dailyIndex(std::string_view dateKey);

// The local calendar date of the device clock, "YYYY-MM-DD".
std::string todayKey(const Clock& clock);

// The date key of the calendar day before `dateKey` ("2026-03-01" -> "2026-02-28"); empty
// for a key that is not a date.
std::string dayBefore(std::string_view dateKey);

}  // namespace hollmar
