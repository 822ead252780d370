#include "platform/report/widgets/ReportViewer.h"

#include "platform/core/Exception.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"
#include "platform/report/ScreenDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace valto::report;

namespace {

struct LongReport {
    Report r;
    MemoryPipeline p{{"N"}, {}};
    explicit LongReport(int rows)
    {
        for (int i = 1; i <= rows; ++i)
            p.addRow({i});
        r.setPipeline(&p);
        r.page().margins = {12.7, 12.7, 12.7, 12.7};
        r.pageHeader().setHeight(10).label("Mapa", {0, 0, 50, 0}, FontSpec::arial(14).withBold());
        r.detail().setHeight(5).data("N", {0, 0, 20, 0}, FontSpec::arial(8), Align::Right);
        r.pageFooter().setHeight(8).systemVariable(SystemVar::PageNumber, {150, 1, 30, 0}, {}, Align::Right);
    }
};

void drainEvents(ReportViewer& v)
{
    QElapsedTimer t;
    t.start();
    while (v.status().startsWith("Gerando") && t.elapsed() < 20000)
        QCoreApplication::processEvents();
}

} // namespace

TEST(ReportViewerTest, FirstPageShowsBeforeTheRestIsMade)
{
    LongReport lr(5000); // ~100 pages
    ReportViewer v;
    v.resize(900, 700);
    v.show();
    v.setReport(&lr.r);
    int pages = 0;
    QObject::connect(&v, &ReportViewer::pageChanged, [&] { ++pages; });
    v.printToDevices();
    EXPECT_EQ(v.absolutePageNo(), 1);
    EXPECT_EQ(pages, 1);
    EXPECT_LT(v.pageCount(), 10) << "generation must not run to the end before the first page shows";
    EXPECT_TRUE(v.status().startsWith("Gerando")) << v.status().toStdString();
    EXPECT_FALSE(v.renderCurrentPage().isNull());

    drainEvents(v);
    EXPECT_GE(v.pageCount(), 90);
    EXPECT_EQ(v.status(), QString("%1 página(s)").arg(v.pageCount()));
    EXPECT_EQ(v.absolutePageNo(), 1) << "background pages do not move the reader";
}

TEST(ReportViewerTest, NavigatesAndMakesMissingPagesOnDemand)
{
    LongReport lr(1000);
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&lr.r);
    v.printToDevices();
    int pages = 0;
    QObject::connect(&v, &ReportViewer::pageChanged, [&] { ++pages; });
    v.gotoPage(12);
    EXPECT_EQ(v.absolutePageNo(), 12);
    v.nextPage();
    v.priorPage();
    v.priorPage();
    EXPECT_EQ(v.absolutePageNo(), 11);
    v.lastPage();
    drainEvents(v); // the last page so far now, the true last one once it exists
    const int last = v.pageCount();
    EXPECT_EQ(v.absolutePageNo(), last);
    v.nextPage();
    EXPECT_EQ(v.absolutePageNo(), last);
    v.gotoPage(last + 50);
    EXPECT_EQ(v.absolutePageNo(), last);
    v.gotoPage(-3);
    EXPECT_EQ(v.absolutePageNo(), 1);
    v.firstPage();
    EXPECT_EQ(pages, 7);
}

TEST(ReportViewerTest, LastPageShowsTheLastMadeSoFarThenTheTrueLastOne)
{
    LongReport lr(5000); // ~100 pages
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&lr.r);
    v.printToDevices();
    v.gotoPage(3);

    v.lastPage();
    EXPECT_EQ(v.absolutePageNo(), 3) << "the last page made so far, without waiting for the rest";
    EXPECT_TRUE(v.status().startsWith("Gerando"));
    drainEvents(v);
    EXPECT_GE(v.pageCount(), 90);
    EXPECT_EQ(v.absolutePageNo(), v.pageCount()) << "and the true last page once it exists";

    // Going elsewhere meanwhile cancels the jump.
    v.printToDevices();
    v.lastPage();
    v.gotoPage(1);
    drainEvents(v);
    EXPECT_EQ(v.absolutePageNo(), 1);
}

TEST(ScreenDeviceTest, TimersRunBetweenSlicesNotOnlyOnceTheReportIsMade)
{
    // The thumbnails' layout, a button's click animation, a blinking cursor: all are timers.
    LongReport lr(50000); // ~1000 pages: many one-millisecond slices on any machine
    ScreenDevice device;
    device.setReport(&lr.r);
    device.setSliceMilliseconds(1);
    QTimer probe;
    int firedWhileMaking = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] { firedWhileMaking += device.isRunning() ? 1 : 0; });
    probe.start(0);
    device.start();
    QElapsedTimer t;
    t.start();
    while (device.isRunning() && t.elapsed() < 20000)
        QCoreApplication::processEvents();
    EXPECT_TRUE(device.isComplete());
    EXPECT_GE(firedWhileMaking, 3);
}

TEST(ReportViewerTest, ZoomSettings)
{
    LongReport lr(10);
    ReportViewer v;
    v.setThumbnailsVisible(false);
    v.resize(800, 600);
    v.show();
    v.setReport(&lr.r);
    v.printToDevices();
    v.setThumbnailsVisible(false);
    QCoreApplication::processEvents();

    v.setZoomSetting(ZoomSetting::PageWidth);
    EXPECT_NEAR(v.pixelsPerMm() * 210, v.clientWidth() - 2 * ReportViewer::kGutter, 1.0);
    EXPECT_GT(v.verticalScrollBar()->maximum(), 0);

    v.setZoomSetting(ZoomSetting::WholePage);
    EXPECT_NEAR(v.pixelsPerMm() * 297, v.clientHeight() - 2 * ReportViewer::kGutter, 1.0);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);

    v.setZoomPercentage(100);
    const double at100 = v.pixelsPerMm();
    EXPECT_NEAR(at100, v.logicalDpiX() / 25.4, 1e-9);
    v.setZoomPercentage(50);
    EXPECT_NEAR(v.pixelsPerMm(), at100 / 2, 1e-9);
    EXPECT_EQ(v.zoomSetting(), ZoomSetting::Percentage);
    EXPECT_EQ(v.renderCurrentPage().width(), qRound(210 * v.pixelsPerMm()));
}

TEST(ReportViewerTest, GenerationErrorsReachTheCallerOrTheHandler)
{
    LongReport lr(5000);
    int calls = 0;
    lr.r.detail().onBeforePrint([&](Band&) {
        if (++calls == 600)
            throw valto::EDatabaseError("connection lost");
    });
    ReportViewer v;
    std::vector<std::exception_ptr> errors;
    v.setErrorHandler([&](std::exception_ptr e) { errors.push_back(e); });
    v.setReport(&lr.r);
    v.printToDevices();
    EXPECT_THROW(v.gotoPage(40), valto::EDatabaseError); // on demand: to the caller
    EXPECT_TRUE(errors.empty());
    const int made = v.pageCount();
    EXPECT_GT(made, 5);
    v.gotoPage(3); // the pages made so far stay readable
    EXPECT_EQ(v.absolutePageNo(), 3);

    calls = 0;
    v.printToDevices(); // in the background: to the handler
    drainEvents(v);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(errors[0]), valto::EDatabaseError);
    EXPECT_EQ(v.status(), "Erro ao gerar o relatório");
}

TEST(ReportViewerTest, PrintingWhileGeneratingCompletesTheScreenPagesFirst)
{
    LongReport lr(3000);
    ReportViewer v;
    v.setReport(&lr.r);
    QTemporaryDir dir;
    v.setAskPrinter([&](QPrinter& printer) {
        printer.setOutputFileName(dir.filePath("printed.pdf"));
        return true;
    });
    v.printToDevices();
    ASSERT_TRUE(v.status().startsWith("Gerando"));
    ASSERT_TRUE(v.print());
    EXPECT_FALSE(v.status().startsWith("Gerando"));
    const int pages = v.pageCount();
    EXPECT_EQ(v.document()->page(pages - 1)->texts().contains("3000"), true) << "screen pages are whole";
    QProcess info;
    info.start("pdfinfo", {dir.filePath("printed.pdf")});
    info.waitForFinished();
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))));
}
