/*
 * Checks the report viewer and the screen device behind it, which make pages in short slices
 * between turns of the event loop. printToDevices() makes the first page before it returns; the
 * rest arrive only while the test runs events, so most tests start the production, act while it is
 * unfinished, then drain the loop and look again. Progress is read from the status text, the page
 * count and the pageChanged signal. The tests cover jumps to pages not made yet, zoom, errors,
 * printing during production, thumbnails and drawing by strips.
 */
#include "platform/report/widgets/ReportViewer.h"

#include "platform/core/Exception.h"
#include "platform/report/Page.h"
#include "platform/report/PagePainter.h"
#include "platform/report/Report.h"
#include "platform/report/ScreenDevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace valto::report;

namespace {

// Builds a report with one 5 mm row per number. A 297 mm page less 25.4 mm of margins, 10 of
// header and 8 of footer leaves 253.6 mm, or 50 rows, so 5000 rows make about 100 pages.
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

// Runs the event loop until the condition holds or 20 seconds pass. It does not report a timeout,
// so callers check the condition again afterwards.
template <class Pred>
void waitUntil(Pred done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents();
}

// Waits for production to end by watching the status text. It also returns after an error, because
// that status no longer starts with "Gerando".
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
    // Connected before the production starts, so the signal for the first page is counted too.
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

TEST(ReportViewerTest, APageNotMadeYetIsShownWhenItArrives)
{
    LongReport lr(1000); // ~20 pages
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&lr.r);
    v.printToDevices();
    // The rest of the test needs page 12 to be missing still; if it were already made, the jump
    // would not have to wait.
    ASSERT_LT(v.pageCount(), 12);
    int pages = 0;
    QObject::connect(&v, &ReportViewer::pageChanged, [&] { ++pages; });

    v.gotoPage(12);
    EXPECT_EQ(v.absolutePageNo(), 1) << "the call does not wait for the page";
    // Page numbers shown to the reader start at 1, while the pending page is an index from 0 with
    // -1 for none: page 12 is pending as 11.
    EXPECT_EQ(v.pendingPage(), 11);
    EXPECT_TRUE(v.status().contains("Indo para a página 12")) << v.status().toStdString();
    waitUntil([&] { return v.absolutePageNo() == 12; });
    EXPECT_EQ(v.absolutePageNo(), 12);
    EXPECT_EQ(pages, 1) << "straight there, no stops on the way";
    EXPECT_EQ(v.pendingPage(), -1);
    EXPECT_FALSE(v.status().contains("Indo para"));

    // Past the end: the last page, once it is known.
    v.printToDevices();
    // No page 5000 will ever come, so the jump can be settled only when production ends and the
    // last page is known.
    v.gotoPage(5000);
    drainEvents(v);
    EXPECT_EQ(v.absolutePageNo(), v.pageCount());

    // Another move before the page arrives drops the jump.
    v.printToDevices();
    v.gotoPage(15);
    // The reader is already on page 1, yet the call must still drop the waiting jump.
    v.firstPage();
    EXPECT_EQ(v.pendingPage(), -1);
    drainEvents(v);
    EXPECT_EQ(v.absolutePageNo(), 1);

    // nextPage on the last page made so far waits for the next one the same way.
    v.printToDevices();
    // Only page 1 is there to turn from, so page 2, index 1, becomes the pending page.
    v.nextPage();
    EXPECT_EQ(v.pendingPage(), 1);
    waitUntil([&] { return v.absolutePageNo() == 2; });
    EXPECT_EQ(v.absolutePageNo(), 2);
}

TEST(ReportViewerTest, NavigatesThePagesMade)
{
    LongReport lr(1000);
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&lr.r);
    v.printToDevices();
    drainEvents(v);
    const int last = v.pageCount();
    ASSERT_GE(last, 15);
    int pages = 0;
    QObject::connect(&v, &ReportViewer::pageChanged, [&] { ++pages; });
    v.gotoPage(12);
    v.nextPage();
    v.priorPage();
    v.priorPage();
    EXPECT_EQ(v.absolutePageNo(), 11);
    v.lastPage();
    EXPECT_EQ(v.absolutePageNo(), last);
    v.nextPage();
    EXPECT_EQ(v.absolutePageNo(), last);
    v.gotoPage(last + 50);
    EXPECT_EQ(v.absolutePageNo(), last);
    v.gotoPage(-3);
    EXPECT_EQ(v.absolutePageNo(), 1);
    v.firstPage();
    // Six real moves: to 12, 13, 12, 11, the last page and back to 1. nextPage() at the end, the
    // jump past the end and firstPage() on page 1 change nothing and must not signal.
    EXPECT_EQ(pages, 6);
}

TEST(ReportViewerTest, LastPageShowsTheLastMadeSoFarThenTheTrueLastOne)
{
    LongReport lr(5000); // ~100 pages
    ReportViewer v;
    v.resize(900, 700);
    v.setReport(&lr.r);
    v.printToDevices();

    // This leaves a jump waiting although a page is already on show, so the reader is moved again
    // when production ends.
    v.lastPage();
    EXPECT_EQ(v.absolutePageNo(), 1) << "the last page made so far, without waiting for the rest";
    EXPECT_TRUE(v.status().startsWith("Gerando"));
    EXPECT_TRUE(v.status().contains("Indo para a última página")) << v.status().toStdString();
    drainEvents(v);
    EXPECT_GE(v.pageCount(), 90);
    EXPECT_EQ(v.absolutePageNo(), v.pageCount()) << "and the true last page once it exists";

    // Going elsewhere meanwhile cancels the jump.
    v.printToDevices();
    v.lastPage();
    // The reader is on page 1 already, but asking for it by number also cancels the jump to the
    // end.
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
    // Only ticks that fall while pages are still being made count; those after the end would prove
    // nothing.
    QObject::connect(&probe, &QTimer::timeout, [&] { firedWhileMaking += device.isRunning() ? 1 : 0; });
    // A timer with interval 0 fires whenever the loop gets round to timers, so it shows whether
    // the slices leave them a turn.
    probe.start(0);
    device.start();
    QElapsedTimer t;
    t.start();
    while (device.isRunning() && t.elapsed() < 20000)
        QCoreApplication::processEvents();
    EXPECT_TRUE(device.isComplete());
    EXPECT_GE(firedWhileMaking, 3);
}

TEST(ScreenDeviceTest, APageThatTakesLongIsMadeOverSeveralTurnsOfTheLoop)
{
    LongReport lr(200); // ~4 pages of about 100 ms each
    // At 50 rows a page, 2 ms a row makes a page last about 100 ms, some twenty slices of 5 ms. At
    // least three turns on one page is therefore a wide margin.
    lr.r.detail().onBeforePrint([](Band&) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    ScreenDevice device;
    device.setReport(&lr.r);
    device.setSliceMilliseconds(5);
    device.start();
    // start() returns with the first page made, so the loop below begins with the second.
    ASSERT_EQ(device.pageCount(), 1);
    int turnsOnSecondPage = 0;
    QElapsedTimer t;
    t.start();
    while (device.isRunning() && t.elapsed() < 20000) {
        QCoreApplication::processEvents();
        // While the count stays at 1 the second page is unfinished, so each such turn happened in
        // the middle of a page.
        turnsOnSecondPage += device.pageCount() == 1 ? 1 : 0;
    }
    EXPECT_TRUE(device.isComplete());
    EXPECT_GE(turnsOnSecondPage, 3) << "the loop turns while a page is halfway made";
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
    // PageWidth fits the 210 mm width between a gutter on each side. The 1.0 tolerance allows for
    // a pixel of rounding.
    EXPECT_NEAR(v.pixelsPerMm() * 210, v.clientWidth() - 2 * ReportViewer::kGutter, 1.0);
    EXPECT_GT(v.verticalScrollBar()->maximum(), 0);

    v.setZoomSetting(ZoomSetting::WholePage);
    // WholePage fits the 297 mm height in this window, which leaves nothing to scroll.
    EXPECT_NEAR(v.pixelsPerMm() * 297, v.clientHeight() - 2 * ReportViewer::kGutter, 1.0);
    EXPECT_EQ(v.verticalScrollBar()->maximum(), 0);

    v.setZoomPercentage(100);
    const double at100 = v.pixelsPerMm();
    // 100 percent means real size by the screen's logical resolution: at 96 dots per inch, 96 /
    // 25.4 is about 3.78 pixels per mm.
    EXPECT_NEAR(at100, v.logicalDpiX() / 25.4, 1e-9);
    v.setZoomPercentage(50);
    EXPECT_NEAR(v.pixelsPerMm(), at100 / 2, 1e-9);
    // Setting a percentage also leaves the fitting modes, so a later resize has no fitted zoom to
    // restore.
    EXPECT_EQ(v.zoomSetting(), ZoomSetting::Percentage);
    EXPECT_EQ(v.renderCurrentPage().width(), qRound(210 * v.pixelsPerMm()));
}

TEST(ReportViewerTest, GenerationErrorsReachTheHandlerAndDropAWaitingJump)
{
    LongReport lr(5000);
    int calls = 0;
    // With about 50 rows a page the 600th row falls near page 12: late enough for several pages to
    // exist, and well before page 40, which the jump waits for.
    lr.r.detail().onBeforePrint([&](Band&) {
        if (++calls == 600)
            throw valto::EDatabaseError("connection lost");
    });
    ReportViewer v;
    std::vector<std::exception_ptr> errors;
    // Errors raised from the event loop have no caller to reach, so they arrive here as exception
    // pointers and are rethrown below to check their type.
    v.setErrorHandler([&](std::exception_ptr e) { errors.push_back(e); });
    v.setReport(&lr.r);
    v.printToDevices();
    v.gotoPage(40);
    drainEvents(v);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(errors[0]), valto::EDatabaseError);
    EXPECT_EQ(v.status(), "Erro ao gerar o relatório");
    EXPECT_EQ(v.pendingPage(), -1);
    EXPECT_EQ(v.absolutePageNo(), 1);
    const int made = v.pageCount();
    EXPECT_GT(made, 5);
    EXPECT_LT(made, 40);
    v.gotoPage(3); // the pages made so far stay readable
    EXPECT_EQ(v.absolutePageNo(), 3);

    // The first page's error leaves the call that starts the production.
    calls = 599;
    EXPECT_THROW(v.printToDevices(), valto::EDatabaseError);
    // The error went to the caller, so the handler must not have received it as well.
    EXPECT_EQ(errors.size(), 1u);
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
    // The last row's number is on the last page, so that page was finished and not left half made.
    EXPECT_EQ(v.document()->page(pages - 1)->texts().contains("3000"), true) << "screen pages are whole";
    QProcess info;
    info.start("pdfinfo", {dir.filePath("printed.pdf")});
    info.waitForFinished();
    // The line break in the pattern ends the number, so 60 pages cannot match a count of 600.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))));
}

TEST(ReportViewerTest, PrintingWaitsForTheScreenPagesWithTheLoopTurningAndAClosedViewerPrintsNothing)
{
    LongReport lr(20000); // ~400 pages
    ReportViewer v;
    v.resize(900, 700);
    v.show();
    v.setReport(&lr.r);
    int asked = 0;
    // The comma counts the call and then returns false, so the dialog would be cancelled if it
    // were ever asked.
    v.setAskPrinter([&](QPrinter&) { return ++asked, false; });
    v.printToDevices();
    QString whileWaiting;
    // The timer can fire only if print() runs the event loop while it waits for the pages. Hiding
    // the viewer from there is what makes print() give up.
    QTimer::singleShot(0, &v, [&] {
        whileWaiting = v.status();
        v.hide(); // the window closes while the pages are still being made
    });
    EXPECT_FALSE(v.print());
    EXPECT_TRUE(whileWaiting.startsWith("Gerando")) << whileWaiting.toStdString();
    EXPECT_TRUE(whileWaiting.contains("A impressão começa quando todas as páginas estiverem prontas"))
        << whileWaiting.toStdString();
    EXPECT_EQ(asked, 0);
    // The note about the waiting print must go away with the print itself.
    EXPECT_FALSE(v.status().contains("impressão"));
}

TEST(ReportViewerTest, ThePrintPassLetsTheLoopTurnAndSaysWhichPageItPrints)
{
    LongReport lr(20000);
    ReportViewer v;
    v.setReport(&lr.r);
    // After every page: how fast a machine prints must not decide what the test sees.
    v.setPrintTurnInterval(0);
    QTemporaryDir dir;
    v.setAskPrinter([&](QPrinter& printer) {
        printer.setOutputFileName(dir.filePath("printed.pdf"));
        return true;
    });
    v.printToDevices();
    // All pages are finished first, so the turns counted below belong to the print pass and not to
    // production.
    drainEvents(v);
    QTimer probe;
    int turns = 0;
    QStringList printing;
    // Each tick notes the status, which lets the test see afterwards what the reader was told
    // during the call.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++turns;
        printing << v.status();
    });
    probe.start(0);
    ASSERT_TRUE(v.print());
    probe.stop();
    EXPECT_GT(turns, 0);
    ASSERT_FALSE(printing.isEmpty());
    EXPECT_TRUE(printing.last().startsWith("Imprimindo página")) << printing.last().toStdString();
    EXPECT_EQ(v.status(), QString("%1 página(s)").arg(v.pageCount())) << "the print's status ends with it";
}

TEST(ReportViewerTest, ThumbnailsAreDrawnWhilePagesAreStillBeingMade)
{
    LongReport lr(10000); // ~200 pages, made slowly
    // 200 microseconds a row makes 10000 rows take at least two seconds, which leaves time to see
    // thumbnails before the end.
    lr.r.detail().onBeforePrint([](Band&) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    ReportViewer v;
    v.resize(900, 700);
    v.show();
    v.setReport(&lr.r);
    v.setThumbnailsVisible(true);
    auto* list = v.findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    v.printToDevices();
    // Drawn: the page's text is on it, not only the frame of a blank stand-in.
    const auto drawn = [&](int row) {
        const QImage img = list->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
        int dark = 0;
        // Two pixels at each edge are skipped so that the frame does not count as text.
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
        return dark > 0;
    };
    waitUntil([&] { return list->model()->rowCount() > 3 && drawn(0) && drawn(3); });
    EXPECT_TRUE(v.isGenerating()) << "thumbnails come with the pages, not after the last";
    EXPECT_TRUE(drawn(0));
    EXPECT_TRUE(drawn(3));
    // Well under the roughly 200 pages of the whole report, so the rows seen were added while it
    // was still growing.
    EXPECT_LT(list->model()->rowCount(), 150);
}

TEST(ReportViewerTest, APageIsDrawnWholeAndNothingOfThePageBeforeStays)
{
    LongReport lr(300);
    // Opens a viewer of fixed size without thumbnails and with all pages made, so that two viewers
    // can be compared pixel by pixel.
    const auto open = [&](ReportViewer& v) {
        v.setThumbnailsVisible(false);
        v.resize(900, 700);
        v.show();
        v.setReport(&lr.r);
        v.setThumbnailsVisible(false);
        v.printToDevices();
        drainEvents(v);
    };
    ReportViewer a;
    open(a);
    a.grab(); // page 1 drawn where it is in view, at the top and at the bottom
    a.verticalScrollBar()->setValue(a.verticalScrollBar()->maximum());
    a.grab();
    a.gotoPage(2);
    // Both viewers must show the same part of page 2, and the first one was left scrolled to the
    // bottom.
    a.verticalScrollBar()->setValue(0);
    ReportViewer b;
    open(b);
    b.gotoPage(2);
    EXPECT_EQ(a.grab().toImage(), b.grab().toImage());

    // Drawn by strips as they come into view, the page is the page drawn in one go.
    const QImage strips = a.renderCurrentPage();
    // QImage comparison also looks at the format, so this must match the format the viewer renders
    // in.
    QImage whole(strips.size(), QImage::Format_RGB32);
    whole.fill(a.palette().color(QPalette::Base));
    QPainter p(&whole);
    // Document pages are indexed from 0, so page(1) is the second page, the one on show.
    PagePainter().paint(p, *a.document()->page(1), a.document()->resources(), a.pixelsPerMm());
    p.end();
    EXPECT_EQ(strips, whole);
}
