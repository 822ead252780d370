#pragma once

// How a run of the shipping report reads its data.
//
// A run is one object, made per press of a run button (and per runner call); the report reads
// it while it produces its pages, and a new run is a new object, so nothing is reset by hand.
// - One snapshot: from its first statement to its end the run reads the plant as it stood
//   when it began (db::ReadSnapshot), so shipments committed while it pages on change none of
//   its pages.
// - One walk: each piece of shipping days is one statement (qRelatorioPecaSql) that reads the
//   shipped sides once and returns the piece's master rows and then the sides of its lists,
//   on every line of the run. The master rows stay with the piece (MasterPieces); the sides
//   are kept here, a sequence each (SideLists), until no line still to come prints their days.
// - What rows: the statements (ShippingMappingQueries.h) and their parameters for a range of
//   days (RunParameters.h). The master's declared fields are the window's Q_Relatorio's; the
//   first piece's sides are read into Q_RelatorioItem.
// - When to read (ReadSchedule.h, tested without SQL): a piece when the first line reaches
//   its days (nextMasterPiece): the first is the run's first day, so the first page waits for
//   one day's statement only.
// - The walk: construction reads the run's lines and its first piece. Every move of the
//   report over the master (MasterPieces) lands in moved(), which attaches the lists pipeline
//   to the sides of the row's day and seeks the row's list; the first master row of a list
//   prints its sides. A later production of the report (printing from the preview) reads
//   again, with the lists statement, the days whose sides were let go.

#include "platform/db/ReadSnapshot.h"
#include "reports/shipping_mapping/MasterPieces.h"
#include "reports/shipping_mapping/ReadSchedule.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/SideLists.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace valto::db { class Query; }

namespace valto::shipping_mapping {

// What a run has read so far.
struct RunFigures {
    int piecesRead = 0;        // piece statements: each reads the shipped sides of its days once
    int masterRows = 0;        // master rows of the pieces read
    int listStatements = 0;    // lists statements: days read again by a later production
    QVariant grandTotal;       // sides of the run, once every piece is read; null before and without rows
    bool oneSnapshot = false;  // the run read one snapshot of the plant
};

class ShippingRun {
public:
    // The statements' texts and declared fields: `master` declares the master's fields, and
    // `lists` holds the lists statement and takes the first piece's sides. Both must outlive
    // the run.
    struct Statements {
        valto::db::Query& master;
        valto::db::Query& lists;
        QStringList linesSql;
        QStringList pieceSql;
    };

    // Starts the run on the master's database. `onMove` runs after every move of the report over
    // the master, before any band of the new row, with whether the row prints a list.
    ShippingRun(const Statements& statements, const RunChoice& choice, bool bySif, const RunBudget& budget = {},
                std::function<void(bool listShown)> onMove = {});
    ~ShippingRun();
    ShippingRun(const ShippingRun&) = delete;
    ShippingRun& operator=(const ShippingRun&) = delete;

    // The report's pipelines: the master rows, and the sides of the current row's list.
    MasterPieces& master() { return m_master; }
    SideListPipeline& lists() { return m_lists; }

    // Every production of the report reads the lists from the start: the open day again from
    // its line's first list, another one when the master reaches it.
    void restart();
    // Sides of the current row's classification group, when the row prints its list.
    QString classificationTotal() const;
    bool listShown() const { return m_listShown; }

    RunFigures figures() const;
    // Master rows and grand total of the whole run (reading the pieces still unread).
    int rowCount() { return m_master.rowCount(); }
    QVariant grandTotal() { return m_master.grandTotal(); }

private:
    // The sides of some shipping days, on every line of the run.
    struct Sides {
        DayRange days;
        SideLists lists;
        int lastLine = -1; // the last line, in the run's order, with rows there
    };

    void keepSides(const PieceRead& piece);
    Sides& readSides(const DayRange& days);
    void moved();
    void openLists(const MasterRow& row);
    MasterRow currentRow() const;

    // Declared first, ended last: every statement of the run reads under it.
    valto::db::ReadSnapshot m_snapshot;
    RunChoice m_choice;
    bool m_bySif;
    std::function<void(bool)> m_onMove;
    valto::db::Query* m_listsQuery;              // non-owning: the lists statement, the first piece's sides
    QStringList m_keyFields;
    SideLists m_noLists;
    std::vector<std::unique_ptr<Sides>> m_sides; // in day order; the pipeline reads one of them
    int m_listStatements = 0;
    std::optional<std::pair<double, double>> m_listsBlock; // line and day the lists pipeline reads
    std::optional<ListKey> m_listKey;        // the list printed last in this production
    bool m_listShown = false;                // the current master row's detail band prints a list
    SideListPipeline m_lists;
    MasterPieces m_master;                   // last: reading its first piece needs the rest
};

} // namespace valto::shipping_mapping
