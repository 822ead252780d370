/*
 * Walks rows held in memory with one cursor: first() and setRows() put it back on row 0, next()
 * moves it on and value() reads the row under it. Field names are matched without regard to case,
 * and the column found serves both the values and the types.
 */
#include "platform/report/Pipeline.h"

namespace valto::report {

// m_types takes its size from m_fields because `fields` is already moved from; m_fields must stay
// declared before it.
MemoryPipeline::MemoryPipeline(QStringList fields, std::vector<QVariantList> rows)
    : m_fields(std::move(fields)), m_types(static_cast<size_t>(m_fields.size()), FieldType::Auto), m_rows(std::move(rows))
{
}

void MemoryPipeline::setFieldType(const QString& field, FieldType type)
{
    const int i = indexOf(field);
    if (i >= 0)
        m_types[static_cast<size_t>(i)] = type;
}

void MemoryPipeline::setRows(std::vector<QVariantList> rows)
{
    m_rows = std::move(rows);
    m_pos = 0;
}

void MemoryPipeline::first()
{
    m_pos = 0;
    ++m_firstCalls;
}

void MemoryPipeline::next()
{
    // The cursor stops at rowCount(), which is eof: with 3 rows it ends at 3, and value() then
    // reads row min(3, 2) = 2.
    if (m_pos < rowCount())
        ++m_pos;
}

bool MemoryPipeline::eof() const { return m_pos >= rowCount(); }

QVariant MemoryPipeline::value(const QString& field) const
{
    const int col = indexOf(field);
    if (col < 0 || m_rows.empty())
        return {};
    // At eof the last row stays current, as a dataset's does.
    const auto& row = m_rows[static_cast<size_t>(std::min(m_pos, rowCount() - 1))];
    return col < row.size() ? row.at(col) : QVariant();
}

FieldType MemoryPipeline::fieldType(const QString& field) const
{
    const int i = indexOf(field);
    return i < 0 ? FieldType::Auto : m_types[static_cast<size_t>(i)];
}

int MemoryPipeline::indexOf(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace valto::report
