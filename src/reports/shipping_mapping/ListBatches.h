#pragma once

#include "reports/shipping_mapping/RunParameters.h"

#include <map>

namespace valto::shipping_mapping {

// Which shipping days one lists statement reads, and for which lines. A day's sides are found
// through its shipments, whichever line they come from: reading one line costs a server that
// cannot narrow the walk by line about as much as reading all. The master prints line by
// line, each line day by day, so a day that later lines also print is read once for every
// line and kept for them; and days of few sides are read together, up to `maxSides`, so that
// a small plant does not pay a statement's fixed cost for every day.
class ListBatches {
public:
    struct Batch {
        DayRange days;
        bool everyLine = false; // read for every line and kept; otherwise the asking line's only
        int lastLine = -1;      // the last line, in the run's order, that prints one of its days
    };

    void clear() { m_days.clear(); }
    // A master row as the pieces are read: its day, its line's place in the run's order and
    // its sides.
    void addRow(double day, int line, double sides);
    // The statement to send for line `line` at `day`, a day that no kept batch holds: the day
    // and the days after it that the master has shown, are kept by no batch and fit within
    // `maxSides` with it. Kept for every line when a later line prints one of them and
    // `mayKeep` allows; its days are then marked kept.
    Batch plan(int line, double day, bool mayKeep, double maxSides);

private:
    struct Day {
        int lastLine = -1;
        double sides = 0;
        bool kept = false;
    };
    std::map<double, Day> m_days;
};

} // namespace valto::shipping_mapping
