#pragma once

#include "platform/report/Pipeline.h"

#include <QString>
#include <QVariant>

namespace valto::report {

// The module's own number and date conventions; never the process locale.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
};

// Date-time format in the designer's notation: d dd m mm yy yyyy h hh n nn s ss; "mm" right
// after an hour stands for minutes, as in "dd/mm/yyyy hh:mm". Text in quotes is literal.
QString formatDateTime(const QDateTime& value, const QString& format);

// Number format in the designer's notation: '0' digit, '#' optional digit, ',' anywhere
// before the point turns on thousands grouping, '.' decimal point, "..." or '...' literal,
// up to three sections "positive;negative;zero". Separators come from the settings.
QString formatNumber(double value, const QString& format, const FormatSettings& settings);

// Text of a field value for a data element. Empty format: dates in the short date format
// (plus time when there is one), numbers in their shortest form with the decimal separator.
QString formatValue(const QVariant& value, FieldType type, const QString& format,
                    const FormatSettings& settings);

} // namespace valto::report
