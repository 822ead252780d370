#include "platform/report/Format.h"

#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

using namespace valto::report;

TEST(FormatTest, NumbersUseTheModuleSeparators)
{
    const FormatSettings st;
    struct Case {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {1234.5, "0.000", "1234,500"},
        {0.5, "#,##0", "1"},
        {-1234.5, "#,##0.0", "-1.234,5"},
        {-3, "0;(0)", "(3)"},
        {0, "0.00;-0.00;\"zero\"", "zero"},
        {42, "Total: ,0", "Total: 42"},
        {12345, "Total:,0", "Total:12.345"},
        {7, "000", "007"},
        {0.25, "#.##", ",25"},
        {1.5, "0.##", "1,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.format), st), QString::fromUtf8(c.expected)) << c.format;
}

TEST(FormatTest, DatesInDesignerNotation)
{
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(formatDateTime(dt, "dd/mm/yyyy"), "05/03/2024");
    EXPECT_EQ(formatDateTime(dt, "dd/mm/yyyy hh:mm"), "05/03/2024 14:07");
    EXPECT_EQ(formatDateTime(dt, "d/m/yy hh:nn:ss"), "5/3/24 14:07:09");
    EXPECT_EQ(formatDateTime(dt, "'dia' dd"), "dia 05");
}

TEST(FormatTest, FieldValuesByType)
{
    const FormatSettings st;
    const double days = valto::DateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(0, 0))).days();
    EXPECT_EQ(formatValue(days, FieldType::DateTime, {}, st), "05/03/2024");
    EXPECT_EQ(formatValue(days + 0.125, FieldType::DateTime, {}, st), "05/03/2024 03:00");
    EXPECT_EQ(formatValue(QDate(2024, 12, 31), FieldType::Auto, {}, st), "31/12/2024");
    EXPECT_EQ(formatValue(2.5, FieldType::Auto, {}, st), "2,5");
    EXPECT_EQ(formatValue(40, FieldType::Auto, {}, st), "40");
    EXPECT_EQ(formatValue(QVariant(), FieldType::Float, "0.00", st), "");
    EXPECT_EQ(formatValue(QString("123A"), FieldType::Text, {}, st), "123A");
    // numbers stored as text in a float field still take the number format
    EXPECT_EQ(formatValue(QString("1234.5"), FieldType::Float, "#,##0.00", st), "1.234,50");
}
