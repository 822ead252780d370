#pragma once

#include "platform/core/DisplayFormat.h"
#include "platform/report/Pipeline.h"

#include <QString>
#include <QVariant>

namespace valto::report {

// Text of a field value for a data element. Empty format: dates in the short date format
// (plus time when there is one), numbers in their shortest form with the decimal separator.
QString formatValue(const QVariant& value, FieldType type, const QString& format,
                    const FormatSettings& settings);

} // namespace valto::report
