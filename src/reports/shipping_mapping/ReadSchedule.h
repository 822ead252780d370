#pragma once

// When a run reads: the schedule of its pieces, how long it keeps their sides, and its
// budgets. What the statements read, and with which parameters, is RunParameters.h's.

#include "reports/shipping_mapping/RunParameters.h"

#include <optional>

namespace valto::shipping_mapping {

// Sides one statement should read at least, where the run has them: below that a server's
// fixed cost per statement (planning, round trips) outweighs the rows'.
inline constexpr double kStatementSides = 20000;

// Days at the start of a run read one at a time while they ship nothing (a weekend, a
// holiday), so that the first page waits for the first day with shipments only.
inline constexpr double kQuietDays = 7;

// Sides one piece should read at most, where its days allow: a piece's statement holds all of
// its rows at once (about 0.6 KB a side while its lists are taken out of it), the window waits
// for the statement, and taking its lists out holds up the window's loop about 0.5 ms per
// thousand sides. The embedded server also sorts a long piece more slowly per side.
inline constexpr double kPieceSidesAtMost = 1.5 * kStatementSides;

// A run's budgets.
struct RunBudget {
    // Sides a piece after the first should hold at least, and at most, at the rate of the days
    // read.
    double pieceSides = kStatementSides;
    double pieceSidesAtMost = kPieceSidesAtMost;
};

// What the pieces read so far shipped: their sides, over their days from the first one that
// shipped (idle days before it tell nothing of the rate).
struct ShippedSoFar {
    double sides = 0;
    double days = 0;
};

// The piece of the run's master to read after `previous` (none: the first): the first piece
// is the run's first day, and so is each piece within the run's first kQuietDays while no side
// has shipped; each next one is twice as long as the one before, or longer where the days so
// far shipped fewer sides than the budget's least would take at their rate, and shorter (a
// day at least) where they shipped more than its most would. None once the run's end is
// reached (and none for a run that ends before it starts).
std::optional<DayRange> nextMasterPiece(const RunChoice& choice, const std::optional<DayRange>& previous,
                                        const ShippedSoFar& shipped, const RunBudget& budget = {});

// Whether no line still to come prints any of `days`, the report standing on line `line` (in
// the run's order) at `day`, where `lastLine` is the last line with rows in those days: the
// master prints line by line, each line day by day, so their sides can be let go.
bool daysPassed(const DayRange& days, int lastLine, int line, double day);

} // namespace valto::shipping_mapping
