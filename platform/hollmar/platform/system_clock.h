#pragma once
#include "hollmar/ports/clock.h"

namespace hollmar {

// The clock port on the system's wall clock and local time zone.
class SystemClock final : public Clock {
  public:
    std::int64_t epochMs() const override;
    std::string localDateKey() const override;
    std::string utcDateKey() const override;
};

}  // namespace hollmar
