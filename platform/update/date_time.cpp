/*
 * Checks date-time text in one pass from left to right. isRfc3339DateTime owns the position;
 * digits and expect move it only when they succeed, and the first part that does not fit ends the
 * check. Each number is tested for range before the next is read, which daysInMonth needs, as it
 * uses the month to index its table.
 */
#include "hollmar/update/date_time.h"

namespace hollmar {

namespace {

// Reads exactly `width` digits at `pos` and moves past them; -1 when they are not there.
int digits(std::string_view s, std::size_t& pos, std::size_t width) {
    if (pos + width > s.size()) return -1;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    pos += width;
    return value;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// Century years are leap only when 400 divides them: 2000 has 29 days in February, 1900 has 28.
// The month must be 1 to 12.
int daysInMonth(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

bool isRfc3339DateTime(std::string_view s) {
    std::size_t pos = 0;
    const int year = digits(s, pos, 4);
    if (year < 0 || !expect(s, pos, '-')) return false;
    const int month = digits(s, pos, 2);
    if (month < 1 || month > 12 || !expect(s, pos, '-')) return false;
    const int day = digits(s, pos, 2);
    // The lower bound also catches the -1 that digits returns for missing digits.
    if (day < 1 || day > daysInMonth(year, month)) return false;
    if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't')) return false;
    ++pos;
    const int hour = digits(s, pos, 2);
    if (hour < 0 || hour > 23 || !expect(s, pos, ':')) return false;
    const int minute = digits(s, pos, 2);
    if (minute < 0 || minute > 59 || !expect(s, pos, ':')) return false;
    const int second = digits(s, pos, 2);
    if (second < 0 || second > 60) return false;
    if (pos < s.size() && s[pos] == '.') {
        const std::size_t start = ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        // A dot needs at least one digit after it: "12:00:00.Z" is refused.
        if (pos == start) return false;
    }
    if (pos >= s.size()) return false;
    if (s[pos] == 'Z' || s[pos] == 'z') return pos + 1 == s.size();
    if (s[pos] != '+' && s[pos] != '-') return false;
    ++pos;
    const int offsetHour = digits(s, pos, 2);
    if (offsetHour < 0 || offsetHour > 23 || !expect(s, pos, ':')) return false;
    const int offsetMinute = digits(s, pos, 2);
    // The offset must end the text, so anything after it is refused, as after "Z".
    return offsetMinute >= 0 && offsetMinute <= 59 && pos == s.size();
}

}  // namespace hollmar
