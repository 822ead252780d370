/*
 * Builds an .xlsx workbook with libxlsxwriter in a temporary folder and copies it to the target
 * once it is complete. Cells go from a Worksheet's write methods through place(), which guards
 * position and row order, to the library, whose result check() turns into an exception. The sheets
 * share the workbook's m_book handle and its two date formats; once m_book is null the library's
 * memory is gone and further writes are refused. save() ends the life of the book, and a workbook
 * destroyed without it is freed without touching the target.
 */
#include "platform/sheet/Workbook.h"

#include "platform/core/Exception.h"
#include "platform/core/OutputFile.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace valto::sheet {

namespace {

// The limits of an .xlsx sheet, 2^20 rows and 2^14 columns. Indexes count from 0, so the last cell
// is row 1048575, column 16383.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// 01/03/1900: from here on a spreadsheet's day serial and ours count the same days.
constexpr double kFirstSerialDay = 61.0;

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

bool hasTimeOfDay(double days)
{
    // Below a millisecond the value prints as midnight anyway.
    return std::abs(days - std::floor(days)) * 86400000.0 >= 0.5;
}

} // namespace

qsizetype textLength(const QString& text)
{
    // Characters, not UTF-16 units: a character outside the basic plane counts once.
    qsizetype n = 0;
    // A surrogate pair is counted at its high half: the letter a and an emoji are three units but
    // count as 2.
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

Workbook::Workbook(QString path)
    : m_path(std::move(path))
{
    if (m_path.isEmpty())
        throw EInvalidArgument(QStringLiteral("No file name was given for the workbook"));
    // Holds both the book and the library's own scratch files. As a member it is destroyed after
    // the destructor body, so the files are closed before the folder is removed.
    m_scratchDir = std::make_unique<QTemporaryDir>();
    if (!m_scratchDir->isValid())
        fail(QStringLiteral("no temporary folder: %1").arg(m_scratchDir->errorString()));
    m_scratch = m_scratchDir->filePath(QStringLiteral("book.xlsx"));
    const QByteArray scratch = QFile::encodeName(m_scratch);
    const QByteArray tmp = QFile::encodeName(m_scratchDir->path());
    lxw_workbook_options options{};
    // Finished rows go to disk: memory stays flat however many rows a query has.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmp.constData());
    m_book = workbook_new_opt(scratch.constData(), &options);
    if (!m_book)
        fail(QStringLiteral("the spreadsheet library could not start a workbook"));
    m_date = workbook_add_format(m_book);
    format_set_num_format(m_date, "dd/mm/yyyy");
    m_dateTime = workbook_add_format(m_book);
    format_set_num_format(m_dateTime, "dd/mm/yyyy hh:mm:ss");
}

Workbook::~Workbook()
{
    if (!m_book)
        return;
    // Abandoned: free it without assembling a file nobody wants.
    for (const auto& sheet : m_sheets) {
        if (sheet->m_sheet->optimize_tmpfile) {
            std::fclose(sheet->m_sheet->optimize_tmpfile);
            sheet->m_sheet->optimize_tmpfile = nullptr;
        }
    }
    lxw_workbook_free(m_book);
}

void Workbook::fail(const QString& reason) const
{
    throw Exception(QStringLiteral("Cannot write the workbook %1: %2").arg(m_path, reason));
}

Worksheet& Workbook::addWorksheet(const QString& name)
{
    if (!m_book)
        fail(QStringLiteral("the workbook was already saved"));
    const QByteArray n = utf8(name);
    // With a null name the library picks one itself (Sheet1, Sheet2 and so on).
    const char* cname = name.isEmpty() ? nullptr : n.constData();
    if (cname) {
        // Adding a sheet only returns null on failure; validating first gives the reason, such as
        // a name already in use.
        const lxw_error e = workbook_validate_sheet_name(m_book, cname);
        if (e != LXW_NO_ERROR)
            fail(QStringLiteral("sheet name '%1': %2").arg(name, QString::fromUtf8(lxw_strerror(e))));
    }
    lxw_worksheet* sheet = workbook_add_worksheet(m_book, cname);
    if (!sheet)
        fail(QStringLiteral("the spreadsheet library could not add the sheet '%1'").arg(name));
    // Held by pointer, so the references handed out stay valid when the vector grows.
    m_sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(*this, sheet)));
    return *m_sheets.back();
}

void Workbook::save()
{
    if (!m_book)
        fail(QStringLiteral("the workbook was already saved"));
    // The target is opened first: a folder that is missing or read-only fails before the work.
    OutputFile target(m_path);
    // m_book is still set here, so save() can be called again after this failure.
    if (!target.open())
        fail(target.errorString());

    // Rows streamed to the sheets' scratch files are written without a check: one that could
    // not be written would leave a sheet short of rows without a word.
    for (const auto& sheet : m_sheets) {
        std::FILE* rows = sheet->m_sheet->optimize_tmpfile;
        // Cleared so that an older error is not reported as the reason. The stream's error flag
        // also remembers an earlier failed write, whose errno is gone by now; the fallback text
        // covers that case.
        errno = 0;
        if (rows && (std::fflush(rows) != 0 || std::ferror(rows)))
            fail(errno ? QString::fromLocal8Bit(std::strerror(errno))
                       : QStringLiteral("a scratch file could not be written"));
    }
    lxw_workbook* book = m_book;
    m_book = nullptr; // closing frees it, whatever the result
    // Cleared so that what is read after the call comes from closing; it is copied at once, before
    // the string calls below can change it.
    errno = 0;
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) {
        // The library's own words say which step failed; for a file step the system's say why.
        const int why = errno;
        const bool fileStep = e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE
                              || e == LXW_ERROR_READING_TMPFILE || e == LXW_ERROR_ZIP_FILE_OPERATION
                              || e == LXW_ERROR_ZIP_FILE_ADD || e == LXW_ERROR_ZIP_CLOSE;
        QString reason = QString::fromUtf8(lxw_strerror(e));
        if (fileStep && why != 0)
            reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(why)));
        fail(reason);
    }

    QFile scratch(m_scratch);
    if (!scratch.open(QIODevice::ReadOnly))
        fail(scratch.errorString());
    while (!scratch.atEnd()) {
        // Copies 1 MiB at a time to keep memory small: a file of 2.5 MiB takes three reads. An
        // empty chunk alone is not taken as a failure, the file's error state decides.
        const QByteArray chunk = scratch.read(1 << 20);
        if (chunk.isEmpty() && scratch.error() != QFileDevice::NoError)
            fail(scratch.errorString());
        if (!target.write(chunk))
            fail(target.errorString());
    }
    if (!target.commit())
        fail(target.errorString());
    m_saved = true;
}

// Takes the library's result for one cell and throws unless it is success. The message counts from
// 1: row 0, column 2 reads as row 1, column 3.
void Worksheet::check(int error, int row, int column) const
{
    if (error != LXW_NO_ERROR)
        m_book.fail(QStringLiteral("cell at row %1, column %2: %3")
                        .arg(row + 1)
                        .arg(column + 1)
                        .arg(QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error)))));
}

// Has to run before a cell reaches the library. The saved check comes first because closing the
// book frees the sheet m_sheet points to.
void Worksheet::place(int row, int column)
{
    if (!m_book.m_book)
        m_book.fail(QStringLiteral("the workbook was already saved"));
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        m_book.fail(QStringLiteral("row %1, column %2 lies outside a worksheet").arg(row + 1).arg(column + 1));
    // Rows already streamed to disk cannot take more cells; the library would drop them.
    if (row < m_lastRow)
        m_book.fail(QStringLiteral("row %1 was written after row %2").arg(row + 1).arg(m_lastRow + 1));
    // The current row stays open: after row 4, rows 4 and 5 are accepted and row 3 is refused.
    m_lastRow = row;
}

void Worksheet::writeText(int row, int column, const QString& text)
{
    place(row, column);
    const QByteArray s = utf8(text);
    check(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                 s.constData(), nullptr),
          row, column);
}

void Worksheet::writeNumber(int row, int column, double value)
{
    place(row, column);
    if (!std::isfinite(value))
        m_book.fail(QStringLiteral("cell at row %1, column %2: a spreadsheet holds no infinite or undefined number")
                        .arg(row + 1)
                        .arg(column + 1));
    check(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), value,
                                 nullptr),
          row, column);
}

void Worksheet::writeInteger(int row, int column, qint64 value)
{
    // As a double 9007199254740993 would turn into 9007199254740992, so it goes out as text; 2^53
    // itself is still a number. Either branch calls place() itself.
    if (value > kMaxExactInteger || value < -kMaxExactInteger)
        writeText(row, column, QString::number(value));
    else
        writeNumber(row, column, static_cast<double>(value));
}

void Worksheet::writeDateTime(int row, int column, valto::DateTime value)
{
    const double days = value.days();
    const bool withTime = hasTimeOfDay(days);
    // Our day 60 is 28/02/1900, but a spreadsheet shows serial 60 as 29/02/1900, a day that never
    // was. So 60.25 becomes the text 28/02/1900 06:00:00, while 61.25 becomes a date cell.
    if (!std::isfinite(days) || days < kFirstSerialDay) {
        const QDateTime dt = value.toQDateTime();
        writeText(row, column,
                  dt.toString(withTime ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy")));
        return;
    }
    place(row, column);
    check(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), days,
                                 withTime ? m_book.m_dateTime : m_book.m_date),
          row, column);
}

// Leaves m_lastRow alone, so a width can be set before or after rows are written, as long as the
// book is not saved.
void Worksheet::setColumnWidth(int column, double width)
{
    if (!m_book.m_book)
        m_book.fail(QStringLiteral("the workbook was already saved"));
    if (column < 0 || column >= kMaxColumns)
        m_book.fail(QStringLiteral("column %1 lies outside a worksheet").arg(column + 1));
    check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width,
                               nullptr),
          0, column);
}

} // namespace valto::sheet
