#include "reports/shipping_mapping/SideLists.h"

#include "platform/core/Exception.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Group.h"

namespace valto::shipping_mapping {

namespace {

int columnOf(const valto::db::Query& q, const QString& field)
{
    const valto::db::Field* f = q.findField(field);
    return f ? f->index() : -1;
}

} // namespace

QStringList listKeyFields(bool bySif)
{
    QStringList f{QStringLiteral("ID_LINHA_PRODUCAO"), QStringLiteral("DATA_MOVIMENTACAO"),
                  QStringLiteral("DATA_ABATE"),        QStringLiteral("ALMOXARIFADO"),
                  QStringLiteral("REFERENCIA_RASTREABILIDADE"), QStringLiteral("RESULTADO_CLASSIFICACAO")};
    if (bySif)
        f << QStringLiteral("CODIGO_SIF");
    return f;
}

ListStarts listStarts(valto::db::Query& lists)
{
    ListStarts starts;
    if (!lists.active())
        return starts;
    // Through the fields, as the master's values are read, whatever each server returns.
    valto::db::Field& line = lists.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO"));
    valto::db::Field& day = lists.fieldByName(QStringLiteral("DATA_MOVIMENTACAO"));
    for (lists.first(); !lists.eof(); lists.next())
        starts.emplace(std::make_pair(line.asFloat(), day.asDateTime().truncated().days()), lists.recNo());
    lists.first();
    return starts;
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

void SideListPipeline::setKeyFields(const QStringList& keyFields)
{
    m_keyFields = keyFields;
}

void SideListPipeline::attach(valto::db::Query& lists, int firstRow)
{
    m_lists = &lists;
    m_keyColumns.clear();
    m_lineStart = 0;
    if (m_lists->active()) {
        for (const QString& f : m_keyFields) {
            const int c = columnOf(*m_lists, f);
            if (c < 0)
                throw valto::Exception(QStringLiteral("The lists statement has no field %1").arg(f));
            m_keyColumns.push_back(c);
        }
        m_lineStart = firstRow;
    }
    restart();
}

void SideListPipeline::restart()
{
    m_begin = m_end = m_pos = m_lineStart;
}

ListKey SideListPipeline::keyAt(int row) const
{
    ListKey key;
    key.reserve(m_keyColumns.size());
    for (int c : m_keyColumns)
        key.push_back(m_lists->valueAt(row, c));
    return key;
}

ListKey SideListPipeline::keyOf(valto::db::Query& master) const
{
    ListKey key;
    key.reserve(static_cast<size_t>(m_keyFields.size()));
    // Raw cells on both sides: declared field types must not make equal values differ.
    const int row = master.recNo();
    for (const QString& f : m_keyFields) {
        const int c = columnOf(master, f);
        key.push_back(c < 0 || row < 0 ? QVariant() : master.valueAt(row, c));
    }
    return key;
}

void SideListPipeline::seek(const ListKey& key)
{
    const int rows = m_lists->active() ? m_lists->recordCount() : 0;
    if (m_end >= rows || !sameListKey(keyAt(m_end), key))
        throw valto::Exception(QStringLiteral("The sides of a classification group are not where the report's "
                                              "totals expect them; the report was stopped"));
    m_begin = m_end;
    int end = m_begin + 1;
    while (end < rows && sameListKey(keyAt(end), key))
        ++end;
    m_end = end;
    m_pos = m_begin;
}

QString SideListPipeline::total() const
{
    const int c = column(QStringLiteral("TOTAL"));
    if (m_begin >= m_end || c < 0)
        return {};
    return m_lists->valueAt(m_begin, c).toString();
}

void SideListPipeline::first()
{
    m_pos = m_begin;
}

void SideListPipeline::next()
{
    if (m_pos < m_end)
        ++m_pos;
}

bool SideListPipeline::eof() const
{
    return m_pos >= m_end;
}

int SideListPipeline::column(const QString& field) const
{
    return m_lists->active() ? columnOf(*m_lists, field) : -1;
}

QVariant SideListPipeline::value(const QString& field) const
{
    const int c = column(field);
    if (c < 0 || m_begin >= m_end)
        return {};
    return m_lists->valueAt(m_pos < m_end ? m_pos : m_end - 1, c);
}

} // namespace valto::shipping_mapping
