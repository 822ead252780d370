/*
 * Feeds report rows from a database query and translates its field types into the report's. A
 * query that is not active behaves as an empty data set. The member readers go through the static
 * functions, so both give the same answers.
 */
#include "framework/QueryPipeline.h"

#include "platform/db/Query.h"

namespace valto::framework {

using RFieldType = valto::report::FieldType;

void QueryPipeline::first()
{
    if (m_query->active())
        m_query->first();
    // Runs after the move, so the callback finds the query on its new row. It is also called when
    // the query is not active.
    if (m_onMove)
        m_onMove();
}

void QueryPipeline::next()
{
    if (m_query->active())
        m_query->next();
    if (m_onMove)
        m_onMove();
}

bool QueryPipeline::eof() const
{
    return !m_query->active() || m_query->eof();
}

QVariant QueryPipeline::value(const QString& field) const
{
    return valueOf(*m_query, field);
}

RFieldType QueryPipeline::fieldType(const QString& field) const
{
    return fieldTypeOf(*m_query, field);
}

QVariant QueryPipeline::valueOf(const valto::db::Query& query, const QString& field)
{
    if (!query.active())
        return {};
    const valto::db::Field* f = query.findField(field);
    // A missing field and a null value both give an invalid QVariant, so the caller cannot tell
    // them apart.
    if (!f || f->isNull())
        return {};
    return f->value();
}

RFieldType QueryPipeline::fieldTypeOf(const valto::db::Query& query, const QString& field)
{
    if (!query.active())
        return RFieldType::Auto;
    const valto::db::Field* f = query.findField(field);
    if (!f)
        return RFieldType::Auto;
    switch (f->dataType()) {
    case valto::db::FieldType::Float: return RFieldType::Float;
    case valto::db::FieldType::Integer: return RFieldType::Integer;
    case valto::db::FieldType::Text: return RFieldType::Text;
    case valto::db::FieldType::DateTime: return RFieldType::DateTime;
    case valto::db::FieldType::Blob: return RFieldType::Blob;
    // Leaves the switch and falls back to Auto, as a missing field does.
    case valto::db::FieldType::Unknown: break;
    }
    return RFieldType::Auto;
}

} // namespace valto::framework
