/*
 * Packs ordered query rows into lists, one for each stretch of consecutive rows with equal keys,
 * then hands a report the sides of one list at a time. Construction of the lists takes everything
 * it needs from the query, which is not read again. A pipeline needs its key fields and an
 * attached set of lists before seek can move it, and it reads as empty until then. Keys are
 * matched by position, so both sides must use the same fields in the same order.
 */
#include "reports/shipping_mapping/SideLists.h"

#include "platform/core/Exception.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Group.h"

#include <cmath>

namespace valto::shipping_mapping {

namespace {

const QString kSequence = QStringLiteral("SEQUENCIA");
const QString kTotal = QStringLiteral("TOTAL");

// Names are resolved once, so the row loop works with plain indexes and a missing field throws
// before any row is taken.
int columnOf(const valto::db::Query& q, const QString& field)
{
    const valto::db::Field* f = q.findField(field);
    if (!f)
        throw valto::Exception(QStringLiteral("The lists statement has no field %1").arg(field));
    return f->index();
}

} // namespace

QStringList listKeyFields(bool bySif)
{
    QStringList f{QStringLiteral("ID_LINHA_PRODUCAO"), QStringLiteral("DATA_MOVIMENTACAO"),
                  QStringLiteral("DATA_ABATE"),        QStringLiteral("ALMOXARIFADO"),
                  QStringLiteral("REFERENCIA_RASTREABILIDADE"), QStringLiteral("RESULTADO_CLASSIFICACAO")};
    // With this field a change of SIF alone begins a new list; without it, sides that agree on the
    // other six values share one.
    if (bySif)
        f << QStringLiteral("CODIGO_SIF");
    return f;
}

bool sameListKey(const ListKey& a, const ListKey& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!report::sameBreakValue(a[i], b[i]))
            return false;
    return true;
}

SideLists::SideLists(const valto::db::Query& rows, int first, int end, const QStringList& keyFields)
{
    std::vector<int> keyColumns;
    for (const QString& f : keyFields)
        keyColumns.push_back(columnOf(rows, f));
    const int sequence = columnOf(rows, kSequence);
    const int total = columnOf(rows, kTotal);
    const int line = columnOf(rows, QStringLiteral("ID_LINHA_PRODUCAO"));
    const int day = columnOf(rows, QStringLiteral("DATA_MOVIMENTACAO"));
    // The window's loop waits for this on a big piece: a row's key is compared in place, and
    // made only where a list begins.
    const auto continuesList = [&](int row) {
        const ListKey& key = m_lists.back().key;
        for (std::size_t i = 0; i < keyColumns.size(); ++i)
            if (!report::sameBreakValue(key[i], rows.valueAt(row, keyColumns[i])))
                return false;
        return true;
    };
    // The range must not be reversed: a negative difference would convert to a huge size and
    // reserve would throw.
    m_sequences.reserve(static_cast<std::size_t>(end - first));
    for (int row = first; row < end; ++row) {
        // Rows with keys A, A, B give the ranges [0,2) and [2,3): the third row closes A at two
        // sides before its own sequence is added. The emptiness test comes first because
        // continuesList reads the last list.
        if (m_lists.empty() || !continuesList(row)) {
            if (!m_lists.empty())
                m_lists.back().endSide = sideCount();
            ListKey key;
            key.reserve(keyColumns.size());
            for (int c : keyColumns)
                key.push_back(rows.valueAt(row, c));
            // Raw cells, as the master's key is read: a date-time is its number of days.
            const std::pair<double, double> lineDay{rows.valueAt(row, line).toDouble(),
                                                    std::floor(rows.valueAt(row, day).toDouble())};
            // emplace keeps an existing entry, so a line's day stays mapped to its first list. The
            // floor drops the time: 45000.75 is filed under 45000.
            m_starts.emplace(lineDay, listCount());
            m_lists.push_back({std::move(key), rows.valueAt(row, total), sideCount(), sideCount()});
        }
        m_sequences.push_back(rows.valueAt(row, sequence));
    }
    // No later row closes the last list; without this it would end where it begins and print no
    // sides.
    if (!m_lists.empty())
        m_lists.back().endSide = sideCount();
}

int SideLists::firstListOf(double lineId, double day) const
{
    // The match is exact, so the day must already be a whole number.
    const auto start = m_starts.find({lineId, day});
    return start != m_starts.end() ? start->second : listCount();
}

void SideListPipeline::setKeyFields(const QStringList& keyFields)
{
    m_keyFields = keyFields;
}

void SideListPipeline::attach(const SideLists& lists, int firstList)
{
    m_lists = &lists;
    m_lineStart = firstList;
    restart();
}

void SideListPipeline::restart()
{
    m_next = m_lineStart;
    m_list = -1;
    m_pos = 0;
}

const SideLists* SideListPipeline::current() const
{
    return m_lists && m_list >= 0 ? m_lists : nullptr;
}

ListKey SideListPipeline::keyOf(valto::db::Query& master) const
{
    ListKey key;
    key.reserve(static_cast<size_t>(m_keyFields.size()));
    // Raw cells on both sides: declared field types must not make equal values differ.
    const int row = master.recNo();
    for (const QString& f : m_keyFields) {
        const valto::db::Field* field = master.findField(f);
        // A missing field or no current row leaves a null in place, so the later values keep their
        // positions.
        key.push_back(!field || row < 0 ? QVariant() : master.valueAt(row, field->index()));
    }
    return key;
}

void SideListPipeline::seek(const ListKey& key)
{
    // The range test must precede list(), which does no check of its own. A failed seek leaves the
    // position unchanged.
    if (!m_lists || m_next >= m_lists->listCount() || !sameListKey(m_lists->list(m_next).key, key))
        throw valto::Exception(QStringLiteral("The sides of a classification group are not where the report's "
                                              "totals expect them; the report was stopped"));
    // The expected list advances here, so seek is called once per list, not once per master row.
    m_list = m_next++;
    m_pos = m_lists->list(m_list).firstSide;
}

QString SideListPipeline::total() const
{
    return current() ? m_lists->list(m_list).total.toString() : QString();
}

void SideListPipeline::first()
{
    if (current())
        m_pos = m_lists->list(m_list).firstSide;
}

void SideListPipeline::next()
{
    if (!eof())
        ++m_pos;
}

bool SideListPipeline::eof() const
{
    return !current() || m_pos >= m_lists->list(m_list).endSide;
}

QVariant SideListPipeline::value(const QString& field) const
{
    if (!current())
        return {};
    const SideLists::List& list = m_lists->list(m_list);
    // Past the end the last side's sequence still answers: for [2,5) at position 5 it is side 4. A
    // list is only created together with a side, so that index exists.
    if (field.compare(kSequence, Qt::CaseInsensitive) == 0)
        return m_lists->sequence(m_pos < list.endSide ? m_pos : list.endSide - 1);
    if (field.compare(kTotal, Qt::CaseInsensitive) == 0)
        return list.total;
    for (qsizetype i = 0; i < m_keyFields.size(); ++i)
        if (field.compare(m_keyFields[i], Qt::CaseInsensitive) == 0)
            return list.key[static_cast<std::size_t>(i)];
    return {};
}

} // namespace valto::shipping_mapping
