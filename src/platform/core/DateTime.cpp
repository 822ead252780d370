#include "platform/core/DateTime.h"

#include <cmath>

namespace valto {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
}

DateTime DateTime::fromQDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const qint64 ms = dt.time().msecsSinceStartOfDay();
    return DateTime(double(kEpoch.daysTo(d)) + double(ms) / double(kMsPerDay));
}

DateTime DateTime::fromDate(const QDate& d)
{
    return DateTime(double(kEpoch.daysTo(d)));
}

DateTime DateTime::now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

QDateTime DateTime::toQDateTime() const
{
    // Before the epoch the fraction still counts forward from midnight, as the server stores it.
    const double whole = std::floor(m_days);
    qint64 ms = std::llround((m_days - whole) * double(kMsPerDay));
    qint64 day = qint64(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDate DateTime::date() const
{
    return toQDateTime().date();
}

DateTime DateTime::truncated() const
{
    return DateTime(std::floor(m_days));
}

} // namespace valto
