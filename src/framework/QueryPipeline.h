#pragma once

#include "platform/report/Pipeline.h"

#include <functional>

namespace valto::db { class Query; }

namespace valto::framework {

// The report engine's view of a query: navigation and field values at the current row.
// A closed query reads as an empty pipeline; an unknown field reads as null, as in any other
// pipeline; date-time fields keep their type for the formatter.
class QueryPipeline : public valto::report::Pipeline {
public:
    explicit QueryPipeline(valto::db::Query& query) : m_query(&query) {}

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;
    valto::report::FieldType fieldType(const QString& field) const override;

    // Runs after every move of the report over the rows, before any band of the new row.
    void setOnMove(std::function<void()> handler) { m_onMove = std::move(handler); }

    // A field of a query's current row as this pipeline reads it, for pipelines over several.
    static QVariant valueOf(const valto::db::Query& query, const QString& field);
    static valto::report::FieldType fieldTypeOf(const valto::db::Query& query, const QString& field);

private:
    valto::db::Query* m_query; // non-owning: the window's query, declared before the pipeline
    std::function<void()> m_onMove;
};

} // namespace valto::framework
