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
