/*
 * Checks how session rows become NAME=value lines and how single values are read back from those
 * lines. The functions work on plain lists, so no database or module is needed. Names are matched
 * without regard to case, the first of several equal names wins, and an unusable value gives the
 * default 1.
 */
#include "session/SessionParameters.h"

#include <gtest/gtest.h>

using namespace valto::session;

// The marker is cut out wherever it stands, not just at the front, and what surrounds it is
// joined: LANG*BDE*UAGE becomes LANGUAGE.
TEST(SessionParameters, RowNamesLoseEveryMarkerInExactCase)
{
    struct Case {
        const char* rowName;
        const char* expected;
    };
    const Case cases[] = {
        {"*BDE*SERVER NAME", "SERVER NAME"},
        {"*BDE*A*BDE*B", "AB"},
        {"LANG*BDE*UAGE", "LANGUAGE"},
        {"*bde*LANGUAGE", "*bde*LANGUAGE"}, // lower case is not the marker
        {"*BDE*", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parameterNameFromRow(QString::fromUtf8(c.rowName)), QString::fromUtf8(c.expected)) << c.rowName;
}

TEST(SessionParameters, LinesKeepRowOrderEmptyValuesAndJoinWithCrLf)
{
    const std::vector<SessionRow> rows = {
        {"*BDE*SERVER NAME", "ORCL"},
        {"*BDE*SCHEMA CACHE DIR", ""},
        {"*BDE*LANGUAGE", "2"},
        {"*BDE*LANGUAGE", "3"},
    };
    // Nothing is sorted, merged or dropped here. The caller's row order decides which duplicate
    // counts.
    const QStringList lines = parameterLinesFromRows(rows);
    EXPECT_EQ(lines, QStringList({"SERVER NAME=ORCL", "SCHEMA CACHE DIR=", "LANGUAGE=2", "LANGUAGE=3"}));
    EXPECT_EQ(joinParameterLines(lines), "SERVER NAME=ORCL\r\nSCHEMA CACHE DIR=\r\nLANGUAGE=2\r\nLANGUAGE=3");
    // Duplicate names: the first line (lower n_value) is the one lookups find.
    EXPECT_EQ(languageFromParameters(lines), 2);
    // A name with nothing after the equals sign is present and empty, which differs from an absent
    // name, reported as no value.
    EXPECT_EQ(parameterValue(lines, "schema cache dir"), QString(""));
    EXPECT_FALSE(parameterValue(lines, "PASSWORD").has_value());
    EXPECT_TRUE(parameterLinesFromRows({}).isEmpty());
}

// Surrounding blanks are accepted, but 2,5 is rejected as a whole and not cut to 2.
TEST(SessionParameters, LanguageDefaultsToOneUnlessAnInteger)
{
    struct Case {
        QStringList lines;
        int expected;
    };
    const Case cases[] = {
        {{"LANGUAGE=2"}, 2},
        {{"LANGUAGE=3"}, 3},
        {{"LANGUAGE= 2 "}, 2},
        {{"LANGUAGE=7"}, 7}, // handed over without a range test
        {{"LANGUAGE=abc"}, 1},
        {{"LANGUAGE=2,5"}, 1},
        {{"LANGUAGE="}, 1},
        {{"LANGUAGE"}, 1},
        {{}, 1},
        {{"language=2"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageFromParameters(c.lines), c.expected) << c.lines.join('|').toStdString();
}

// The result is a double, so 2,5 keeps its fraction, while 2.5 is refused entirely and gives 1.
TEST(SessionParameters, DefaultCompanyReadsWithDecimalCommaAndFallsBackToOne)
{
    struct Case {
        QStringList lines;
        double expected;
    };
    const Case cases[] = {
        {{"DEFAULT COMPANY=5"}, 5.0},
        {{"DEFAULT COMPANY=2,5"}, 2.5},
        {{"DEFAULT COMPANY=-3"}, -3.0},
        {{"DEFAULT COMPANY=2.5"}, 1.0}, // the full stop is not the module's decimal separator
        {{"DEFAULT COMPANY=X1"}, 1.0},
        {{"DEFAULT COMPANY="}, 1.0},
        {{"SERVER NAME=ORCL"}, 1.0},
        {{"DEFAULT COMPANY=7", "DEFAULT COMPANY=8"}, 7.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(defaultCompanyFromParameters(c.lines), c.expected) << c.lines.join('|').toStdString();
}
