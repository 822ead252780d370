#pragma once

#include <QString>

#include "platform/db/FieldType.h"

#include <functional>

namespace valto::db::dialect {

// Spells out the conversions the server makes when a column is compared with a quoted text,
// which the embedded engine would not make: against a numeric column the text becomes a number,
// against a date column a date in the session format (dd/mm/yyyy); under LIKE, and inside
// Upper( )/Lower( ), the column becomes text (a date as dd/mm/yyyy, a number as its digits).
// Columns are the double-quoted names of the text; typeOf gives their types (Unknown leaves
// them alone). A bound parameter that isTextBind names (without its colon) is a text as a quoted
// one is, and converts the same way. Text that does not scan is returned unchanged.
QString typeQuotedComparisons(const QString& sql, const std::function<FieldType(const QString&)>& typeOf,
                              const std::function<bool(const QString&)>& isTextBind = {});

} // namespace valto::db::dialect
