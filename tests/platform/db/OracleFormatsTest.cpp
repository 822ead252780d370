/*
 * Checks the conversions between Oracle format strings and values by calling them directly, with
 * no database involved. Each test walks a table of cases, and those for dates get both their
 * inputs and their expected day numbers from the days helper. Where a conversion can refuse its
 * input, the table expects nullopt, and the loop compares presence before it compares values.
 */
#include "platform/core/DateTime.h"
#include "platform/db/OracleFormats.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace valto::db;

namespace {

// The time becomes the fraction of the day number, so 12:00 adds 0.5. Left out, the time is
// midnight and the result a whole number.
double days(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return valto::DateTime::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s))).days();
}

TEST(OracleFormats, NumbersFillTheirPattern)
{
    // The width is one place per format position plus one for the sign: "9G990D00" has eight
    // positions, so 1234.5 fills nine characters, a blank followed by 1,234.50. FM drops that
    // padding but not the overflow rule, which is why 123456 gives six '#' with and without it.
    const struct {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        // a position for the sign, padded to the format's width; G and D are , and .
        {1234.5, "9G990D00", " 1,234.50"},
        {12, "9,999", "    12"},
        {0.5, "999D99", "    .50"},
        {5, "$999", "   $5"},
        // FM: no padding; 0 forces a digit where 9 would leave none
        {-0.5, "FM990.00", "-0.50"},
        {1234567.891, "FM9G999G990D00", "1,234,567.89"},
        {0, "FM990", "0"},
        {0, "FM999", "0"},
        // too many digits: one '#' per position of the format and the sign
        {123456, "9,999", "######"},
        {123456, "FM9,999", "######"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oracle::formatNumber(c.value, QString::fromLatin1(c.format)).toStdString(), c.expected)
            << c.value << " " << c.format;
}

TEST(OracleFormats, NumberFormatsAreTheOnesOfDigits)
{
    for (const char* f : {"FM990.00", "99G999D99", "$999", "0"})
        EXPECT_TRUE(oracle::isNumberFormat(QString::fromLatin1(f))) << f;
    // FM alone is refused because it only modifies a format and brings no digit position; a single
    // foreign letter, as in "99X", spoils the whole format.
    for (const char* f : {"", "FM", "DD/MM/YYYY", "99X"})
        EXPECT_FALSE(oracle::isNumberFormat(QString::fromLatin1(f))) << f;
}

TEST(OracleFormats, DatesAsText)
{
    // The hour differs between the 12- and 24-hour clocks, and day, month, minute and second are
    // single digits, so lost zero padding shows.
    const double afternoon = days(2024, 3, 5, 13, 7, 9);
    // One FM acts on the elements after it as well: both day and month lose their zero in
    // 5/3/2024. Midnight is hour 12 on the 12-hour clock. Quoted text is copied as it stands, and
    // a quote left open makes the whole format unrecognized.
    const struct {
        double day;
        const char* format;
        std::optional<const char*> expected;   // nullopt: format not recognized
    } cases[] = {
        {afternoon, "DD/MM/YYYY HH24:MI:SS", "05/03/2024 13:07:09"},
        {afternoon, "FMDD/MM/YYYY", "5/3/2024"},
        {afternoon, "HH:MI", "01:07"},
        {days(2024, 3, 5), "HH12", "12"},
        {afternoon, "RR-MM", "24-03"},
        {afternoon, "\"Dia\" DD.MM.YY", "Dia 05.03.24"},
        {afternoon, "DD/MON/YYYY", std::nullopt},
        {afternoon, "\"Dia DD", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = oracle::formatDate(c.day, QString::fromLatin1(c.format));
        // Must be an ASSERT: with EXPECT, an unexpected text would go on to dereference an empty
        // expected value.
        ASSERT_EQ(text.has_value(), c.expected.has_value()) << c.format;
        if (text) {
            EXPECT_EQ(text->toStdString(), *c.expected) << c.format;
        }
    }
}

TEST(OracleFormats, DatesFromText)
{
    // A missing time means midnight. Separators allow one-digit days and months, as in 5/3/24,
    // while "05032024" is cut by the widths of DD, MM and YYYY. A day the month does not have is
    // refused, not carried over into March.
    const struct {
        const char* text;
        const char* format;
        std::optional<double> expected;   // nullopt: refused
    } cases[] = {
        {"05/03/2024 13:07:09", "DD/MM/YYYY HH24:MI:SS", days(2024, 3, 5, 13, 7, 9)},
        // the format's trailing elements may be left out, not the text's
        {"05/03/2024", "DD/MM/YYYY HH24:MI:SS", days(2024, 3, 5)},
        {"05/03/2024 10:00", "DD/MM/YYYY", std::nullopt},
        // two-digit years: below 50 this century
        {"5/3/24", "DD/MM/YY", days(2024, 3, 5)},
        {"05/03/75", "DD/MM/RR", days(1975, 3, 5)},
        {"05032024", "DDMMYYYY", days(2024, 3, 5)},
        {"31/02/2024", "DD/MM/YYYY", std::nullopt},
        {"ab/03/2024", "DD/MM/YYYY", std::nullopt},
        {"05/03/2024", "DD/MON/YYYY", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> day = oracle::parseDate(QString::fromLatin1(c.text), QString::fromLatin1(c.format));
        ASSERT_EQ(day.has_value(), c.expected.has_value()) << c.text << " " << c.format;
        if (day) {
            EXPECT_DOUBLE_EQ(*day, *c.expected) << c.text << " " << c.format;
        }
    }
}

TEST(OracleFormats, DatesTruncatedToTheirUnit)
{
    // Each unit gives a different result for this moment: May lies in the quarter that begins on 1
    // April, and the 30 seconds are what MI removes. Blanks around the unit and its letter case do
    // not matter.
    const double moment = days(2024, 5, 17, 13, 47, 30);
    const struct {
        const char* unit;
        std::optional<double> expected;   // nullopt: unknown unit
    } cases[] = {
        {"DD", days(2024, 5, 17)},
        {" mm ", days(2024, 5, 1)},
        {"Q", days(2024, 4, 1)},
        {"YYYY", days(2024, 1, 1)},
        {"HH24", days(2024, 5, 17, 13)},
        {"MI", days(2024, 5, 17, 13, 47)},
        {"XX", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> day = oracle::truncDate(moment, QString::fromLatin1(c.unit));
        ASSERT_EQ(day.has_value(), c.expected.has_value()) << c.unit;
        if (day) {
            // Hours and minutes are seldom exact binary fractions of a day, so the comparison
            // allows for the last bits.
            EXPECT_DOUBLE_EQ(*day, *c.expected) << c.unit;
        }
    }
}

} // namespace
