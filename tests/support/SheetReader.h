#pragma once

// Reads a workbook back with an independent reader (Python's openpyxl): the sheet names and
// the first sheet's cells as "type:value" texts, so tests compare what a user's spreadsheet
// program would see, not what our writer meant to write.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace valto::test {

struct SheetContents {
    QStringList sheets;
    // Row by row; trailing empty cells dropped. Cells: "" empty, "str:…", "int:…", "float:…",
    // "date:<ISO> <number format>".
    QList<QStringList> rows;
    // Column letter → width, for columns given one.
    QJsonObject widths;
};

inline SheetContents readSheet(const QString& path)
{
    static const char* const script = R"PY(
import datetime, json, sys, openpyxl
# Opened as a stream: the reader would refuse a name without the .xlsx ending.
wb = openpyxl.load_workbook(open(sys.argv[1], 'rb'))
ws = wb.worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if v is None: cells.append("")
        elif isinstance(v, bool): cells.append("bool:%s" % v)
        elif isinstance(v, int): cells.append("int:%d" % v)
        elif isinstance(v, float): cells.append("float:%r" % v)
        elif isinstance(v, datetime.datetime): cells.append("date:%s %s" % (v.isoformat(), c.number_format))
        else: cells.append("str:%s" % v)
    while cells and cells[-1] == "": cells.pop()
    rows.append(cells)
while rows and not rows[-1]: rows.pop()
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"sheets": wb.sheetnames, "rows": rows, "widths": widths}))
)PY";
    QProcess p;
    // The system interpreter: python3-openpyxl installs there, whatever else is on PATH.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("openpyxl could not read " + path.toStdString() + ": "
                                 + p.readAllStandardError().toStdString());
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    SheetContents out;
    for (const QJsonValue& s : o.value(QStringLiteral("sheets")).toArray())
        out.sheets << s.toString();
    for (const QJsonValue& r : o.value(QStringLiteral("rows")).toArray()) {
        QStringList row;
        for (const QJsonValue& c : r.toArray())
            row << c.toString();
        out.rows << row;
    }
    out.widths = o.value(QStringLiteral("widths")).toObject();
    return out;
}

} // namespace valto::test
