#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <QString>

namespace valto::db { class Query; }
namespace valto { struct FormatSettings; }

namespace valto::framework {

// The sheet every export of a query's rows writes.
inline const QString kExportSheetName = QStringLiteral("Relatório");

// A value longer than a cell holds. The export stops rather than cut it, and says which field of
// which record (counted from 1) it is.
class ETextTooLong : public valto::Exception {
public:
    ETextTooLong(const QString& field, int record, qsizetype length);
    QString className() const override { return QStringLiteral("ETextTooLong"); }
};

// Writes a new workbook at `path` with one sheet "Relatório": row 1 the display label of every
// field in field order, then one row per record from the first: floats as numbers, integers
// as integers, date-times as date cells, anything else as the field's display text. A null
// number or date stays an empty cell (a zero would read as a real amount or as 30/12/1899).
// Columns are widened to fit their header and values, up to 60 characters.
// Whole numbers a spreadsheet number cannot hold exactly are written as text.
// Returns the number of records written. Errors are valto::Exception (ETextTooLong for a text
// longer than a cell holds); nothing is left at `path` then.
int writeQueryWorkbook(valto::db::Query& query, const QString& path);

// How a value's text goes into a cell when only its text is known: a number if it reads as
// one under the module's number settings, else a date-time if it reads as a date under the
// short date format (optionally followed by a time), else the text itself. A whole number
// beyond what a spreadsheet number holds exactly stays text, so that no digit is lost.
struct TextCell {
    enum Kind { Number, Date, Text } kind = Text;
    double number = 0;
    valto::DateTime date;
};
TextCell classifyText(const QString& text, const valto::FormatSettings& formats);

// Fills a new workbook at `path` from the first `columns` fields (0: all) of the query: the
// header row is written with the first record, so an empty query gives an empty sheet; each
// value typed by classifyText; a column widened to a header's length + 3 and to a value's
// length + 10 whenever it is narrower. Returns the number of records written.
int writeQueryWorkbookByText(valto::db::Query& query, const QString& path, int columns,
                             const valto::FormatSettings& formats);

} // namespace valto::framework
