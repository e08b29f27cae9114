#pragma once
#include <cstdint>
#include <string>

namespace hollmar {

// Wall-clock time as the game needs it: a millisecond epoch clock and date keys of the
// form YYYY-MM-DD (compared as text).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t epochMs() const = 0;
    virtual std::string localDateKey() const = 0;
    virtual std::string utcDateKey() const = 0;
};

}  // namespace hollmar
