#include "reports/shipping_mapping/ShippingRun.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace valto::shipping_mapping {

ShippingRun::ShippingRun(const Statements& statements, const RunChoice& choice, bool bySif, const RunBudget& budget,
                         std::function<void(bool listShown)> onMove)
    : m_snapshot(statements.master.databaseName())
    , m_choice(choice)
    , m_bySif(bySif)
    , m_budget(budget)
    , m_onMove(std::move(onMove))
    , m_ownLists(&statements.lists)
    , m_lists(statements.lists)
    , m_master(statements.master, statements.linesSql, choice,
               [this](valto::db::Query& piece) { mapDaysToLines(piece); }, budget.pieceSides)
{
    m_lists.setKeyFields(listKeyFields(bySif));
    m_master.setOnMove([this] { moved(); });
    // As the report starts: the lists of the first row's day (none without rows).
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

void ShippingRun::mapDaysToLines(valto::db::Query& piece)
{
    // Read through the fields, as the report reads them, whatever each server returns.
    valto::db::Field& line = piece.fieldByName(QStringLiteral("DESCRICAO_LINHA"));
    valto::db::Field& sides = piece.fieldByName(QStringLiteral("TOTAL_CLASSIFICACAO"));
    for (piece.first(); !piece.eof(); piece.next())
        m_listBatches.addRow(MasterRow::current(piece).shippingDay.truncated().days(),
                             m_master.lineIndexOf(line.asString()), sides.asFloat());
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
    // Kept lists whose days no line still to come prints (a line prints its days in order).
    std::erase_if(m_keptLists, [&](const KeptLists& kept) {
        return line > kept.batch.lastLine || (line == kept.batch.lastLine && day >= kept.batch.days.limit);
    });

    ListsSource source{nullptr, nullptr};
    for (KeptLists& kept : m_keptLists) {
        if (kept.batch.days.contains(day))
            source = {kept.query.get(), &kept.starts};
    }
    if (!source.lists && m_ownDays && m_ownDays->first == line && m_ownDays->second.contains(day))
        source = {m_ownLists, &m_ownStarts};
    if (!source.lists)
        source = readLists(row.lineId, line, day);
    m_listsBlock = std::make_pair(row.lineId, day);
    const auto start = source.starts->find({row.lineId, day});
    m_lists.attach(*source.lists, start != source.starts->end() ? start->second : source.lists->recordCount());
}

int ShippingRun::keptRows() const
{
    int rows = 0;
    for (const KeptLists& kept : m_keptLists)
        rows += kept.query->recordCount();
    return rows;
}

ShippingRun::ListsSource ShippingRun::readLists(double lineId, int line, double day)
{
    // The run's first statement reads one day: the first page waits for no more.
    const double maxSides = m_listStatements > 0 ? m_budget.listBatchSides : 0;
    const ListBatches::Batch batch = m_listBatches.plan(line, day, keptRows() < m_budget.keptListRows, maxSides);
    valto::db::Query* lists = m_ownLists;
    if (batch.everyLine) {
        auto query = std::make_unique<valto::db::Query>(m_ownLists->databaseName());
        query->copyDefinition(*m_ownLists);
        lists = query.get();
        m_keptLists.push_back({batch, std::move(query), {}});
    } else {
        m_ownDays.reset();
    }
    lists->close();
    bindParameters(*lists, listParameters(m_choice, batch.everyLine ? 0 : lineId, batch.days, m_bySif));
    lists->open();
    ++m_listStatements;
    if (batch.everyLine) {
        KeptLists& kept = m_keptLists.back();
        kept.starts = listStarts(*lists);
        return {lists, &kept.starts};
    }
    m_ownDays = std::make_pair(line, batch.days);
    m_ownStarts = listStarts(*lists);
    return {lists, &m_ownStarts};
}

} // namespace valto::shipping_mapping
