#include "reports/shipping_mapping/MasterPieces.h"

#include "framework/QueryPipeline.h"
#include "platform/core/Exception.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"

#include <QHash>

#include <limits>
#include <optional>
#include <utility>

namespace valto::shipping_mapping {

namespace {

const QString kLineText = QStringLiteral("DESCRICAO_LINHA");
const QString kGrandTotal = QStringLiteral("TOTAL_GERAL");

} // namespace

struct MasterPieces::Piece {
    DayRange days;
    std::unique_ptr<valto::db::Query> query;
    QVariant total; // the piece's TOTAL_GERAL: its sides; null without rows
    QHash<QString, std::pair<int, int>> rowsOfLine; // the rows [first, end) of each line text
};

MasterPieces::MasterPieces(valto::db::Query& master, const QStringList& linesSql, const QStringList& pieceSql,
                           const RunChoice& choice, bool bySif, std::function<void(const PieceRead&)> onPieceRead,
                           const RunBudget& budget)
    : m_master(&master)
    , m_pieceSql(pieceSql)
    , m_run(choice)
    , m_bySif(bySif)
    , m_budget(budget)
    , m_onPieceRead(std::move(onPieceRead))
{
    valto::db::Query lines(master.databaseName());
    lines.sql() = linesSql;
    lines.paramByName(QStringLiteral("id_linha_producao")).setValue(choice.lineId, valto::db::FieldType::Float);
    lines.open();
    for (lines.first(); !lines.eof(); lines.next())
        m_lineTexts << lines.fieldByName(kLineText).asString();
    lines.close();
    standOn(find(0, 0));
}

MasterPieces::~MasterPieces() = default;

MasterPieces::Piece* MasterPieces::piece(std::size_t index)
{
    while (m_pieces.size() <= index && !m_allRead) {
        std::optional<DayRange> previous;
        if (!m_pieces.empty())
            previous = m_pieces.back()->days;
        const std::optional<DayRange> days = nextMasterPiece(m_run, previous, m_shipped, m_budget);
        if (!days) {
            m_allRead = true;
            m_grandTotal = sumOfTotals();
            break;
        }
        std::unique_ptr<Piece> p = read(*days);
        m_shipped.sides += p->total.toDouble();
        if (m_shipped.sides > 0)
            m_shipped.days += days->limit - days->first;
        m_pieces.push_back(std::move(p));
    }
    return index < m_pieces.size() ? m_pieces[index].get() : nullptr;
}

std::unique_ptr<MasterPieces::Piece> MasterPieces::read(const DayRange& days)
{
    valto::db::Query statement(m_master->databaseName());
    statement.copyDefinition(*m_master);
    statement.sql() = m_pieceSql;
    bindParameters(statement, pieceParameters(m_run, days, m_bySif));
    statement.open();
    // The master's rows come first (the statement orders by its part column).
    const int part = statement.fieldByName(QString::fromLatin1(kPieceSideRows)).index();
    int sidesFrom = 0;
    while (sidesFrom < statement.recordCount() && statement.valueAt(sidesFrom, part).toInt() == 0)
        ++sidesFrom;

    auto p = std::make_unique<Piece>();
    p->days = days;
    p->query = std::make_unique<valto::db::Query>(m_master->databaseName());
    p->query->copyDefinition(*m_master);
    statement.copyRowsInto(*p->query, 0, sidesFrom, pieceMasterColumns());
    // Each line's rows stand together: the statement orders by line text first.
    const valto::db::Field& text = p->query->fieldByName(kLineText);
    for (int row = 0; row < sidesFrom;) {
        const QString line = p->query->valueAt(row, text.index()).toString();
        if (!m_lineTexts.contains(line))
            throw valto::Exception(QStringLiteral("The master has rows of a line its run does not list: %1").arg(line));
        if (p->rowsOfLine.contains(line))
            throw valto::Exception(QStringLiteral("The master's rows of line %1 are not together").arg(line));
        const int first = row;
        while (row < sidesFrom && p->query->valueAt(row, text.index()).toString() == line)
            ++row;
        p->rowsOfLine.insert(line, {first, row});
    }
    if (sidesFrom > 0)
        p->total = p->query->valueAt(0, p->query->fieldByName(kGrandTotal).index());
    if (m_onPieceRead)
        m_onPieceRead({days, *p->query, statement, sidesFrom});
    return p;
}

DayRange MasterPieces::pieceDays() const
{
    return m_piece < m_pieces.size() ? m_pieces[m_piece]->days : DayRange{};
}

int MasterPieces::piecesRead() const
{
    return static_cast<int>(m_pieces.size());
}

int MasterPieces::rowsRead() const
{
    int rows = 0;
    for (const auto& p : m_pieces)
        rows += p->query->recordCount();
    return rows;
}

void MasterPieces::readAll()
{
    // A piece past any run's last one: every piece is read on the way.
    piece(std::numeric_limits<std::size_t>::max() - 1);
}

int MasterPieces::lineIndexOf(const QString& lineText) const
{
    return static_cast<int>(m_lineTexts.indexOf(lineText));
}

std::optional<MasterPieces::Block> MasterPieces::find(std::size_t line, std::size_t from)
{
    for (; line < static_cast<std::size_t>(m_lineTexts.size()); ++line, from = 0) {
        for (; Piece* p = piece(from); ++from) {
            const auto rows = p->rowsOfLine.constFind(m_lineTexts[static_cast<qsizetype>(line)]);
            if (rows != p->rowsOfLine.constEnd())
                return Block{line, from, rows->first, rows->second, p->query.get()};
        }
    }
    return std::nullopt;
}

void MasterPieces::standOn(const std::optional<Block>& block)
{
    if (!block) {
        // Past the last row: the pipeline still reads the last row, as a dataset at its end does.
        m_line = static_cast<std::size_t>(m_lineTexts.size());
        return;
    }
    m_line = block->line;
    m_piece = block->piece;
    m_row = block->first;
    m_end = block->end;
    m_current = block->query;
    arrived();
}

void MasterPieces::arrived()
{
    m_current->setRecNo(m_row);
    // On a line's last row of a piece, the next row is found now: the report reads the last
    // row's values as the summary's, and the grand total on it is known only once the pieces
    // after it have been read.
    if (m_row + 1 == m_end)
        m_next = find(m_line, m_piece + 1);
}

void MasterPieces::first()
{
    standOn(find(0, 0));
    if (m_onMove)
        m_onMove();
}

void MasterPieces::next()
{
    if (!eof()) {
        if (++m_row < m_end)
            arrived();
        else
            standOn(m_next);
    }
    if (m_onMove)
        m_onMove();
}

bool MasterPieces::eof() const
{
    return m_line >= static_cast<std::size_t>(m_lineTexts.size());
}

int MasterPieces::rowCount()
{
    readAll();
    return rowsRead();
}

QVariant MasterPieces::grandTotal()
{
    readAll();
    return m_grandTotal;
}

QVariant MasterPieces::sumOfTotals() const
{
    // Null without rows, as the one statement's column; otherwise of the column's own type.
    QVariant total;
    double sum = 0;
    for (const auto& p : m_pieces) {
        if (p->total.isNull())
            continue;
        if (total.isNull())
            total = p->total;
        sum += p->total.toDouble();
    }
    if (total.isNull())
        return total;
    QVariant typed(sum);
    typed.convert(total.metaType());
    return typed;
}

QVariant MasterPieces::value(const QString& field) const
{
    if (!m_current)
        return {};
    // The report reads every field on every row, so the grand total must not read ahead: it
    // is null until the last piece is read, which happens by the run's last row.
    if (field.compare(kGrandTotal, Qt::CaseInsensitive) == 0)
        return m_grandTotal;
    return valto::framework::QueryPipeline::valueOf(*m_current, field);
}

valto::report::FieldType MasterPieces::fieldType(const QString& field) const
{
    return m_current ? valto::framework::QueryPipeline::fieldTypeOf(*m_current, field) : valto::report::FieldType::Auto;
}

} // namespace valto::shipping_mapping
