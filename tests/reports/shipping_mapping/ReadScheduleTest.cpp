#include "reports/shipping_mapping/ReadSchedule.h"

#include <gtest/gtest.h>

using namespace valto;
using namespace valto::shipping_mapping;

namespace {

DateTime dayAt(int y, int m, int d, double fraction = 0)
{
    return DateTime(DateTime::fromDate(QDate(y, m, d)).days() + fraction);
}

// Days 10..14 as the master shows them: (day, line, sides) rows, lines in the run's order.
ListBatches plant()
{
    ListBatches b;
    b.addRow(10, 0, 300);
    b.addRow(10, 1, 200);
    b.addRow(11, 0, 400);
    b.addRow(12, 0, 100);
    b.addRow(12, 2, 100); // line 2 prints day 12 only
    b.addRow(14, 0, 900); // no shipment on day 13
    return b;
}

} // namespace

TEST(ListBatches, DaysJoinWhileTheirSidesFitAndAreKeptWhenALaterLinePrintsThem)
{
    struct Case {
        const char* what;
        double maxSides;
        int line;
        double day;
        bool mayKeep;
        DayRange days;
        bool everyLine;
        int lastLine;
    } cases[] = {
        {"every day fits", 5000, 0, 10, true, {10, 15}, true, 2},
        {"up to the sides allowed", 1000, 0, 10, true, {10, 12}, true, 1},
        {"a day alone when it fills a statement", 0, 0, 10, true, {10, 11}, true, 1},
        {"a day larger than a statement is still read", 100, 0, 14, true, {14, 15}, false, 0},
        {"no later line: the line's own lists", 5000, 0, 14, true, {14, 15}, false, 0},
        {"the last line of its days", 5000, 2, 12, true, {12, 15}, false, 2},
        {"no room to keep", 5000, 0, 10, false, {10, 15}, false, 2},
        {"a day the master does not print", 5000, 0, 13, true, {13, 14}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListBatches b = plant();
        const ListBatches::Batch batch = b.plan(c.line, c.day, c.mayKeep, c.maxSides);
        EXPECT_EQ(batch.days, c.days);
        EXPECT_EQ(batch.everyLine, c.everyLine);
        EXPECT_EQ(batch.lastLine, c.lastLine);
    }
}

TEST(ListBatches, ABatchEndsWhereKeptDaysBegin)
{
    ListBatches b = plant();
    // Day 12 read alone and kept for line 2.
    EXPECT_TRUE(b.plan(0, 12, true, 0).everyLine);
    const ListBatches::Batch first = b.plan(0, 10, true, 5000);
    EXPECT_EQ(first.days, (DayRange{10, 12}));
    // A line's own days are not kept: the next line that needs them reads them again.
    const ListBatches::Batch own = b.plan(0, 14, true, 5000);
    EXPECT_FALSE(own.everyLine);
    EXPECT_EQ(b.plan(0, 14, true, 5000).days, (DayRange{14, 15}));
    b = ListBatches{};
    EXPECT_EQ(b.plan(0, 10, true, 5000).days, (DayRange{10, 11})); // what the master has not shown
}

TEST(ReadSchedule, MasterPiecesGrowAndCoverTheRunWithoutGapOrOverlap)
{
    struct Case {
        DateTime start, end;
        double sidesPerDay; // what the days read so far shipped
        std::vector<int> lengths; // days of each piece
    } cases[] = {
        {dayAt(2024, 3, 5, 0.3), dayAt(2024, 3, 5, 0.9), 0, {1}},
        {dayAt(2024, 3, 5), dayAt(2024, 3, 6), 0, {1, 1}},
        // Days that ship nothing: one at a time for a week, then twice as long each time.
        {dayAt(2024, 3, 18), dayAt(2024, 3, 24), 0, {1, 1, 1, 1, 1, 1, 1}},
        {dayAt(2024, 3, 18), dayAt(2024, 3, 26), 0, {1, 1, 1, 1, 1, 1, 1, 2}},
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 0, {1, 1, 1, 1, 1, 1, 1, 2, 4, 8, 16, 32, 53}},
        // A big plant: the statement's fixed cost is small beside a day's sides.
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 20000, {1, 2, 4, 8, 16, 32, 59}},
        // Smaller plants: a piece long enough for 20000 sides at the rate seen.
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 2000, {1, 10, 20, 40, 51}},
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 100, {1, 121}},
        {dayAt(2024, 3, 6), dayAt(2024, 3, 5), 100, {}}, // the run ends before it starts
    };
    for (const Case& c : cases) {
        const RunChoice choice{c.start, c.end, 20, true};
        std::vector<DayRange> pieces;
        std::optional<DayRange> previous;
        const double start = c.start.truncated().days();
        while ((previous = nextMasterPiece(choice, previous, previous ? c.sidesPerDay * (previous->limit - start) : 0)))
            pieces.push_back(*previous);
        ASSERT_EQ(pieces.size(), c.lengths.size()) << c.sidesPerDay;
        double first = start;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].first, first);
            EXPECT_EQ(pieces[i].limit - pieces[i].first, c.lengths[i]);
            first = pieces[i].limit;
        }
        if (!pieces.empty()) {
            EXPECT_EQ(pieces.back().limit, c.end.truncated().days() + 1);
        }
    }
}
