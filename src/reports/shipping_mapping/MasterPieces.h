#pragma once

#include "platform/report/Pipeline.h"
#include "reports/shipping_mapping/ReadSchedule.h"
#include "reports/shipping_mapping/RunParameters.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace valto::db { class Query; }

namespace valto::shipping_mapping {

// One piece as it is read: its days, its master rows, and the statement it was read with,
// whose rows from `sidesFrom` on are the sides the piece's lists print.
struct PieceRead {
    DayRange days;
    valto::db::Query& master;
    const valto::db::Query& statement;
    int sidesFrom = 0;
};

// The report's master, read in pieces of shipping days in step with the pages. The master
// prints line by line, each line day by day, so a line's rows are its rows of each piece in
// turn: the first page waits for the run's lines and the first piece (one day) only, and a
// piece is read when the first line reaches its days (nextMasterPiece sizes them). Every
// piece is one statement (qRelatorioPecaSql) bound to its days: the master's rows in the
// master's order, then its sides for the lists; the grand total is the sum of the pieces'
// totals.
class MasterPieces : public valto::report::Pipeline {
public:
    // Starts the run: reads its lines and its first piece, and stands on the first row (no move
    // is reported). `master` lends its declared fields and its database to every piece; it
    // must outlive this object. `linesSql` gives the run's lines in the master's order, and
    // `pieceSql` a piece's rows. `onPieceRead` runs for each piece as it is read, before the
    // report reaches any of its rows. A piece after the first holds the sides `budget` sets, at
    // the rate of the days read.
    MasterPieces(valto::db::Query& master, const QStringList& linesSql, const QStringList& pieceSql,
                 const RunChoice& choice, bool bySif, std::function<void(const PieceRead&)> onPieceRead,
                 const RunBudget& budget = {});
    ~MasterPieces() override;
    MasterPieces(const MasterPieces&) = delete;
    MasterPieces& operator=(const MasterPieces&) = delete;

    // The piece that stands on the current row (on the last row once past it); none when the
    // run has no rows.
    valto::db::Query* current() const { return m_current; }
    // Master rows of the pieces read so far.
    int rowsRead() const;
    // Master rows and grand total of the run, every piece read. TOTAL_GERAL reads as the
    // grand total from the run's last row on (null before, when pieces are still unread).
    int rowCount();
    QVariant grandTotal();
    int piecesRead() const;
    // The line's place in the run's order (by its DESCRICAO_LINHA), or -1.
    int lineIndexOf(const QString& lineText) const;
    // The current row's line, in the run's order.
    int lineIndex() const { return static_cast<int>(m_line); }
    // Days of the piece the current row stands in.
    DayRange pieceDays() const;
    // The run's lines.
    int lineCount() const { return static_cast<int>(m_lineTexts.size()); }

    // Runs after every move of the report over the rows, before any band of the new row.
    void setOnMove(std::function<void()> handler) { m_onMove = std::move(handler); }

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;
    valto::report::FieldType fieldType(const QString& field) const override;

private:
    struct Piece;
    // A line's rows [first, end) in one piece.
    struct Block {
        std::size_t line = 0;
        std::size_t piece = 0;
        int first = 0;
        int end = 0;
        valto::db::Query* query = nullptr;
    };
    // The piece, read if it was not yet (with every piece before it); none past the run's end.
    Piece* piece(std::size_t index);
    void readAll();
    std::unique_ptr<Piece> read(const DayRange& days);
    // The first block from this line and piece on, reading pieces as needed; none past the end.
    std::optional<Block> find(std::size_t line, std::size_t piece);
    void standOn(const std::optional<Block>& block);
    void arrived();
    QVariant sumOfTotals() const;

    valto::db::Query* m_master;              // non-owning: the master's definition
    QStringList m_pieceSql;
    RunChoice m_run;
    bool m_bySif;
    RunBudget m_budget;
    QStringList m_lineTexts;                 // the run's lines, in the master's order
    std::vector<std::unique_ptr<Piece>> m_pieces; // read so far, in day order
    bool m_allRead = false;
    ShippedSoFar m_shipped;
    std::size_t m_line = 0;                  // cursor: line, piece, row within the piece
    std::size_t m_piece = 0;
    int m_row = 0;
    int m_end = 0;                           // one past the line's last row in the piece
    std::optional<Block> m_next;             // found on the block's last row
    valto::db::Query* m_current = nullptr;   // non-owning: one of m_pieces
    QVariant m_grandTotal;                   // set when the last piece is read
    std::function<void()> m_onMove;
    std::function<void(const PieceRead&)> m_onPieceRead;
};

} // namespace valto::shipping_mapping
