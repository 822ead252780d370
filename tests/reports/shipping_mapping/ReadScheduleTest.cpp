#include "reports/shipping_mapping/ReadSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace valto;
using namespace valto::shipping_mapping;

namespace {

DateTime dayAt(int y, int m, int d, double fraction = 0)
{
    return DateTime(DateTime::fromDate(QDate(y, m, d)).days() + fraction);
}

} // namespace

TEST(ReadSchedule, SidesAreLetGoOnceNoLineToComePrintsTheirDays)
{
    // Days 10..12 of a piece whose last line with rows there is line 1.
    const DayRange days{10, 13};
    struct Case {
        int line;
        double day;
        bool passed;
    } cases[] = {
        {0, 10, false}, {0, 14, false}, // line 0 past the days: line 1 still prints them
        {1, 10, false}, {1, 12, false}, // line 1 within them
        {1, 13, true},                  // line 1 past them
        {2, 3, true},                   // a later line
    };
    for (const Case& c : cases)
        EXPECT_EQ(daysPassed(days, 1, c.line, c.day), c.passed) << c.line << " " << c.day;
}

TEST(ReadSchedule, MasterPiecesGrowAndCoverTheRunWithoutGapOrOverlap)
{
    struct Case {
        DateTime start, end;
        double sidesPerDay; // what each day ships, from the run's start on
        std::vector<int> lengths; // days of each piece
        int idleDays = 0;   // days at the run's start that ship nothing
    } cases[] = {
        {dayAt(2024, 3, 5, 0.3), dayAt(2024, 3, 5, 0.9), 0, {1}},
        {dayAt(2024, 3, 5), dayAt(2024, 3, 6), 0, {1, 1}},
        // Days that ship nothing: one at a time for a week, then twice as long each time.
        {dayAt(2024, 3, 18), dayAt(2024, 3, 24), 0, {1, 1, 1, 1, 1, 1, 1}},
        {dayAt(2024, 3, 18), dayAt(2024, 3, 26), 0, {1, 1, 1, 1, 1, 1, 1, 2}},
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 0, {1, 1, 1, 1, 1, 1, 1, 2, 4, 8, 16, 32, 53}},
        // A big plant: the statement's fixed cost is small beside a day's sides; a piece holds
        // 30000 of them at most, five days here.
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 6000,
         {1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2}},
        {dayAt(2024, 3, 1), dayAt(2024, 3, 9), 150000, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Idle days before the first shipment do not dilute the rate.
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 3000, {1, 1, 1, 1, 1, 7, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 4},
        // Smaller plants: a piece long enough for 20000 sides at the rate seen, and for no more
        // than 30000.
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 2000, {1, 10, 15, 15, 15, 15, 15, 15, 15, 6}},
        {dayAt(2024, 3, 1), dayAt(2024, 6, 30), 100, {1, 121}},
        {dayAt(2024, 3, 6), dayAt(2024, 3, 5), 100, {}}, // the run ends before it starts
    };
    for (const Case& c : cases) {
        const RunChoice choice{c.start, c.end, 20, true};
        std::vector<DayRange> pieces;
        std::optional<DayRange> previous;
        const double start = c.start.truncated().days();
        ShippedSoFar shipped;
        while ((previous = nextMasterPiece(choice, previous, shipped))) {
            pieces.push_back(*previous);
            const double busyFrom = std::max(previous->first, start + c.idleDays);
            shipped.sides += c.sidesPerDay * std::max(0.0, previous->limit - busyFrom);
            if (shipped.sides > 0)
                shipped.days += previous->limit - previous->first;
        }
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
