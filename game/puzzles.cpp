/*
 * Sorts the built-in puzzles into three sets by mate length and joins those sets into the pool for
 * the daily puzzle. A date key in the form "YYYY-MM-DD" is turned into a day number, which selects
 * a place in that pool. The same day numbers let the streak logic find the previous date across
 * month and year ends.
 */
#include "hollmar/game/puzzles.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "hollmar/ports/clock.h"

namespace hollmar {

constexpr std::array<Puzzle, PUZZLE_COUNT> PUZZLES = {{
#include "data/puzzles.inc"
}};

namespace {

// A mate in n goes to set n - 1, and fewer pieces come first. The stable sort keeps table order
// among equal counts; a puzzle's place here becomes part of its saved id, so reordering the table
// would move solved marks to other puzzles.
std::array<std::vector<Puzzle>, 3> buildSets() {
    std::array<std::vector<Puzzle>, 3> sets;
    for (const Puzzle& p : PUZZLES) {
        if (p.n >= 1 && p.n <= 3) sets[p.n - 1].push_back(p);
    }
    for (auto& set : sets) {
        std::stable_sort(set.begin(), set.end(), [](const Puzzle& a, const Puzzle& b) {
            return pieceCount(a.fen) < pieceCount(b.fen);
        });
    }
    return sets;
}

std::vector<Puzzle> buildDailyPool() {
    std::vector<Puzzle> pool;
    for (int set : {1, 2, 0}) pool.insert(pool.end(), SETS[set].begin(), SETS[set].end());
    return pool;
}

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The day is checked against 31 whatever the month, so "2023-02-31" passes and later counts as 3
// March.
bool parseDateKey(std::string_view key, Date& date) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
    auto number = [&](std::size_t at, std::size_t len, int& out) {
        const char* first = key.data() + at;
        auto [end, ec] = std::from_chars(first, first + len, out);
        return ec == std::errc() && end == first + len;
    };
    return number(0, 4, date.year) && number(5, 2, date.month) && number(8, 2, date.day) &&
           date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

// Days since 1970-01-01 of a proleptic Gregorian date. A day past the month's end rolls
// into the next month, as a calendar date built from parts does.
std::int64_t daysFromCivil(Date date) {
    // Years are counted from March, which puts the leap day last. For 1970-01-01, y is 1969, the
    // era 4, the year of the era 369 and the day of the year 306; that makes 584388 + 135080 -
    // 719468 = 0.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t monthFromMarch = (date.month + 9) % 12;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    Date date;
    date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

constexpr std::int64_t MS_PER_DAY = 86400000;

}  // namespace

const std::array<std::vector<Puzzle>, 3> SETS = buildSets();
// Must stay below SETS, which it reads while globals are initialized in order of definition.
const std::vector<Puzzle> DAILY_POOL = buildDailyPool();

bool puzzleExists(int set, int index) {
    return set >= 0 && set < static_cast<int>(SETS.size()) && index >= 0 &&
           index < static_cast<int>(SETS[static_cast<std::size_t>(set)].size());
}

// The set is counted from 1 but the index from 0: set 0, index 4 gives "1-4".
std::string puzzleId(int set, int index) {
    return std::to_string(set + 1) + "-" + std::to_string(index);
}

int dailyIndex(std::string_view dateKey) {
    Date date;
    if (!parseDateKey(dateKey, date)) return 0;
    // Both moments are whole UTC midnights, so the division is exact (no rounding needed).
    const std::int64_t days = (daysFromCivil(date) * MS_PER_DAY - DAILY_EPOCH) / MS_PER_DAY;
    // Matches the pool's size only while every record's n is 1 to 3, since buildSets drops others.
    const std::int64_t size = PUZZLE_COUNT;
    // The remainder is negative for days before the epoch; with a size of 10, -3 becomes 7.
    return static_cast<int>(((days * DAILY_STEP) % size + size) % size);
}

std::string todayKey(const Clock& clock) {
    return clock.localDateKey();
}

// "2024-03-01" gives "2024-02-29"; an unreadable key gives an empty text.
std::string dayBefore(std::string_view dateKey) {
    Date date;
    if (!parseDateKey(dateKey, date)) return {};
    const Date previous = civilFromDays(daysFromCivil(date) - 1);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", previous.year, previous.month, previous.day);
    return text;
}

}  // namespace hollmar
