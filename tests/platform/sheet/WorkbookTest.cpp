/*
 * Checks that workbooks are written with the right cell types and that a failed export does no
 * harm to what was there. Each test builds a Workbook on a path, fills a sheet and calls save(),
 * then reads the file back or examines the folder and the error message. Failures come from bad
 * cell data, unusable targets, a full device and a file size limit. The limit is tried in a forked
 * child process, because it would otherwise hold for the whole test program.
 */
#include "platform/sheet/Workbook.h"

#include "platform/core/Exception.h"
#include "platform/core/OutputFile.h"
#include "support/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using valto::sheet::Workbook;
using valto::test::readSheet;

namespace {

// A file that cannot be opened reads as empty, which the callers see as a difference from the
// content they expect.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Workbook, CellsReadBackWithTheirTypes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tipos.xlsx"));
    {
        Workbook book(path);
        auto& sheet = book.addWorksheet(QStringLiteral("Relatório"));
        sheet.writeText(0, 0, QStringLiteral("Código"));
        sheet.writeText(0, 1, QStringLiteral("Peso"));
        sheet.writeText(0, 2, QStringLiteral("Qtde"));
        sheet.writeText(0, 3, QStringLiteral("Data"));
        // Written as text, the code keeps its leading zeros; as a number it would read back as
        // 123.
        sheet.writeText(1, 0, QStringLiteral("00123"));
        sheet.writeNumber(1, 1, 10.25);
        sheet.writeInteger(1, 2, 42);
        sheet.writeDateTime(1, 3, valto::DateTime(45352));        // 01/03/2024
        sheet.writeDateTime(2, 3, valto::DateTime(45352.5));      // 01/03/2024 12:00
        sheet.writeInteger(2, 2, 1099511627776);                  // 2^40 stays exact
        sheet.writeDateTime(3, 3, valto::DateTime(0));            // no serial reads back as 30/12/1899
        sheet.writeDateTime(4, 3, valto::DateTime(61));           // 01/03/1900, the first serial that does
        sheet.setColumnWidth(0, 20);
        book.save();
    }
    const auto sheet = readSheet(path);
    EXPECT_EQ(sheet.sheets, QStringList{QStringLiteral("Relatório")});
    // Each cell reads as its type and value, with the number format after a date. The serial 45352
    // has no time of day and gets the date format, 45352.5 gets the one with hours, and cells
    // never written read as empty strings.
    const QList<QStringList> expected = {
        {"str:Código", "str:Peso", "str:Qtde", "str:Data"},
        {"str:00123", "float:10.25", "int:42", "date:2024-03-01T00:00:00 dd/mm/yyyy"},
        {"", "", "int:1099511627776", "date:2024-03-01T12:00:00 dd/mm/yyyy hh:mm:ss"},
        {"", "", "", "str:30/12/1899"},
        {"", "", "", "date:1900-03-01T00:00:00 dd/mm/yyyy"},
    };
    EXPECT_EQ(sheet.rows, expected);
    // The file stores the character width plus the cell padding a spreadsheet shows it with.
    EXPECT_NEAR(sheet.widths.value(QStringLiteral("A")).toDouble(), 20.71, 0.01);
}

// A failed export leaves the folder as it was: an older file at the target unchanged and no
// scratch files beside it.
TEST(Workbook, AFailureLeavesNothingBehindAndNamesThePath)
{
    // The work may fail in any call on the workbook or only in save(), so both run inside the same
    // try block below.
    struct Case {
        const char* name;
        std::function<void(Workbook&)> work;
        const char* reason; // part of the message
    };
    // Rows are counted from 0 in the calls and from 1 in messages: writing row index 2 after index
    // 5 is reported as "row 3". A sheet has 1048576 rows, so that index is the first one outside
    // it.
    const std::vector<Case> cases = {
        {"text longer than a cell holds",
         [](Workbook& b) { b.addWorksheet(QStringLiteral("A")).writeText(0, 0, QString(40000, QLatin1Char('x'))); },
         "string"},
        {"row written above one already streamed",
         [](Workbook& b) {
             auto& s = b.addWorksheet(QStringLiteral("A"));
             s.writeText(5, 0, QStringLiteral("x"));
             s.writeText(2, 0, QStringLiteral("y"));
         },
         "row 3"},
        {"sheet name the spreadsheet refuses",
         [](Workbook& b) { b.addWorksheet(QStringLiteral("a/b")); }, "sheet name"},
        {"row beyond the sheet",
         [](Workbook& b) { b.addWorksheet(QStringLiteral("A")).writeNumber(1048576, 0, 1); }, "outside"},
        {"number a cell cannot hold",
         [](Workbook& b) { b.addWorksheet(QStringLiteral("A")).writeNumber(0, 0, std::nan("")); }, "number"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mapa.xlsx"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("older export");
        }
        try {
            Workbook book(path);
            c.work(book);
            book.save();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const valto::Exception& e) {
            // Whatever the cause, the message carries the full path, so a user can tell which
            // export failed.
            EXPECT_TRUE(e.message().contains(path)) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason), Qt::CaseInsensitive))
                << c.name << ": " << e.message().toStdString();
        }
        EXPECT_EQ(readAll(path), QByteArray("older export")) << c.name;
        // Hidden files are listed too, so a scratch file with a leading dot would also be found.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mapa.xlsx")})
            << c.name;
    }
}

TEST(Workbook, SavingIntoAFolderThatCannotTakeTheFileFails)
{
    QTemporaryDir dir;
    // One target lies in a folder that does not exist, the other is itself a folder.
    const QStringList targets = {dir.filePath(QStringLiteral("falta/mapa.xlsx")),
                                 dir.path() /* a folder, not a file */};
    for (const QString& path : targets) {
        Workbook book(path);
        book.addWorksheet(QStringLiteral("Relatório")).writeText(0, 0, QStringLiteral("x"));
        // Only save() is inside the try block: creating the workbook and filling it must succeed
        // even for these targets.
        try {
            book.save();
            ADD_FAILURE() << path.toStdString() << ": no error";
        } catch (const valto::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write the workbook ") + path))
                << e.message().toStdString();
        }
    }
    // Saving must not create the missing folder on its own.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("falta"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(Workbook, ReplacesAnOlderFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mapa.xlsx"));
    // The second round finds the file of the first at the same path and must replace it, leaving
    // only the new text and no second file.
    for (const char* text : {"primeira", "segunda"}) {
        Workbook book(path);
        book.addWorksheet(QStringLiteral("Relatório")).writeText(0, 0, QString::fromLatin1(text));
        book.save();
    }
    EXPECT_EQ(readSheet(path).rows, (QList<QStringList>{{"str:segunda"}}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mapa.xlsx")});
}

// A workbook of a few hundred rows, saved: the message of its failure, or nothing.
QString saveRows(const QString& path)
{
    // Turns the exception into its message so that the forked child can send the outcome through a
    // pipe as text. An empty string means that the workbook was saved.
    try {
        Workbook book(path);
        auto& sheet = book.addWorksheet(QStringLiteral("Relatório"));
        for (int r = 0; r < 500; ++r)
            sheet.writeText(r, 0, QStringLiteral("linha %1 de um relatório qualquer").arg(r));
        book.save();
    } catch (const valto::Exception& e) {
        return e.message();
    }
    return QString();
}

TEST(Workbook, AFullDiskNamesTheFileAndTheSystemsReason)
{
    // On Linux every write to this device fails with "No space left on device", which imitates a
    // full disk without filling one.
    const QString full = QStringLiteral("/dev/full");
    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    // If the path were an ordinary file, the write could succeed and the test would say nothing
    // about a full disk.
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    const QString message = saveRows(full);
    EXPECT_EQ(message, QStringLiteral("Cannot write the workbook /dev/full: No space left on device"));
    // Written in place: a device is never replaced by a renamed file.
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
}

// The limit is set in a child, which then fails to write the way the runner would.
TEST(Workbook, AFileSizeLimitNamesTheFileInsteadOfEndingTheProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mapa.xlsx"));
    // Saves a workbook in a child process under the limit, stores the child's message and returns
    // its wait status, which tells a normal exit from death by a signal.
    auto runChild = [&](bool ignoreSignal, QString* message) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            qputenv("TMPDIR", QFile::encodeName(dir.path()));   // scratch files a killed child leaves
            // By default SIGXFSZ ends a process that writes past its limit. Once the signal is
            // ignored, the write fails with EFBIG instead and can be reported as an error.
            if (ignoreSignal)
                valto::ignoreFileSizeSignal();
            struct rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered, to 4096 bytes; the hard limit read just before is
            // passed back unchanged.
            limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            const QByteArray text = saveRows(path).toUtf8();
            // The limit applies to files and not to pipes, so the message still gets through.
            [[maybe_unused]] const ssize_t n = ::write(fds[1], text.constData(), size_t(text.size()));
            // _exit() ends the child at once, without running the exit handlers or flushing the
            // output buffers it copied from the parent, and without going on into the remaining
            // tests.
            _exit(0);
        }
        // The parent must close its own copy of the write end, or the read loop below would never
        // see the end of the data.
        close(fds[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        close(fds[0]);
        int status = 0;
        // Waiting comes after the pipe is read to its end, so a child with much to write cannot
        // block on a full pipe while the parent waits for it.
        waitpid(pid, &status, 0);
        *message = QString::fromUtf8(text);
        return status;
    };
    QString message;
    // The run without protection proves that the workbook really exceeds the limit; otherwise the
    // second run could pass without meeting it.
    const int unprotected = runChild(false, &message);
    ASSERT_TRUE(WIFSIGNALED(unprotected) && WTERMSIG(unprotected) == SIGXFSZ) << "the limit did not bite";

    const int status = runChild(true, &message);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot write the workbook ") + path)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("File too large"))) << message.toStdString();
    // Neither the killed child nor the one that reported its error may leave a partial workbook at
    // the target.
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
