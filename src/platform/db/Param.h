#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/FieldType.h"

#include <QString>
#include <QVariant>

namespace valto::db {

// A named parameter of a query. One value binds every place where the name stands.
// A parameter that was never given a value (nor cleared) is an error at execution.
class Param {
public:
    explicit Param(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }

    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void setAsString(const QString& v);
    void setAsDateTime(valto::DateTime v);
    void setValue(const QVariant& v, FieldType type);
    void clear();                      // null, keeping the data type; counts as assigned

    bool isNull() const { return m_value.isNull(); }
    bool isAssigned() const { return m_assigned; }
    FieldType dataType() const { return m_type; }
    const QVariant& value() const { return m_value; }

private:
    QString m_name;
    QVariant m_value;
    FieldType m_type = FieldType::Unknown;
    bool m_assigned = false;
};

} // namespace valto::db
