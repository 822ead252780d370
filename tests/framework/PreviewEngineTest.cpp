/*
 * Runs the preview window with the real report engine behind it, on reports fed from memory. The
 * steps of a test sit in the function given to answerModal, which runs while Execute() shows the
 * window; its return value ends the showing. Pages are made while events are processed, so tests
 * pump the event loop until the state they need is there. Exceptions go to the application's hook,
 * which collects their messages for a check at the end.
 */
#include "framework/NumEdit.h"
#include "framework/U_Preview.h"
#include "platform/report/Report.h"
#include "platform/report/widgets/ReportViewer.h"
#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace valto;
using namespace valto::framework;
using namespace valto::report;
using namespace valto::ui;

namespace {

// About fifty numbered lines a page.
struct NumberedReport {
    // The report reads its rows through a pointer to the pipeline, so the two are kept together
    // and must live equally long.
    Report r;
    MemoryPipeline p{{"N"}, {}};
    explicit NumberedReport(int rows)
    {
        for (int i = 1; i <= rows; ++i)
            p.addRow({i});
        r.setPipeline(&p);
        r.pageHeader().setHeight(10).label("Mapa", {0, 0, 50, 0}, FontSpec::arial(14).withBold());
        r.detail().setHeight(5).data("N", {0, 0, 20, 0}, FontSpec::arial(8), Align::Right);
    }
};

} // namespace

// Walks through one showing in order, and later steps rely on the page the earlier ones left. At
// about fifty rows a page, the 400 rows make the eight or more pages that the jumps need.
TEST(PreviewWithEngineViewer, PagesKeysAndPrintingOnARealReport)
{
    ScopedScriptedSeams seams;
    Application app;
    QStringList errors;
    app.setExceptionHook([&](const Exception& e) { errors << e.message(); });
    NumberedReport report(400);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Report.pdf"));

    TF_Preview preview;
    auto* engine = qobject_cast<EngineViewer*>(preview.ppViewer1);
    ASSERT_NE(engine, nullptr);
    ReportViewer* viewer = engine->viewer();

    // The function returns a value, so ASSERT can't be used in it. Where going on makes no sense,
    // it checks with EXPECT and then returns by hand.
    seams->answerModal([&](QWidget&) -> int {
        EXPECT_EQ(viewer->absolutePageNo(), 1);
        EXPECT_EQ(preview.NumEdit1->Value(), 1);
        EXPECT_EQ(viewer->zoomSetting(), ZoomSetting::PageWidth);
        QElapsedTimer t;
        t.start();
        // Pages appear only while events are handled. The time limit turns a stalled generation
        // into a failed check instead of an endless loop.
        while (viewer->pageCount() < 8 && t.elapsed() < 20000)
            QCoreApplication::processEvents();
        EXPECT_EQ(preview.L_Status->text(), viewer->status());

        // The page field has the focus with its 1 selected, so the typed digit replaces it.
        QTest::keyClicks(preview.NumEdit1, QStringLiteral("3"));
        QTest::keyClick(preview.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(viewer->absolutePageNo(), 3);

        // Page Down walks to the bottom of the page, then turns it.
        QScrollBar* v = viewer->verticalScrollBar();
        EXPECT_GT(v->maximum(), 0) << "at page width the page is taller than the window";
        // Without a scroll range, the walk to the bottom of the page below would prove nothing.
        if (v->maximum() <= 0)
            return ModalRejected;
        // How many presses reach the bottom depends on the window's height, so the loop runs until
        // the page turns. The limit of 200 ends it if that never happens.
        for (int i = 0; i < 200 && viewer->absolutePageNo() == 3; ++i)
            QTest::keyClick(preview.NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(viewer->absolutePageNo(), 4);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(preview.NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(viewer->absolutePageNo(), 3);
        // Turning back lands at the bottom of the previous page, so reading upwards goes on
        // without a jump.
        EXPECT_EQ(v->value(), v->maximum());

        QTest::keyClick(preview.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer->absolutePageNo(), viewer->pageCount());
        EXPECT_EQ(preview.NumEdit1->Value(), viewer->pageCount());

        preview.AdrockComboBox1->setCurrentIndex(1);
        // setCurrentIndex() does not send activated, which Qt keeps for a choice made by the user,
        // so the test sends it itself.
        emit preview.AdrockComboBox1->activated(1);
        EXPECT_EQ(viewer->zoomSetting(), ZoomSetting::WholePage);

        // A click on the page takes the focus there, and the page keys work from it.
        auto* page = viewer->findChild<QAbstractScrollArea*>();
        EXPECT_NE(page, nullptr);
        if (!page)
            return ModalRejected;
        // A scroll area gets its mouse events on the viewport, while the focus goes to the area.
        QTest::mouseClick(page->viewport(), Qt::LeftButton);
        EXPECT_TRUE(page->hasFocus());
        QTest::keyClick(page, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer->absolutePageNo(), 1);
        EXPECT_EQ(preview.NumEdit1->Value(), 1);

        QTest::keyClick(preview.NumEdit1, Qt::Key_P, Qt::ControlModifier); // dialog cancelled
        EXPECT_EQ(seams->printerRequests(), 1);
        EXPECT_EQ(seams->lastPrintToFile().pageCount, viewer->pageCount()) << "the range ends at the last page";
        EXPECT_TRUE(seams->lastPrintToFile().currentPage);

        // Pages 2 to 4 printed to a file: the file holds those three.
        seams->answerPrinter([&](QPrinter& printer) {
            // Does what a user would do in the print dialog: pages 2 to 4, which is 4 - 2 + 1 = 3
            // pages in the file.
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 4);
            printer.setOutputFileName(pdf);
            return true;
        });
        QTest::keyClick(preview.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        QProcess info;
        // Counts the pages with an outside program. If pdfinfo can't be started, the output is
        // empty and the check below fails.
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished();
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+3\\n")));
        return ModalRejected;
    });
    preview.Execute(report.r);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The report throws as soon as printing begins. The error must arrive at the hook exactly once and
// must not end the modal run.
TEST(PreviewWithEngineViewer, GenerationErrorReachesTheHookAndTheWindowStaysOpen)
{
    ScopedScriptedSeams seams;
    Application app;
    QStringList errors;
    app.setExceptionHook([&](const Exception& e) { errors << e.message(); });
    NumberedReport report(10);
    report.r.onBeforePrint([](Report&) { throw EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel")); });

    TF_Preview preview;
    bool stillOpen = false;
    seams->answerModal([&](QWidget&) {
        // Noted here and checked after Execute(), because by then Esc has closed the window.
        stillOpen = preview.isVisible();
        QTest::keyClick(preview.NumEdit1, Qt::Key_Escape);
        return ModalRejected;
    });
    preview.Execute(report.r);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(errors, QStringList{QStringLiteral("ORA-03113: end-of-file on communication channel")});
}

namespace {

// A page takes about ten milliseconds to make: generation is still running while the test looks.
struct SlowReport : NumberedReport {
    explicit SlowReport(int rows) : NumberedReport(rows)
    {
        // The pause is per detail row: fifty rows of 200 microseconds make ten milliseconds a
        // page, so 10000 rows keep the engine busy for at least two seconds.
        r.detail().onBeforePrint([](Band&) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
    }
};

// Gives up after twenty seconds without reporting it, so callers check the condition again
// afterwards.
template <class Pred>
void waitFor(Pred done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000)
        QCoreApplication::processEvents();
}

// The page's text is on the thumbnail, not only the frame of a blank stand-in.
bool thumbnailDrawn(const QListView& list, int row)
{
    // A row that has no picture yet gives an image of height 0; the loops are skipped and the
    // answer is false.
    const QImage img = list.model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    // Leaves out two pixels on each side, where the frame is drawn, so a dark pixel found here
    // belongs to the page's content.
    for (int y = 2; y < img.height() - 2; ++y)
        for (int x = 2; x < img.width() - 2; ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

} // namespace

TEST(PreviewWithEngineViewer, DuringGenerationFarPagesAreReachedWithoutWaitingAndEscStillCloses)
{
    ScopedScriptedSeams seams;
    Application app;
    QStringList errors;
    app.setExceptionHook([&](const Exception& e) { errors << e.message(); });
    SlowReport report(10000); // ~200 pages
    // Has to be set before Execute(), which reads the report's preview options when it opens the
    // window.
    report.r.preview().thumbnails = true;

    TF_Preview preview;
    auto* engine = qobject_cast<EngineViewer*>(preview.ppViewer1);
    ASSERT_NE(engine, nullptr);
    ReportViewer* viewer = engine->viewer();
    bool closed = false;
    seams->answerModal([&](QWidget&) -> int {
        auto* thumbs = viewer->findChild<QListView*>();
        EXPECT_TRUE(thumbs && thumbs->isVisible());
        if (!thumbs)
            return ModalRejected;
        waitFor([&] { return thumbnailDrawn(*thumbs, 0); });
        EXPECT_TRUE(thumbnailDrawn(*thumbs, 0));
        EXPECT_TRUE(viewer->isGenerating()) << "the first thumbnail comes before the last page";

        QTest::keyClicks(preview.NumEdit1, QStringLiteral("30"));
        QTest::keyClick(preview.NumEdit1, Qt::Key_Return);
        // Proves that the jump really was to a page not made yet; otherwise the next checks would
        // pass without testing the wait.
        EXPECT_LT(viewer->pageCount(), 30);
        EXPECT_EQ(viewer->absolutePageNo(), 1) << "Enter returns before page 30 exists";
        EXPECT_TRUE(preview.L_Status->text().contains(QStringLiteral("Indo para a página 30")))
            << preview.L_Status->text().toStdString();
        // Page 30 is shown by itself once it is made; no further key is pressed.
        waitFor([&] { return viewer->absolutePageNo() == 30; });
        EXPECT_EQ(viewer->absolutePageNo(), 30);
        EXPECT_EQ(preview.NumEdit1->Value(), 30);
        EXPECT_FALSE(preview.L_Status->text().contains(QStringLiteral("Indo para")));

        // The last page isn't known yet, so this request stays open. Esc below must close the
        // window with both the request and the generation still pending.
        QTest::keyClick(preview.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(viewer->isGenerating());
        EXPECT_TRUE(preview.L_Status->text().contains(QStringLiteral("Indo para a última página")))
            << preview.L_Status->text().toStdString();
        QTest::keyClick(preview.NumEdit1, Qt::Key_Escape);
        closed = !preview.isVisible();
        return ModalRejected;
    });
    preview.Execute(report.r);
    EXPECT_TRUE(closed) << "Esc closes the preview while pages are still being made";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
