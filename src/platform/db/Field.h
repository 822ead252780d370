#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/FieldType.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace valto::db {

class Query;

// One column of an open query, read at the query's current row.
// Display texts follow the module-wide format settings (valto::formats()): without a display
// format, shortest numbers and short dates (with the long time when there is one).
class Field {
public:
    Field(Query& query, int column, QString name, FieldType type);

    const QString& fieldName() const { return m_name; }
    int index() const { return m_column; }
    QString displayLabel() const;
    void setDisplayLabel(const QString& label);
    QString displayFormat() const;
    void setDisplayFormat(const QString& format);
    FieldType dataType() const { return m_type; }

    bool isNull() const;
    QString asString() const;          // null reads as ""
    double asFloat() const;            // null reads as 0; text that is no number is an error
    qint64 asInteger() const;          // floats are rounded
    valto::DateTime asDateTime() const;
    QByteArray asBytes() const;
    QString displayText() const;
    QVariant value() const;
    // Only between Query::edit() and Query::post(); the change stays in the local cache.
    void setValue(const QVariant& v);

    // Text of a value of this field's type (used for grid cells without a current row).
    QString formatValue(const QVariant& v) const;

private:
    Query* m_query;   // owner
    int m_column;
    QString m_name;
    FieldType m_type;
};

} // namespace valto::db
