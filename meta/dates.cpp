/*
 * Converts between date text, calendar dates, day numbers and millisecond timestamps. Date
 * arithmetic goes from text through parseDateKey to a day number and, in addDays, back through
 * civilFromDays and formatDateKey. Only dayKey and localMomentMs depend on the machine's time
 * zone. Invalid text gives nullopt from the parsers, an empty string from addDays and 0 from
 * dayCount.
 */
#include "hollmar/meta/dates.h"

#include <cstdio>
#include <ctime>

namespace hollmar::meta {

namespace {

// Does no bounds check, so callers test the text's length first. Signs and spaces are refused, and
// out is written only on success.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// Rounds towards negative infinity where plain division truncates towards zero: -1 by 1000 gives
// -1, not 0. This keeps eras and seconds right before their zero point.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

// Howard Hinnant's days_from_civil / civil_from_days.
std::int64_t daysFromCivil(CivilDate date) {
    // Years start in March here, so the leap day falls at the end: January and February belong to
    // the year before. For 2000-03-01, era is 5 and doe 0, giving 5 * 146097 - 719468 = 11017.
    const std::int64_t y = std::int64_t(date.year) - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t m = date.month;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The corrections take out leap days before dividing by 365. For 2004-02-29 doe is 1460: plain
    // division would give year 4, but 1459 / 365 gives 3, and the day stays in February.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February, which also need the year
    // raised by one.
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning 0 keeps the table index in range and leaves no valid day for a bad month.
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

std::optional<CivilDate> parseDateKey(std::string_view text) {
    CivilDate d;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (!digits(text, 0, 4, d.year) || !digits(text, 5, 2, d.month) || !digits(text, 8, 2, d.day))
        return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

// The year stays 0 in the result, so the caller has to fill it in before counting days.
std::optional<CivilDate> parseMonthDay(std::string_view text) {
    CivilDate d;
    if (text.size() != 5 || text[2] != '-') return std::nullopt;
    if (!digits(text, 0, 2, d.month) || !digits(text, 3, 2, d.day)) return std::nullopt;
    // A leap year allows every month-day there is.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(2000, d.month))
        return std::nullopt;
    return d;
}

// Keys sort as text only for years 0 to 9999, where the padding gives exactly four digits.
std::string formatDateKey(CivilDate date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string addDays(const std::string& dateKey, std::int64_t days) {
    const auto date = parseDateKey(dateKey);
    if (!date) return {};
    return formatDateKey(civilFromDays(daysFromCivil(*date) + days));
}

std::string dayKey(std::int64_t epochMs) {
    // Flooring puts a moment 1 ms before the epoch in second -1, so it keeps its own date.
    const std::time_t seconds = std::time_t(floorDiv(epochMs, 1000));
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &seconds) != 0) return {};
#else
    if (!localtime_r(&seconds, &local)) return {};
#endif
    return formatDateKey({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

std::int64_t localMomentMs(CivilDate date, int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0.
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // let the zone's rules say whether summer time applies
    const std::time_t t = std::mktime(&local);
    if (t == std::time_t(-1)) {
        // Outside what the C library can represent: fall back to the same wall time in UTC.
        return (daysFromCivil(date) * 86400 + hour * 3600 + minute * 60 + second) * 1000;
    }
    return std::int64_t(t) * 1000;
}

std::int64_t dayCount(const std::string& from, const std::string& to) {
    const auto a = parseDateKey(from);
    const auto b = parseDateKey(to);
    if (!a || !b) return 0;
    // The + 1 counts both ends. If the second date is earlier the result is 0 or negative, so 0
    // does not by itself mean unreadable text.
    return daysFromCivil(*b) - daysFromCivil(*a) + 1;
}

}  // namespace hollmar::meta
