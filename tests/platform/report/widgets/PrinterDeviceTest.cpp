/*
 * Checks that a report reaches a printer, a PDF file or nothing at all, depending on the dialog
 * callback and the output settings. The callback stands in for the print dialog: it receives the
 * QPrinter, may redirect it to a file or choose a range, and its result decides whether the report
 * is produced. What was printed is read back with the external program pdftotext and compared as
 * plain text. Other tests cover the proposed file names, which depend on environment variables,
 * and page ranges outside the report.
 */
#include "platform/report/widgets/PrinterDevice.h"

#include "platform/report/PdfDevice.h"

#include "platform/core/Exception.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace valto::report;

TEST(PrinterDeviceTest, DialogSeamChoosesPrinterOrFileOrCancels)
{
    Report r;
    MemoryPipeline p({"N"}, {{1}, {2}});
    r.setPipeline(&p);
    r.page().jobName = "Report";
    r.page().orientation = Orientation::Landscape;
    r.detail().setHeight(5).data("N", {0, 0, 20, 0});
    int before = 0;
    // Counts how often the report is produced, so a cancelled dialog can be told apart from one
    // that ran and printed nothing.
    r.onBeforePrint([&](Report&) { ++before; });

    QTemporaryDir dir;
    const QString file = dir.filePath("Report.pdf");
    int asked = 0;
    EXPECT_FALSE(PrinterDevice::print(r, [&](QPrinter&) { ++asked; return false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(before, 0) << "a cancelled dialog produces nothing";

    ASSERT_TRUE(PrinterDevice::print(r, [&](QPrinter& printer) {
        // Job name and orientation must already be set on the printer when the callback runs,
        // since a dialog would show them.
        EXPECT_EQ(printer.docName(), "Report");
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFileName(file);
        return true;
    }));
    EXPECT_EQ(before, 1);
    QProcess text;
    text.start("pdftotext", {file, "-"});
    text.waitForFinished();
    // simplified() turns line and page breaks into single spaces, so the two rows read "1 2".
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).simplified(), "1 2");
}

TEST(PrinterDeviceTest, PrintsOnTheDeviceTheReportNames)
{
    Report r;
    r.detail().setHeight(5).label("only", {0, 0, 20, 0});
    QTemporaryDir dir;
    r.output().deviceType = DeviceType::PdfFile;
    r.output().textFileName = dir.filePath("mapa.pdf");
    int asked = 0;
    EXPECT_TRUE(PrinterDevice::printToDevice(r, [&](QPrinter&) { ++asked; return true; }));
    EXPECT_EQ(asked, 0) << "a file device shows no print dialog";
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("mapa.pdf")));

    // A screen is not something to print on, so the call throws instead of picking another device.
    r.output().deviceType = DeviceType::Screen;
    EXPECT_THROW(PrinterDevice::printToDevice(r), valto::EInvalidArgument);
}

TEST(PrinterDeviceTest, PrintToFileProposesAFolderThatExists)
{
    QTemporaryDir home;
    // The environment belongs to the whole process, so both values are kept and put back for the
    // tests that follow.
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));   // no user-dirs.dirs there

    // A fresh account without a documents folder: the home folder, which can be written.
    EXPECT_EQ(OutputSettings::defaultFileName(), home.filePath("Report.pdf"));
    EXPECT_EQ(OutputSettings::defaultArchiveName(), home.filePath("ReportArchive.raf"));
    // The folder is looked up on each call: once Documents exists, the next proposal moves into
    // it.
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    EXPECT_EQ(OutputSettings::defaultFileName(), home.filePath("Documents/Report.pdf"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(".config"))) << "proposing a name creates nothing";

    qputenv("HOME", savedHome);
    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again instead of being set to nothing.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

namespace {

// A page per row: "página N" alone on page N.
struct PagedReport {
    // The report is given the address of the pipeline beside it, so both live in one object that
    // must stay where it was built while the report is in use.
    Report r;
    MemoryPipeline p{{"N"}, {}};
    explicit PagedReport(int pages)
    {
        for (int i = 1; i <= pages; ++i)
            p.addRow({QStringLiteral("página %1").arg(i)});
        r.setPipeline(&p);
        // A band 250 mm high leaves no room for a second one on a 297 mm page, which gives one row
        // to a page.
        r.detail().setHeight(250).data("N", {0, 0, 50, 0});
    }
};

// Returns an empty string if pdftotext cannot be started, so a missing tool shows up as a failed
// comparison.
QString pdfText(const QString& file)
{
    QProcess text;
    text.start("pdftotext", {file, "-"});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

} // namespace

TEST(PrinterDeviceTest, PrintToFileHoldsThePagesTheDialogChose)
{
    // from and to count only for PageRange. current is handed to print() as the page the reader is
    // on and decides the result only for CurrentPage.
    const struct {
        QPrinter::PrintRange range;
        int from, to, current;
        const char* expected;
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 3, "página 1 página 2 página 3 página 4 página 5"},
        {QPrinter::PageRange, 2, 4, 1, "página 2 página 3 página 4"},
        {QPrinter::PageRange, 5, 5, 1, "página 5"},
        {QPrinter::CurrentPage, 0, 0, 3, "página 3"},
    };
    for (const auto& c : cases) {
        PagedReport report(5);
        QTemporaryDir dir;
        const QString file = dir.filePath("Report.pdf");
        ASSERT_TRUE(PrinterDevice::print(
            report.r,
            [&](QPrinter& printer) {
                printer.setPrintRange(c.range);
                if (c.range == QPrinter::PageRange)
                    printer.setFromTo(c.from, c.to);
                printer.setOutputFileName(file);
                return true;
            },
            {}, c.current));
        EXPECT_EQ(pdfText(file), QString::fromUtf8(c.expected)) << c.range << " " << c.from << "-" << c.to;
    }
}

TEST(PrinterDeviceTest, ARangeOutsideTheReportLeavesNoFile)
{
    PagedReport report(2);
    QTemporaryDir dir;
    const QString file = dir.filePath("Report.pdf");
    // The report has two pages, so none of pages 5 to 7 exists. The call must throw and must not
    // leave an empty file behind.
    EXPECT_THROW(PdfDevice::print(report.r, file, {}, {5, 7}), valto::Exception);
    EXPECT_FALSE(QFileInfo::exists(file));
}
