#pragma once

// How a run of the shipping report reads its data.
//
// A run is one object, made per press of a run button (and per runner call); the report reads
// it while it produces its pages, and a new run is a new object, so nothing is reset by hand.
// - One snapshot: from its first statement to its end the run reads the plant as it stood
//   when it began (db::ReadSnapshot), so shipments committed while it pages on change none of
//   its pages.
// - What rows: the statements (ShippingMappingQueries.h) and their parameters for a range of
//   days (RunParameters.h). The master's text is the window's Q_Relatorio, the lists' text
//   Q_RelatorioItem.
// - When to read (ReadSchedule.h, tested without SQL): the master in pieces of shipping days,
//   read as the first line reaches their days (nextMasterPiece); the lists of the day the
//   master stands on, read when it gets there, a day that later lines also print kept for them
//   while the kept rows stay within the budget, and days of few sides read together
//   (ListBatches).
// - The walk: construction reads the run's lines, its first piece and its first day's lists.
//   Every move of the report over the master (MasterPieces) lands in moved(), which attaches
//   the lists pipeline to the row's line and day and seeks the row's list; the first master
//   row of a list prints its sides.

#include "platform/db/ReadSnapshot.h"
#include "reports/shipping_mapping/ReadSchedule.h"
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
    int piecesRead = 0;        // master statements
    int masterRows = 0;        // rows of the pieces read
    int listStatements = 0;    // lists statements
    QVariant grandTotal;       // sides of the run, once every piece is read; null before and without rows
    bool oneSnapshot = false;  // the run read one snapshot of the plant
};

class ShippingRun {
public:
    // The statements' texts and declared fields; `lists` is also where a line's own lists are
    // read into. Both must outlive the run.
    struct Statements {
        valto::db::Query& master;
        valto::db::Query& lists;
        QStringList linesSql;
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
    struct ListsSource {
        valto::db::Query* lists;   // non-owning: the own lists or a kept query
        const ListStarts* starts;  // non-owning: where its lines' days start
    };
    // Lists read for every line and kept for the later lines.
    struct KeptLists {
        ListBatches::Batch batch;
        std::unique_ptr<valto::db::Query> query;
        ListStarts starts;
    };

    void mapDaysToLines(valto::db::Query& piece);
    void moved();
    void openLists(const MasterRow& row);
    ListsSource readLists(double lineId, int line, double day);
    int keptRows() const;
    MasterRow currentRow() const;

    // Declared first, ended last: every statement of the run reads under it.
    valto::db::ReadSnapshot m_snapshot;
    RunChoice m_choice;
    bool m_bySif;
    RunBudget m_budget;
    std::function<void(bool)> m_onMove;
    valto::db::Query* m_ownLists;            // non-owning: a line's own lists
    std::optional<std::pair<int, DayRange>> m_ownDays; // line and days m_ownLists holds
    ListStarts m_ownStarts;
    ListBatches m_listBatches;
    std::vector<KeptLists> m_keptLists;
    int m_listStatements = 0;
    std::optional<std::pair<double, double>> m_listsBlock; // line and day the lists pipeline reads
    std::optional<ListKey> m_listKey;        // the list printed last in this production
    bool m_listShown = false;                // the current master row's detail band prints a list
    SideListPipeline m_lists;
    MasterPieces m_master;                   // last: reading its first piece needs the rest
};

} // namespace valto::shipping_mapping
