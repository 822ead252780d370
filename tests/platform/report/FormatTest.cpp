/*
 * Checks the text a field value becomes for its type and format, with dates day first and a
 * decimal comma.
 */
#include "platform/report/Format.h"

#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

using namespace valto::report;

TEST(FormatTest, FieldValuesByType)
{
    const valto::FormatSettings st;
    const double days = valto::DateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))).days();
    EXPECT_EQ(formatValue(days, FieldType::DateTime, {}, st), "05/03/2024");
    // The fraction is the time of day: 0.125 × 24 hours is 03:00. A whole number of days prints no
    // time.
    EXPECT_EQ(formatValue(days + 0.125, FieldType::DateTime, {}, st), "05/03/2024 03:00");
    EXPECT_EQ(formatValue(QDate(2024, 12, 31), FieldType::Auto, {}, st), "31/12/2024");
    EXPECT_EQ(formatValue(2.5, FieldType::Auto, {}, st), "2,5");
    EXPECT_EQ(formatValue(40, FieldType::Auto, {}, st), "40");
    // A null value stays empty instead of printing as 0,00.
    EXPECT_EQ(formatValue(QVariant(), FieldType::Float, "0.00", st), "");
    EXPECT_EQ(formatValue(QString("123A"), FieldType::Text, {}, st), "123A");
    // numbers stored as text in a float field still take the number format
    EXPECT_EQ(formatValue(QString("1234.5"), FieldType::Float, "#,##0.00", st), "1.234,50");
}
