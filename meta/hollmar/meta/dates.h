#pragma once
// Calendar arithmetic of the rewards layer. A date key is the local date as "YYYY-MM-DD"
// and a month-day "MM-DD"; both compare as text. Day differences are counted on the
// proleptic Gregorian calendar, so a daylight-saving hour can never shift them, and
// local time is asked of the C library only where a moment meets the calendar.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hollmar::meta {

struct CivilDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    bool operator==(const CivilDate&) const = default;
};

inline constexpr std::int64_t DAY_MS = 86'400'000;

// Days since 1970-01-01 (negative before). Days past a month's end run on into the next
// month, so a window ending on "02-29" of a common year ends on 1 March.
std::int64_t daysFromCivil(CivilDate date);
CivilDate civilFromDays(std::int64_t days);

// A real date written exactly as YYYY-MM-DD; nullopt for anything else ("2027-02-29").
std::optional<CivilDate> parseDateKey(std::string_view text);
// "MM-DD" of a day that exists in some year ("02-29" included); nullopt otherwise.
std::optional<CivilDate> parseMonthDay(std::string_view text);
std::string formatDateKey(CivilDate date);
bool isLeapYear(int year);
int daysInMonth(int year, int month);

// The key of the calendar date `days` after (or before) the given one.
std::string addDays(const std::string& dateKey, std::int64_t days);

// `dayKey`: the local date of a moment (milliseconds since the epoch).
std::string dayKey(std::int64_t epochMs);
// The moment of a local wall-clock time on a date; a time that a daylight-saving change
// skips is read as the same time after the change.
std::int64_t localMomentMs(CivilDate date, int hour, int minute = 0, int second = 0);

// `dayCount`: days from the first date to the second, both counted (1 for the same day).
// Text that is not a date key counts as 0 days apart.
std::int64_t dayCount(const std::string& from, const std::string& to);

}  // namespace hollmar::meta
