#pragma once

// When a run reads: the schedule of its master pieces and of its lists, and its budgets. What
// the statements read, and with which parameters, is RunParameters.h's.

#include "reports/shipping_mapping/RunParameters.h"

#include <map>
#include <optional>

namespace valto::shipping_mapping {

// Sides one statement should read at least, where the run has them: below that a server's
// fixed cost per statement (planning, round trips) outweighs the rows'.
inline constexpr double kStatementSides = 20000;

// Days at the start of a run read one at a time while they ship nothing (a weekend, a
// holiday), so that the first page waits for the first day with shipments only.
inline constexpr double kQuietDays = 7;

// The piece of the run's master to read after `previous` (none: the first), given the sides
// read up to it: the first piece is the run's first day, and so is each piece within the
// run's first kQuietDays while no side has shipped; each next one is twice as long as the one
// before, or longer where the days so far shipped fewer sides than `minSides` would take at
// their rate. None once the run's end is reached (and none for a run that ends before it
// starts).
std::optional<DayRange> nextMasterPiece(const RunChoice& choice, const std::optional<DayRange>& previous,
                                        double sidesSoFar, double minSides = kStatementSides);

// A run's budgets.
struct RunBudget {
    // Sides a master piece after the first should hold at least, at the rate of the days read.
    double pieceSides = kStatementSides;
    // Sides one lists statement reads at most when it reads several days.
    double listBatchSides = kStatementSides;
    // Rows of lists kept for the later lines of a run at most (about 300 bytes a row, so about
    // 120 MB); beyond it a line reads its days again, which costs a server about what reading
    // every line costs. Four months of the largest demo plant stay within it.
    int keptListRows = 400000;
};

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
