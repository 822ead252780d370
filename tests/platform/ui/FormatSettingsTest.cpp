/*
 * Pins down number and date formatting with a default FormatSettings: comma for decimals, dot for
 * thousands, day before month. The tests go both ways, from value to text and from text to value,
 * and the last one also makes sure that formatting leaves Qt's default locale alone.
 */
#include "platform/ui/FormatSettings.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace valto::ui;

TEST(FormatSettings, FloatFormatting)
{
    const FormatSettings f;
    // Rounding decides the odd cases: -0.004 at two decimals becomes zero and loses its sign, and
    // 12.5 at none goes up to 13, where rounding half to even would give 12.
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
}

TEST(FormatSettings, ReadingNumbers)
{
    const FormatSettings f;
    // Grouped text is refused, so what formatFloat writes with thousands on, such as "1.234,50",
    // cannot be read back by strToFloat.
    struct Case { const char* text; bool ok; double value; } cases[] = {
        {"12,5", true, 12.5}, {"-3", true, -3}, {" 7 ", true, 7}, {"1e3", true, 1000},
        {"1.234,5", false, 0}, {"12.5", false, 0}, {"", false, 0}, {"abc", false, 0},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of what is expected, so a call that forgets to set the flag fails
        // the case.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(f.strToFloat(QString::fromUtf8(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = false;
    EXPECT_EQ(f.strToInt(QStringLiteral("3"), &ok), 3);
    EXPECT_TRUE(ok);
    f.strToInt(QStringLiteral("3,5"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(f.formatShortest(3.0), QStringLiteral("3"));
    EXPECT_EQ(f.formatShortest(3.5), QStringLiteral("3,5"));
    // The sum is 0.30000000000000004 as a double; the shortest form must not show that tail.
    EXPECT_EQ(f.formatShortest(0.1 + 0.2), QStringLiteral("0,3"));
}

TEST(FormatSettings, DatesUseModuleFormatOnly)
{
    const FormatSettings f;
    const QLocale before;
    EXPECT_EQ(f.toQtFormat(QStringLiteral("dd/mm/yyyy")), QStringLiteral("dd'/'MM'/'yyyy"));
    EXPECT_EQ(f.formatDate(QDate(2026, 3, 7)), QStringLiteral("07/03/2026"));
    EXPECT_EQ(f.formatDate(valto::DateTime(46371.75)), QStringLiteral("15/12/2026"));
    // The same "mm" is the month after "dd/" and the minutes after "hh:". The fraction .75 of a
    // day is 18:00.
    EXPECT_EQ(f.formatDateTime(valto::DateTime(46371.75), QStringLiteral("dd/mm/yyyy hh:mm")),
              QStringLiteral("15/12/2026 18:00"));
    EXPECT_EQ(f.formatDateTime(valto::DateTime(46371.75), QStringLiteral("hh:nn:ss 'h'")),
              QStringLiteral("18:00:00 h"));
    EXPECT_EQ(QLocale(), before);
}
