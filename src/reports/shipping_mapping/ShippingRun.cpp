#include "reports/shipping_mapping/ShippingRun.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"

#include <algorithm>

namespace valto::shipping_mapping {

ShippingRun::ShippingRun(const Statements& statements, const RunChoice& choice, bool bySif, const RunBudget& budget,
                         std::function<void(bool listShown)> onMove)
    : m_snapshot(statements.master.databaseName())
    , m_choice(choice)
    , m_bySif(bySif)
    , m_onMove(std::move(onMove))
    , m_listsQuery(&statements.lists)
    , m_keyFields(listKeyFields(bySif))
    , m_master(statements.master, statements.linesSql, statements.pieceSql, choice, bySif,
               [this](const PieceRead& piece) { keepSides(piece); }, budget)
{
    m_lists.setKeyFields(m_keyFields);
    m_master.setOnMove([this] { moved(); });
    // As the report starts: the lists of the first row's day (none without rows).
    if (m_master.eof())
        m_lists.attach(m_noLists, 0);
    else
        openLists(currentRow());
}

ShippingRun::~ShippingRun() = default;

RunFigures ShippingRun::figures() const
{
    RunFigures f;
    f.piecesRead = m_master.piecesRead();
    f.masterRows = m_master.rowsRead();
    f.listStatements = m_listStatements;
    f.grandTotal = m_master.value(QStringLiteral("TOTAL_GERAL"));
    f.oneSnapshot = m_snapshot.held();
    return f;
}

void ShippingRun::restart()
{
    m_listKey.reset();
    m_lists.restart();
}

QString ShippingRun::classificationTotal() const
{
    return m_listShown ? m_lists.total() : QString();
}

MasterRow ShippingRun::currentRow() const
{
    valto::db::Query* piece = m_master.current();
    return piece ? MasterRow::current(*piece) : MasterRow{};
}

void ShippingRun::keepSides(const PieceRead& piece)
{
    auto sides = std::make_unique<Sides>();
    sides->days = piece.days;
    const int end = piece.statement.recordCount();
    sides->lists = SideLists(piece.statement, piece.sidesFrom, end, m_keyFields);
    // The lists statement's query stands on the first piece's sides, as its own rows would.
    if (m_master.piecesRead() == 0)
        piece.statement.copyRowsInto(*m_listsQuery, piece.sidesFrom, end, pieceListColumns());
    // Read through the fields, as the report reads them, whatever each server returns.
    valto::db::Field& line = piece.master.fieldByName(QStringLiteral("DESCRICAO_LINHA"));
    for (piece.master.first(); !piece.master.eof(); piece.master.next())
        sides->lastLine = std::max(sides->lastLine, m_master.lineIndexOf(line.asString()));
    piece.master.first();
    m_sides.push_back(std::move(sides));
}

ShippingRun::Sides& ShippingRun::readSides(const DayRange& days)
{
    // Let go earlier in this run, and wanted again by a later production of the report.
    valto::db::Query rows(m_listsQuery->databaseName());
    rows.copyDefinition(*m_listsQuery);
    bindParameters(rows, listParameters(m_choice, 0, days, m_bySif));
    rows.open();
    ++m_listStatements;
    auto sides = std::make_unique<Sides>();
    sides->days = days;
    sides->lists = SideLists(rows, 0, rows.recordCount(), m_keyFields);
    sides->lastLine = m_master.lineCount() - 1;
    const auto at = std::find_if(m_sides.begin(), m_sides.end(),
                                 [&](const auto& s) { return s->days.first > days.first; });
    return **m_sides.insert(at, std::move(sides));
}

void ShippingRun::moved()
{
    // Decided before any band of the row: the first master row of a list prints all of its
    // sides, the list's later rows (other companies, or other SIF codes without headings)
    // print nothing of their own.
    m_listShown = false;
    if (!m_master.eof()) {
        valto::db::Query& piece = *m_master.current();
        const MasterRow row = MasterRow::current(piece);
        if (m_listsBlock != std::make_pair(row.lineId, row.shippingDay.truncated().days()))
            openLists(row);
        ListKey key = m_lists.keyOf(piece);
        if (!m_listKey || !sameListKey(*m_listKey, key)) {
            m_lists.seek(key);
            m_listKey = std::move(key);
            m_listShown = true;
        }
    }
    if (m_onMove)
        m_onMove(m_listShown);
}

void ShippingRun::openLists(const MasterRow& row)
{
    const int line = m_master.lineIndex();
    const double day = row.shippingDay.truncated().days();
    std::erase_if(m_sides, [&](const auto& s) { return daysPassed(s->days, s->lastLine, line, day); });
    auto sides = std::find_if(m_sides.begin(), m_sides.end(), [&](const auto& s) { return s->days.contains(day); });
    Sides& source = sides != m_sides.end() ? **sides : readSides(m_master.pieceDays());
    m_listsBlock = std::make_pair(row.lineId, day);
    m_lists.attach(source.lists, source.lists.firstListOf(row.lineId, day));
}

} // namespace valto::shipping_mapping
