/*
 * Reads the system clock through Qt, as epoch milliseconds and as date keys whose text order is
 * date order.
 */
#include "hollmar/platform/system_clock.h"

#include <QDateTime>

namespace hollmar {

std::int64_t SystemClock::epochMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

std::string SystemClock::localDateKey() const {
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// At 01:00 in a UTC+2 zone this still gives the previous day.
std::string SystemClock::utcDateKey() const {
    return QDateTime::currentDateTimeUtc()
        .date()
        .toString(QStringLiteral("yyyy-MM-dd"))
        .toStdString();
}

}  // namespace hollmar
