/*
 * Turns one field value into display text by trying three readings in turn: a date, a number, then
 * plain text. Both the value's own type and the field's declared type steer the choice, and the
 * first reading that fits returns.
 */
#include "platform/report/Format.h"

#include "platform/core/DateTime.h"

#include <QDateTime>

namespace valto::report {

QString formatValue(const QVariant& value, FieldType type, const QString& format, const FormatSettings& st)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int meta = value.metaType().id();
    const bool isDateValue = meta == QMetaType::QDateTime || meta == QMetaType::QDate;
    // A date value is formatted as a date whatever the field's declared type. In a DateTime field,
    // text passes through unchanged and other types are read as a DateTime number.
    if (type == FieldType::DateTime || isDateValue) {
        QDateTime dt;
        if (meta == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (meta == QMetaType::QDate)
            dt = value.toDate().startOfDay();
        else if (meta == QMetaType::QString)
            return value.toString();
        else
            dt = DateTime(value.toDouble()).toQDateTime();
        if (!format.isEmpty())
            return st.formatDateTime(dt, format);
        QString f = st.shortDateFormat;
        // Midnight counts as having no time, so 00:00 shows the date alone.
        if (dt.time() != QTime(0, 0))
            f += QLatin1Char(' ') + st.shortTimeFormat;
        return st.formatDateTime(dt, f);
    }
    const bool numeric = meta == QMetaType::Double || meta == QMetaType::Float || meta == QMetaType::Int
        || meta == QMetaType::LongLong || meta == QMetaType::UInt || meta == QMetaType::ULongLong;
    if (numeric || type == FieldType::Float || type == FieldType::Integer) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        if (!format.isEmpty())
            return st.formatNumber(d, format);
        // Integers skip the double d, which cannot hold 9007199254740993 exactly.
        if (meta == QMetaType::Int || meta == QMetaType::LongLong || meta == QMetaType::UInt
            || meta == QMetaType::ULongLong)
            return value.toString();
        return st.formatShortest(d);
    }
    return value.toString();
}

} // namespace valto::report
