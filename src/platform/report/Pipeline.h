#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace valto::report {

// How a field's value is to be read. Date-time values may arrive as a double of days since
// 1899-12-30 (valto::DateTime); the field type tells the formatter to treat them as dates.
enum class FieldType { Auto, Text, Integer, Float, DateTime, Blob };

// The engine's only view of data. Report windows implement it over their queries; the engine
// never sees SQL. The engine calls first() when a report (or a sub-report) starts and next()
// after each printed row. Like a dataset, value() at eof should still return the last row.
class Pipeline {
public:
    virtual ~Pipeline() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QVariant value(const QString& field) const = 0;
    virtual FieldType fieldType(const QString& field) const { Q_UNUSED(field); return FieldType::Auto; }
};

// A pipeline over rows held in memory: for tests, benchmarks and small fixed lists.
class MemoryPipeline : public Pipeline {
public:
    MemoryPipeline() = default;
    MemoryPipeline(QStringList fields, std::vector<QVariantList> rows);

    void setFieldType(const QString& field, FieldType type);
    void setRows(std::vector<QVariantList> rows);
    void addRow(QVariantList row) { m_rows.push_back(std::move(row)); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int position() const { return m_pos; }
    int firstCalls() const { return m_firstCalls; }

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;
    FieldType fieldType(const QString& field) const override;

private:
    int indexOf(const QString& field) const;

    QStringList m_fields;
    std::vector<FieldType> m_types;
    std::vector<QVariantList> m_rows;
    int m_pos = 0;
    int m_firstCalls = 0;
};

} // namespace valto::report
