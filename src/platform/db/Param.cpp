/*
 * Setters for a query parameter's value and field type; the typed ones all go through setValue,
 * which marks the parameter assigned.
 */
#include "platform/db/Param.h"

namespace valto::db {

void Param::setAsFloat(double v) { setValue(QVariant(v), FieldType::Float); }
void Param::setAsInteger(qint64 v) { setValue(QVariant(v), FieldType::Integer); }
void Param::setAsString(const QString& v) { setValue(QVariant(v), FieldType::Text); }
// Held as a bare double of days, so only the field type tells it from a float.
void Param::setAsDateTime(valto::DateTime v) { setValue(QVariant(v.days()), FieldType::DateTime); }

void Param::setValue(const QVariant& v, FieldType type)
{
    m_value = v;
    m_type = type;
    m_assigned = true;
}

void Param::clear()
{
    m_value = QVariant();
    m_assigned = true;
}

} // namespace valto::db
