/*
 * Exercises FormatSettings in both directions: numbers and dates into text through format strings,
 * and typed text back into numbers. A default object gives Brazilian notation, with a decimal
 * comma, a dot between thousands and the day first; two tests change the separators to show that
 * they come from the object.
 */
#include "platform/core/DisplayFormat.h"

#include <QLocale>
#include <gtest/gtest.h>

#include "platform/report/QtPrinters.h"

using valto::FormatSettings;

TEST(DisplayFormat, NumberNotation)
{
    const FormatSettings st;
    // A format holds up to three sections, for positive, negative and zero. A section for
    // negatives supplies its own sign, so -3 under "0;(0)" gives "(3)" with no minus. Halves round
    // away from zero (0.5 gives 1), '#' drops digits that are not needed (0.25 gives ",25"), and a
    // value that rounds to zero loses its sign.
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
        {-0.001, "0.00", "0,00"},
        {10.5, "0.0 'kg'", "10,5 kg"},
        // ';' inside quotes is text, not a section break
        {5, "0 \"un;id\"", "5 un;id"},
        {-5, "0 'a;b';(0)", "(5)"},
        // an empty negative or zero section falls back to the positive one
        {-5, "#,##0.00;;\"-\"", "-5,00"},
        {0, "0.0;(0.0);", "0,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(st.formatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;

    FormatSettings dotted;
    // The dot and comma in a format mark positions, not characters, so the same "#,##0.00" now
    // yields a space and a dot.
    dotted.decimalSeparator = QLatin1Char('.');
    dotted.thousandSeparator = QLatin1Char(' ');
    EXPECT_EQ(dotted.formatNumber(1234.5, "#,##0.00"), "1 234.50");
}

TEST(DisplayFormat, DateNotation)
{
    const FormatSettings st;
    // The single-digit day, month, minute and second and the 45 ms show whether each part is
    // padded to the width its letters ask for.
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"dd/MM/yyyy", "05/03/2024"},
        {"dd/mm/yyyy hh:mm", "05/03/2024 14:07"},
        {"d/m/yy hh:nn:ss", "5/3/24 14:07:09"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"'dia' dd", "dia 05"},
        {"hh 'h' mm", "14 h 07"},     // quoted text keeps "mm" after the hour meaning minutes
        {"hh dd mm", "14 05 03"},     // another part in between ends it
        {"dddd, d 'de' mmmm", "terça-feira, 5 de março"},
        {"c", "05/03/2024 14:07:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(st.formatDateTime(dt, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;
    // At exactly midnight "c" leaves the time out, while the table's last row shows it with one.
    EXPECT_EQ(st.formatDateTime(dt.date().startOfDay(), "c"), "05/03/2024");

    FormatSettings iso;
    iso.dateSeparator = QLatin1Char('-');
    // The slash stands for dateSeparator, so this format prints dashes.
    iso.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(iso.formatDate(QDate(2026, 3, 7)), "2026-03-07");
}

TEST(DisplayFormat, QtNotationOfADateFormat)
{
    const FormatSettings f;
    // Kept to prove at the end that formatting never changes the program's default locale.
    const QLocale before;
    // Qt writes months as MM and minutes as mm, so the month letters are raised here but left
    // alone after hh in the next case. Separators come out quoted as literal text, and an
    // apostrophe inside a literal is doubled.
    EXPECT_EQ(f.toQtFormat(QStringLiteral("dd/mm/yyyy")), QStringLiteral("dd'/'MM'/'yyyy"));
    EXPECT_EQ(f.toQtFormat(QStringLiteral("hh:mm \"o'k\"")), QStringLiteral("hh':'mm' o''k'"));
    EXPECT_EQ(f.formatDate(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
    // 46371.75 is 15 December 2026 at 18:00, since 0.75 of a day is 18 hours.
    EXPECT_EQ(f.formatDate(valto::DateTime(46371.75)), QStringLiteral("15/12/2026"));
    EXPECT_EQ(f.formatDateTime(valto::DateTime(46371.75), QStringLiteral("dd/mm/yyyy hh:mm")),
              QStringLiteral("15/12/2026 18:00"));
    EXPECT_EQ(f.formatDateTime(valto::DateTime(46371.75), QStringLiteral("hh:nn:ss 'h'")),
              QStringLiteral("18:00:00 h"));
    EXPECT_EQ(QLocale(), before);
}

TEST(DisplayFormat, FixedAndShortestNumbers)
{
    const FormatSettings f;
    struct Case { double value; int decimals; bool thousands; const char* text; } cases[] = {
        {1234.5, 2, true, "1.234,50"},
        {1234.5, 2, false, "1234,50"},
        {-1234567.891, 2, true, "-1.234.567,89"},
        {999, 0, true, "999"},
        {1000, 0, true, "1.000"},
        {0.004, 2, false, "0,00"},
        {-0.004, 2, false, "0,00"},
        {-5, 0, false, "-5"},
        {12.5, 0, false, "13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.formatFloat(c.value, c.decimals, c.thousands), QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(f.formatShortest(3.0), QStringLiteral("3"));
    EXPECT_EQ(f.formatShortest(3.5), QStringLiteral("3,5"));
    // The binary sum is slightly above 0.3; the shortest form hides that tail.
    EXPECT_EQ(f.formatShortest(0.1 + 0.2), QStringLiteral("0,3"));
}

TEST(DisplayFormat, ReadingNumbers)
{
    const FormatSettings f;
    // A thousands separator is refused when reading, even in the notation formatNumber writes. So
    // "12.5" is an error and is not taken as 125.
    struct Case { const char* text; bool ok; double value; } cases[] = {
        {"12,5", true, 12.5}, {"-3", true, -3}, {" 7 ", true, 7}, {"1e3", true, 1000},
        {"1.234,5", false, 0}, {"12.5", false, 0}, {"", false, 0}, {"abc", false, 0},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so the check fails if strToFloat leaves
        // the flag untouched. Refused text must also give 0.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(f.strToFloat(QString::fromUtf8(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = false;
    EXPECT_EQ(f.strToInt(QStringLiteral("3"), &ok), 3);
    EXPECT_TRUE(ok);
    f.strToInt(QStringLiteral("3,5"), &ok);
    EXPECT_FALSE(ok);
}
