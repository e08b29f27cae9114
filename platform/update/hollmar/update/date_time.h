#pragma once
#include <string_view>

namespace hollmar {

// Whether the text is an RFC 3339 date-time: YYYY-MM-DD "T" hh:mm:ss[.frac] then "Z" or
// +hh:mm / -hh:mm ("T" and "Z" in either case). Day numbers are checked against the
// month and leap years; second 60 (a leap second) is allowed as the RFC allows it.
bool isRfc3339DateTime(std::string_view text);

}  // namespace hollmar
