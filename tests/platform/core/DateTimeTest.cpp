#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

using valto::DateTime;

TEST(DateTime, RoundTripsThroughQDateTime)
{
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
    const QDateTime last(QDate(2026, 3, 1), QTime(23, 59, 59));
    const DateTime dt = DateTime::fromQDateTime(last);
    EXPECT_EQ(dt.toQDateTime(), last);
    EXPECT_EQ(dt.truncated().toQDateTime(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}
