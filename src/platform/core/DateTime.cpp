/*
 * Converts between Qt dates and a count of days from kEpoch whose fraction is the time of day.
 * Building from a Qt value divides its milliseconds by kMsPerDay; toQDateTime checks the range,
 * splits the number with floor and multiplies back. date() goes through toQDateTime and throws for
 * the same values, while truncated() works on the bare number without a check.
 */
#include "platform/core/DateTime.h"

#include "platform/core/Exception.h"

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
    // 18:00 on 1899-12-31 becomes 1 + 0.75 = 1.75.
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

double DateTime::firstDay()
{
    return double(kEpoch.daysTo(QDate(-4712, 1, 1)));
}

double DateTime::lastDay()
{
    return double(kEpoch.daysTo(QDate(9999, 12, 31)));
}

bool DateTime::isValid() const
{
    // NaN fails both comparisons.
    return m_days >= firstDay() && m_days < lastDay() + 1;
}

QDateTime DateTime::toQDateTime() const
{
    if (!isValid())
        throw Exception(QStringLiteral("The day number %1 is not a date: dates run from 4712 BC to 31/12/9999")
                            .arg(m_days, 0, 'g', 17));
    // Before the epoch the fraction still counts forward from midnight, as the server stores it.
    const double whole = std::floor(m_days);
    // -1.25 splits into -2 and 0.75, which is 18:00 on 1899-12-28. Rounding undoes the inexact
    // division but can reach a full day, which is carried below.
    qint64 ms = std::llround((m_days - whole) * double(kMsPerDay));
    qint64 day = qint64(whole);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    // The last millisecond of the last day stays on it.
    if (double(day) > lastDay()) {
        day = qint64(lastDay());
        ms = kMsPerDay - 1;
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
