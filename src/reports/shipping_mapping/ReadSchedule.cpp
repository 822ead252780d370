/*
 * Cuts a run into consecutive day ranges sized by the shipping rate so far, and tells when a
 * range's sides are no longer needed.
 */
#include "reports/shipping_mapping/ReadSchedule.h"

#include <algorithm>
#include <cmath>

namespace valto::shipping_mapping {

std::optional<DayRange> nextMasterPiece(const RunChoice& choice, const std::optional<DayRange>& previous,
                                        const ShippedSoFar& shipped, const RunBudget& budget)
{
    const double start = choice.startDate.truncated().days();
    // The end is exclusive: a run from day 100 to day 100 gives [100, 101).
    const double end = choice.endDate.truncated().days() + 1;
    const double first = previous ? previous->limit : start;
    if (first >= end)
        return std::nullopt;
    double length = previous ? 2 * (previous->limit - previous->first) : 1;
    if (shipped.sides <= 0 && first - start < kQuietDays) {
        length = 1; // a run opening on idle days: its first shipments come a day at a time
    } else if (previous && shipped.sides > 0 && shipped.days > 0) {
        const double perDay = shipped.sides / shipped.days;
        // With the default budget and 4,000 sides a day, a doubled length of 2 rises to 5 (20,000
        // / 4,000), under the cap of 7.
        length = std::max(length, std::ceil(budget.pieceSides / perDay));
        // The cap rounds down to 0 on very busy days, so the outer max keeps one day.
        length = std::max(1.0, std::min(length, std::floor(budget.pieceSidesAtMost / perDay)));
    }
    return DayRange{first, std::min(first + length, end)};
}

bool daysPassed(const DayRange& days, int lastLine, int line, double day)
{
    return line > lastLine || (line == lastLine && day >= days.limit);
}

} // namespace valto::shipping_mapping
