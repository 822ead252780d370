#pragma once

#include <QDateTime>
#include <QMetaType>
#include <compare>

namespace valto {

// A date-time as whole days since 1899-12-30 plus the fraction of the day (0.125 = three hours).
// Local wall-clock time, no time zone: the server and the module compare readings directly.
class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_days(days) {}

    constexpr double days() const { return m_days; }

    static DateTime fromQDateTime(const QDateTime& dt);
    static DateTime fromDate(const QDate& d);
    static DateTime now();
    // The dates Oracle's DATE holds, January 1st 4712 BC to December 31st 9999, as day numbers.
    static double firstDay();
    static double lastDay();
    // A finite day number within those dates.
    bool isValid() const;
    // Throws valto::Exception naming the value when it is not valid: a NaN, an infinity or a
    // day number past the dates a database stores is damaged data, never shown as some date.
    QDateTime toQDateTime() const;
    QDate date() const;
    // Whole days only (Oracle's trunc(d)).
    DateTime truncated() const;

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    double m_days = 0.0;
};

} // namespace valto

// Bound parameters carry it, so a driver can tell a date from a number of days.
Q_DECLARE_METATYPE(valto::DateTime)
