/*
 * Checks the conversion between DateTime, which holds a day number with the time as its fraction,
 * and QDateTime, including both ends of the supported range and values outside it.
 */
#include "platform/core/DateTime.h"

#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using valto::DateTime;

TEST(DateTime, RoundTripsThroughQDateTime)
{
    // Day 0 is 30 December 1899, and three hours are 3/24 = 0.125 of a day.
    struct Case { QDateTime qt; double days; } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1899, 12, 30), QTime(3, 0)), 0.125},
        {QDateTime(QDate(2026, 12, 15), QTime(0, 0)), 46371.0},
        {QDateTime(QDate(2026, 12, 15), QTime(12, 0)), 46371.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DateTime::fromQDateTime(c.qt).days(), c.days) << c.qt.toString().toStdString();
        EXPECT_EQ(DateTime(c.days).toQDateTime(), c.qt);
    }
}

TEST(DateTime, EndOfDayDoesNotRollIntoNextDate)
{
    // One second before midnight is a fraction of about 0.99999, where careless rounding would
    // give the next day.
    const QDateTime last(QDate(2026, 3, 1), QTime(23, 59, 59));
    const DateTime dt = DateTime::fromQDateTime(last);
    EXPECT_EQ(dt.toQDateTime(), last);
    EXPECT_EQ(dt.truncated().toQDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

// A stored day number no database date has is refused naming it, never turned into some date.
TEST(DateTime, DayNumbersPastTheDatesADatabaseHoldsAreAnError)
{
    // NaN and the infinities have no day at all, 9.3e18 is beyond a signed 64-bit integer, and the
    // last two sit just outside the range.
    const double cases[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 9.3e18, DateTime::lastDay() + 1,
                            DateTime::firstDay() - 0.5};
    for (const double days : cases) {
        SCOPED_TRACE(days);
        EXPECT_FALSE(DateTime(days).isValid());
        try {
            DateTime(days).toQDateTime();
            ADD_FAILURE() << "converted";
        } catch (const valto::Exception& e) {
            EXPECT_TRUE(e.message().contains(u"is not a date")) << e.message().toStdString();
        }
        EXPECT_THROW(valto::formats().formatDateTime(DateTime(days), QStringLiteral("dd/mm/yyyy")), valto::Exception);
    }
    // This is 0.864 ms before midnight; it must stay on the last day as 23:59:59.999 and not reach
    // year 10000.
    EXPECT_EQ(DateTime(DateTime::lastDay() + 0.99999999).toQDateTime(),
              QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_EQ(DateTime(DateTime::firstDay()).toQDateTime().date(), QDate(-4712, 1, 1));
}
