#pragma once

#include "platform/core/DateTime.h"

#include <QString>

#include <memory>
#include <vector>

class QTemporaryDir;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace valto::sheet {

class Workbook;

// The most characters a cell's text holds, counted as the spreadsheet counts them.
inline constexpr qsizetype kMaxTextLength = 32767;
qsizetype textLength(const QString& text);
// The largest whole number a spreadsheet's number holds exactly (2^53).
inline constexpr qint64 kMaxExactInteger = qint64(1) << 53;

// One worksheet of a Workbook. Rows and columns count from 0. Rows are written in order
// (the workbook streams finished rows to disk): a cell in a row above the last one written
// is an error.
class Worksheet {
public:
    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value);
    // Beyond kMaxExactInteger the number would lose digits: it is written as text.
    void writeInteger(int row, int column, qint64 value);
    // A real date cell: dd/mm/yyyy, or dd/mm/yyyy hh:mm:ss when the value has a time of day.
    // Days before 01/03/1900 have no date serial that reads back the same in a spreadsheet,
    // so they are written as text in those formats.
    void writeDateTime(int row, int column, valto::DateTime value);
    void setColumnWidth(int column, double width);

private:
    friend class Workbook;
    Worksheet(Workbook& book, lxw_worksheet* sheet) : m_book(book), m_sheet(sheet) {}
    void place(int row, int column);
    void check(int error, int row, int column) const;

    Workbook& m_book;
    lxw_worksheet* m_sheet;
    int m_lastRow = 0;
};

// An Excel 2007 (.xlsx) workbook written to `path` by save(). Until save() succeeds nothing
// exists under `path`: the workbook is assembled in temporary files and the target replaced
// in one rename, so a failed export leaves neither a half file nor a damaged older one.
// Errors are valto::Exception naming the path and the reason.
class Workbook {
public:
    explicit Workbook(QString path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    const QString& path() const { return m_path; }
    // Sheet names follow the spreadsheet's rules (at most 31 characters, none of []:*?/\).
    Worksheet& addWorksheet(const QString& name);
    void save();

    // The width a spreadsheet application gives a column nobody has set.
    static constexpr double kDefaultColumnWidth = 8.43;

private:
    friend class Worksheet;
    [[noreturn]] void fail(const QString& reason) const;

    QString m_path;
    QString m_scratch; // libxlsxwriter's output before it is copied under the target name
    std::unique_ptr<QTemporaryDir> m_scratchDir;
    lxw_workbook* m_book = nullptr;
    lxw_format* m_date = nullptr;
    lxw_format* m_dateTime = nullptr;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    bool m_saved = false;
};

} // namespace valto::sheet
