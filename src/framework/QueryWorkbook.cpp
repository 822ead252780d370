/*
 * Exports a query's records to a spreadsheet file with one sheet, in two ways. writeQueryWorkbook
 * chooses the kind of cell from the field's data type, while writeQueryWorkbookByText lets
 * classifyText choose it from the value's text. Both walk the query's own cursor from the first
 * record to the end and leave it there. Column widths are gathered during the walk and set after
 * it, and save() comes last, so a text that is too long throws before the workbook is saved.
 */
#include "framework/QueryWorkbook.h"

#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"
#include "platform/db/Query.h"
#include "platform/sheet/Workbook.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace valto::framework {

using valto::db::FieldType;

// The record number goes in plain, while both lengths are formatted for Brazil: 40000 characters
// read as 40.000. They share one arg() call, which fills %3 and %4 in a single pass.
ETextTooLong::ETextTooLong(const QString& field, int record, qsizetype length)
    : Exception(QStringLiteral("Erro ao Gerar Arquivo! O campo \"%1\" do registro %2 tem %3 caracteres, e uma célula "
                               "de planilha aceita no máximo %4. A planilha não foi gerada.")
                    .arg(field)
                    .arg(record)
                    .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qlonglong(length)),
                         QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qlonglong(valto::sheet::kMaxTextLength))))
{
}

namespace {

// Cutting it would hand the user a different value without a word.
void checkLength(const valto::db::Field& f, const QString& text, int record)
{
    const qsizetype length = valto::sheet::textLength(text);
    if (length > valto::sheet::kMaxTextLength)
        throw ETextTooLong(f.displayLabel(), record, length);
}

} // namespace

int writeQueryWorkbook(valto::db::Query& query, const QString& path)
{
    valto::sheet::Workbook book(path);
    valto::sheet::Worksheet& sheet = book.addWorksheet(kExportSheetName);
    const int fields = query.fieldCount();
    // Columns fit what they hold (within reason): a date in a default-width column shows as ###.
    std::vector<qsizetype> lengths(static_cast<size_t>(fields), 0);
    auto seen = [&](int i, qsizetype length) {
        qsizetype& l = lengths[static_cast<size_t>(i)];
        l = std::max(l, length);
    };
    for (int i = 0; i < fields; ++i) {
        const QString label = query.field(i).displayLabel();
        sheet.writeText(0, i, label);
        seen(i, label.size());
    }

    int row = 1;
    query.first();
    while (!query.eof()) {
        for (int i = 0; i < fields; ++i) {
            const valto::db::Field& f = query.field(i);
            switch (f.dataType()) {
            case FieldType::Float:
                if (!f.isNull()) {
                    sheet.writeNumber(row, i, f.asFloat());
                    seen(i, QString::number(f.asFloat(), 'g', 15).size());
                }
                break;
            case FieldType::Integer:
                if (!f.isNull()) {
                    sheet.writeInteger(row, i, f.asInteger());
                    seen(i, QString::number(f.asInteger()).size());
                }
                break;
            case FieldType::DateTime:
                if (!f.isNull()) {
                    const valto::DateTime value = f.asDateTime();
                    sheet.writeDateTime(row, i, value);
                    // A whole number of days is midnight and counts as a bare date: 45000.0 takes
                    // 10 characters, 45000.5 takes 19.
                    seen(i, value.days() == std::floor(value.days()) ? 10 : 19); // dd/mm/yyyy[ hh:mm:ss]
                }
                break;
            default: {
                const QString text = f.displayText();
                // The header fills row 0, so the row number is also the record's number counted
                // from 1, as the error message needs it.
                checkLength(f, text, row);
                sheet.writeText(row, i, text);
                seen(i, text.size());
                break;
            }
            }
        }
        query.next();
        ++row;
    }
    constexpr double kMaxFittedWidth = 60;
    for (int i = 0; i < fields; ++i) {
        // Two characters are added before the cap: a longest value of 30 gives 32, one of 200
        // gives 60. The test below means a column can grow past the default width but is not
        // shrunk under it.
        const double fitted = std::min(double(lengths[static_cast<size_t>(i)]) + 2, kMaxFittedWidth);
        if (fitted > valto::sheet::Workbook::kDefaultColumnWidth)
            sheet.setColumnWidth(i, fitted);
    }
    book.save();
    // The counter stands one past the last record: three records leave it at 4 and return 3, an
    // empty query returns 0.
    return row - 1;
}

TextCell classifyText(const QString& text, const valto::FormatSettings& formats)
{
    TextCell cell;
    bool ok = false;
    const double number = formats.strToFloat(text, &ok);
    // Catches plain digits with an optional sign, whose double may already be rounded. The 20
    // digits of 12345678901234567890 overflow toLongLong, so fits is false and the cell goes back
    // with its default kind, Text. A number with a decimal part or an exponent does not match and
    // goes on below.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (ok && whole.match(text).hasMatch()) {
        bool fits = false;
        const qlonglong n = text.trimmed().toLongLong(&fits);
        if (!fits || n > valto::sheet::kMaxExactInteger || n < -valto::sheet::kMaxExactInteger)
            return cell; // as text: a number would lose its last digits
    }
    if (ok && std::isfinite(number)) {
        cell.kind = TextCell::Number;
        cell.number = number;
        return cell;
    }
    const QString trimmed = text.trimmed();
    const QString datePattern = formats.toQtFormat(formats.shortDateFormat);
    // fromString wants the pattern to cover the whole text: under a day/month/four-digit-year
    // format, 05/03/2024 14:30 fails the bare date and matches the second pattern.
    for (const QString& timePattern : {QString(), QStringLiteral(" HH:mm"), QStringLiteral(" HH:mm:ss")}) {
        const QDateTime dt = QDateTime::fromString(trimmed, datePattern + timePattern);
        if (dt.isValid()) {
            cell.kind = TextCell::Date;
            cell.date = valto::DateTime::fromQDateTime(dt);
            return cell;
        }
    }
    cell.kind = TextCell::Text;
    return cell;
}

int writeQueryWorkbookByText(valto::db::Query& query, const QString& path, int columns,
                             const valto::FormatSettings& formats)
{
    const int fields = query.fieldCount();
    if (columns < 0 || columns > fields)
        throw EInvalidArgument(
            QStringLiteral("The query has %1 fields; %2 columns cannot be exported").arg(fields).arg(columns));
    const int n = columns == 0 ? fields : columns;

    valto::sheet::Workbook book(path);
    valto::sheet::Worksheet& sheet = book.addWorksheet(QStringLiteral("Plan1"));
    std::vector<double> widths(static_cast<size_t>(n), valto::sheet::Workbook::kDefaultColumnWidth);
    // The margin is added when the column is too narrow, not to each length: from a width of 20, a
    // value of 25 with a margin of 10 gives 35, one of 30 then changes nothing, and one of 40
    // gives 50.
    auto widen = [&](int c, qsizetype length, int extra) {
        double& w = widths[static_cast<size_t>(c)];
        if (w < double(length))
            w = double(length + extra);
    };

    int r = 1; // the spreadsheet's row of the record, the header standing above the first
    query.first();
    while (!query.eof()) {
        if (r == 1) {
            for (int c = 0; c < n; ++c) {
                const QString label = query.field(c).displayLabel();
                widen(c, label.size(), 3);
                sheet.writeText(0, c, label);
            }
        }
        for (int c = 0; c < n; ++c) {
            const valto::db::Field& f = query.field(c);
            if (f.isNull())
                continue; // its text is empty: an empty text cell is no cell
            const QString text = f.asString();
            widen(c, text.size(), 10);
            const TextCell cell = classifyText(text, formats);
            const bool typed = f.dataType() == FieldType::Float || f.dataType() == FieldType::Integer;
            switch (cell.kind) {
            case TextCell::Number:
                // For a number field the text serves to choose the kind of cell; the value comes
                // from the field itself, so rounding in the text does not reach the sheet. A text
                // field that reads as a number has its parsed value written.
                sheet.writeNumber(r, c, typed ? f.asFloat() : cell.number);
                break;
            case TextCell::Date:
                sheet.writeDateTime(r, c, f.dataType() == FieldType::DateTime ? f.asDateTime() : cell.date);
                break;
            case TextCell::Text:
                checkLength(f, text, r);
                sheet.writeText(r, c, text);
                break;
            }
        }
        query.next();
        ++r;
    }
    for (int c = 0; c < n; ++c)
        if (widths[static_cast<size_t>(c)] != valto::sheet::Workbook::kDefaultColumnWidth)
            sheet.setColumnWidth(c, widths[static_cast<size_t>(c)]);
    book.save();
    return r - 1;
}

} // namespace valto::framework
