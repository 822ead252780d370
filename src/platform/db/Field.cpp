/*
 * Reads one column of a query's current row and converts it to the type a caller asks for. A field
 * stores no value: reads and edits go through the query, which also keeps label and format under
 * the field's name. Conversions look first at how the value is stored, and the declared type only
 * tells dates from plain numbers. Display text takes its own path through formatValue(), which
 * applies the display format.
 */
#include "platform/db/Field.h"

#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <cmath>

namespace valto::db {

namespace {

// Without a display format: numbers in their shortest form, dates in the short date format
// with the long time when there is one.
QString floatText(double v)
{
    return valto::formats().formatShortest(v);
}

QString dateTimeText(double days)
{
    return valto::formats().formatDateTime(valto::DateTime(days), QStringLiteral("c"));
}

bool parseNumber(const QString& text, double& out)
{
    // The plain reading with a decimal point wins. Only if it fails are points dropped as group
    // separators and the comma taken as decimal sign: "1.234,56" becomes 1234.56, but "1.234"
    // stays 1.234.
    QString t = text.trimmed();
    bool ok = false;
    out = t.toDouble(&ok);
    if (!ok) {
        t.remove(u'.');
        t.replace(u',', u'.');
        out = t.toDouble(&ok);
    }
    return ok;
}

} // namespace

Field::Field(Query& query, int column, QString name, FieldType type)
    : m_query(&query), m_column(column), m_name(std::move(name)), m_type(type)
{
}

QString Field::displayLabel() const
{
    const auto* s = m_query->findSettings(m_name);
    // An empty label counts as unset, so setting one brings the field name back.
    return s && !s->label.isEmpty() ? s->label : m_name;
}

void Field::setDisplayLabel(const QString& label)
{
    m_query->settingsFor(m_name).label = label;
}

QString Field::displayFormat() const
{
    const auto* s = m_query->findSettings(m_name);
    return s ? s->format : QString();
}

void Field::setDisplayFormat(const QString& format)
{
    m_query->settingsFor(m_name).format = format;
}

QVariant Field::value() const
{
    return m_query->currentValue(m_column);
}

void Field::setValue(const QVariant& v)
{
    m_query->setEditValue(m_column, v);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return QString();
    // In a DateTime column a stored number is a day count from 1899-12-30, so 1.5 is noon on
    // 1899-12-31. The same 1.5 in another column is just a number.
    switch (v.typeId()) {
    case QMetaType::Double:
        return m_type == FieldType::DateTime ? dateTimeText(v.toDouble()) : floatText(v.toDouble());
    case QMetaType::LongLong:
        return m_type == FieldType::DateTime ? dateTimeText(double(v.toLongLong())) : QString::number(v.toLongLong());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    double d = 0;
    if (!parseNumber(v.toString(), d))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    double d = 0;
    if (!parseNumber(v.toString(), d))
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return std::llround(d);
}

valto::DateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return valto::DateTime();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return valto::DateTime(v.toDouble());
    const QString t = v.toString().trimmed();
    // The whole text must match one pattern, tried in this order. Slashed dates are day first, so
    // 03/04/2024 is 3 April; text that fits none, including empty text, throws.
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss",
                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return valto::DateTime::fromQDateTime(dt);
    }
    throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(t));
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Other types yield the UTF-8 bytes of their text form, not their binary representation.
    return asString().toUtf8();
}

QString Field::displayText() const
{
    return formatValue(value());
}

QString Field::formatValue(const QVariant& v) const
{
    if (v.isNull())
        return QString();
    const QString format = displayFormat();
    const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
    // Dates must be tested before plain numbers, or a date format would reach formatNumber(). Text
    // stored in a DateTime column is not numeric and falls through to the end unformatted.
    if (m_type == FieldType::DateTime && numeric)
        return format.isEmpty() ? dateTimeText(v.toDouble())
                                : valto::formats().formatDateTime(valto::DateTime(v.toDouble()), format);
    if (numeric && !format.isEmpty())
        return valto::formats().formatNumber(v.toDouble(), format);
    if (v.typeId() == QMetaType::Double)
        return floatText(v.toDouble());
    // Converted directly, since a double cannot hold every integer above 2^53 exactly.
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(BLOB)");
    return v.toString();
}

} // namespace valto::db
