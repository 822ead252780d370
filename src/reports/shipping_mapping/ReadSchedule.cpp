#include "reports/shipping_mapping/ReadSchedule.h"

#include <algorithm>
#include <cmath>

namespace valto::shipping_mapping {

std::optional<DayRange> nextMasterPiece(const RunChoice& choice, const std::optional<DayRange>& previous,
                                        double sidesSoFar, double minSides)
{
    const double start = choice.startDate.truncated().days();
    const double end = choice.endDate.truncated().days() + 1;
    const double first = previous ? previous->limit : start;
    if (first >= end)
        return std::nullopt;
    double length = previous ? 2 * (previous->limit - previous->first) : 1;
    if (sidesSoFar <= 0 && first - start < kQuietDays)
        length = 1; // a run opening on idle days: its first shipments come a day at a time
    else if (previous && sidesSoFar > 0)
        length = std::max(length, std::ceil(minSides * (first - start) / sidesSoFar));
    return DayRange{first, std::min(first + length, end)};
}

void ListBatches::addRow(double day, int line, double sides)
{
    Day& d = m_days[day];
    d.lastLine = std::max(d.lastLine, line);
    d.sides += sides;
}

ListBatches::Batch ListBatches::plan(int line, double day, bool mayKeep, double maxSides)
{
    Batch batch{DayRange{day, day + 1}, false, line};
    auto it = m_days.find(day);
    if (it == m_days.end())
        return batch; // a day the master does not print: nothing to list, nothing to keep
    double sides = it->second.sides;
    batch.lastLine = std::max(line, it->second.lastLine);
    auto last = it;
    for (auto next = std::next(it); next != m_days.end() && !next->second.kept; ++next) {
        if (sides + next->second.sides > maxSides)
            break;
        sides += next->second.sides;
        batch.lastLine = std::max(batch.lastLine, next->second.lastLine);
        last = next;
    }
    batch.days.limit = last->first + 1;
    batch.everyLine = mayKeep && batch.lastLine > line;
    if (batch.everyLine) {
        for (auto d = it; d != std::next(last); ++d)
            d->second.kept = true;
    }
    return batch;
}

} // namespace valto::shipping_mapping
