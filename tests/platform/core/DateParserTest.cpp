/*
 * Checks DateParser::parse against tables of typed text: one of accepted spellings with the date
 * each gives, one of refused input with the reason. Order is day, month, year, and a refusal must
 * also leave the returned date invalid.
 */
#include "platform/core/DateParser.h"

#include <gtest/gtest.h>

using valto::DateParser;
using Status = DateParser::Status;

TEST(DateParser, ReadsDatesAsTheyAreTyped)
{
    // Separators may be slash, dash or dot, or be left out when the text has six or eight digits.
    // Two-digit years belong to the 2000s, so 99 gives 2099 and not 1999.
    struct Case { const char* text; QDate date; } cases[] = {
        {"06/03/2024", QDate(2024, 3, 6)},
        {"06032024", QDate(2024, 3, 6)},
        {"6/3/24", QDate(2024, 3, 6)},
        {"060324", QDate(2024, 3, 6)},
        {"6-3-2024", QDate(2024, 3, 6)},
        {"06.03.2024", QDate(2024, 3, 6)},
        {" 29/02/2024 ", QDate(2024, 2, 29)},
        {"01/01/1900", QDate(1900, 1, 1)},
        {"31/12/9999", QDate(9999, 12, 31)},
        {"31/12/99", QDate(2099, 12, 31)},
        {"1/1/00", QDate(2000, 1, 1)},
    };
    for (const auto& c : cases) {
        const auto r = DateParser::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(r.status, Status::Ok) << c.text;
        EXPECT_EQ(r.date, c.date) << c.text;
    }
}

TEST(DateParser, RefusesWhatIsNotOneWholeDateInRange)
{
    // Malformed concerns the shape of the text, Impossible a well-shaped day that no calendar has,
    // and OutOfRange a real day before 1900.
    struct Case { const char* text; Status status; } cases[] = {
        {"", Status::Empty},
        {"   ", Status::Empty},
        {"05", Status::Malformed},
        {"06/03", Status::Malformed},
        {"06/03/", Status::Malformed},
        {"0603", Status::Malformed},
        {"0603202", Status::Malformed},
        {"06/03/202", Status::Malformed},
        {"06/03/20244", Status::Malformed},
        {"006/03/2024", Status::Malformed},
        {"06/03/2024/1", Status::Malformed},
        {"aa/03/2024", Status::Malformed},
        {"06//2024", Status::Malformed},
        {"+6/03/2024", Status::Malformed},
        {"31/02/2024", Status::Impossible},
        {"29/02/2023", Status::Impossible},
        {"00/03/2024", Status::Impossible},
        {"06/13/2024", Status::Impossible},
        {"06/00/2024", Status::Impossible},
        {"01/01/0001", Status::OutOfRange},
        {"31/12/1899", Status::OutOfRange},
        {"13/09/1752", Status::OutOfRange},
    };
    for (const auto& c : cases) {
        const auto r = DateParser::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(r.status, c.status) << c.text;
        // Callers cannot pick up a half-read date by ignoring the status.
        EXPECT_FALSE(r.date.isValid()) << c.text;
    }
}
