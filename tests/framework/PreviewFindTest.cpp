/*
 * Tests the find box and the outline of the preview on a real report whose hits stand on known
 * pages. A search or an outline starts with the pages made so far and grows while the rest are
 * generated, so the tests look once early and once after all pages are complete. The steps run
 * inside the modal showing, and a shared fixture collects exceptions. Page numbers count from 1,
 * whereas the document's page() and the viewer's markedPage() count from 0.
 */
#include "FakeViewer.h"
#include "framework/NumEdit.h"
#include "framework/U_Preview.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"
#include "platform/report/widgets/ReportViewer.h"
#include "platform/ui/Application.h"
#include "support/ScriptedModalSeams.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace valto;
using namespace valto::framework;
using namespace valto::report;
using namespace valto::ui;

namespace {

// Shipping days of a small plant, one per page at least: each day's header starts a page and
// an outline node, and a day fills one page; the side "1234A" is shipped on days 2, 5 and 9, once from "Câmara Fria 3".
struct ShippedSides {
    Report r;
    MemoryPipeline p{{"DIA", "ALMOX", "SEQ"}, {}};
    explicit ShippedSides(int days = 12)
    {
        for (int d = 1; d <= days; ++d) {
            // Pads the day to two digits, so day 2 becomes 02/03/2024.
            const QString day = QStringLiteral("%1/03/2024").arg(d, 2, 10, QLatin1Char('0'));
            // Forty rows of 5 mm take 200 mm, and the two headers add 16 mm. The tests rely on a
            // day fitting one page, so that day and page number agree.
            for (int i = 0; i < 40; ++i) {
                const bool side = i == 20 && (d == 2 || d == 5 || d == 9);
                const QString almox = side && d == 5 ? QStringLiteral("Câmara Fria 3") : QStringLiteral("Depósito");
                // The other rows are numbered from day and row, and one comes close to the wanted
                // side: day 12, row 34 gives 1200 + 34, "1234B". A search for "1234A" must pass it
                // by.
                p.addRow({day, almox, side ? QStringLiteral("1234A") : QStringLiteral("%1B").arg(d * 100 + i)});
            }
        }
        r.setPipeline(&p);
        r.pageHeader().setHeight(10).label("Mapa de Expedição", {0, 0, 80, 0}, FontSpec::arial(14).withBold());
        // The new page per day puts the hits on separate pages, and the outline flag makes each
        // day a node whose text joins the header's label and date.
        Group& day = r.addGroup("DIA").setNewPage(true).setReprintHeader(true).setOutline(true);
        day.header().setHeight(6).label("Data de Expedição:", {0, 0, 35, 0}, FontSpec::arial(9).withBold());
        day.header().data("DIA", {36, 0, 30, 0}, FontSpec::arial(9).withBold());
        r.detail().setHeight(5).data("ALMOX", {0, 0, 40, 0}, FontSpec::arial(8));
        r.detail().data("SEQ", {45, 0, 20, 0}, FontSpec::arial(8), Align::Right);
    }
};

struct EnginePreview : testing::Test {
    ScopedScriptedSeams seams;
    Application app;
    QStringList errors;

    EnginePreview()
    {
        app.setExceptionHook([this](const Exception& e) { errors << e.message(); });
    }
    // The check sits in the destructor so that it holds for every test of this fixture without
    // being repeated.
    ~EnginePreview() override { EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString(); }

    static ReportViewer* viewerOf(TF_Preview& preview)
    {
        // Fits a preview built without a viewer of its own, which then holds an EngineViewer.
        return qobject_cast<EngineViewer*>(preview.ppViewer1)->viewer();
    }
    static void waitForAllPages(ReportViewer* viewer)
    {
        QElapsedTimer t;
        t.start();
        // The document may not exist yet when the wait starts, hence the test for null before
        // isComplete().
        while (!(viewer->document() && viewer->document()->isComplete()) && t.elapsed() < 20000)
            QCoreApplication::processEvents();
        ASSERT_TRUE(viewer->document()->isComplete());
    }
};

// Follows one search through its whole life: started before any hit exists, completed as pages
// arrive, stepped through both ways with a wrap at either end, and then replaced by two others.
TEST_F(EnginePreview, FindBoxTurnsToEachHitWithCtrlFReturnF3AndShiftF3)
{
    ShippedSides report;
    report.r.preview().textSearch = true;
    TF_Preview preview;
    ReportViewer* viewer = viewerOf(preview);
    seams->answerModal([&](QWidget&) -> int {
        EXPECT_TRUE(preview.Panel5->isVisible());
        EXPECT_TRUE(preview.TV_Estrutura->isHidden());
        EXPECT_EQ(viewer->pageCount(), 1) << "the search below starts before any hit's page is made";

        QTest::keyClick(preview.NumEdit1, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(preview.E_Localiza->hasFocus());
        QTest::keyClicks(preview.E_Localiza, QStringLiteral("1234a"));
        QTest::keyClick(preview.E_Localiza, Qt::Key_Return);
        // Page 1 has no hit and the other pages aren't made yet. The ellipsis is what sets this
        // apart from a final "0 de 0".
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("0 de 0…")) << "a count still growing says so";
        EXPECT_EQ(viewer->absolutePageNo(), 1);

        waitForAllPages(viewer);
        // No key was pressed in between: the waiting search turns the page by itself when page 2
        // is made.
        EXPECT_EQ(viewer->absolutePageNo(), 2) << "the first hit to be made is shown once it exists";
        EXPECT_EQ(preview.NumEdit1->Value(), 2);
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("1 de 3")) << "hits on later pages join the count";
        QTest::keyClick(preview.E_Localiza, Qt::Key_F3);
        EXPECT_EQ(viewer->absolutePageNo(), 5);
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("2 de 3"));
        QTest::keyClick(preview.NumEdit1, Qt::Key_F3); // from anywhere in the window
        EXPECT_EQ(viewer->absolutePageNo(), 9);
        EXPECT_FALSE(preview.L_Status->text().contains(QStringLiteral("recomeçou")));
        QTest::keyClick(preview.NumEdit1, Qt::Key_F3);
        EXPECT_EQ(viewer->absolutePageNo(), 2) << "wraps to the first hit";
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("1 de 3"));
        EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Fim do relatório: a busca recomeçou na primeira ocorrência"));
        // Stepping back from the first hit wraps to the third. The status names the end it wrapped
        // to, so the two directions have different texts.
        QTest::keyClick(preview.NumEdit1, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(viewer->absolutePageNo(), 9);
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("3 de 3"));
        EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Início do relatório: a busca recomeçou na última ocorrência"));

        // The mark stands over the hit's run, scrolled into view.
        const TextRun* run = viewer->document()->page(8)->findText(QStringLiteral("1234A"));
        EXPECT_NE(run, nullptr);
        // The run is dereferenced below, so the function has to leave here when it wasn't found.
        if (!run)
            return ModalRejected;
        EXPECT_EQ(viewer->markedPage(), 8);
        EXPECT_EQ(viewer->marks(), std::vector<QRectF>{Page::rectMm(*run)});
        // Turns the middle of the hit from millimetres into pixels of the scrolled content, with
        // the gutter above the page added. It is in view if it lies between the scroll position
        // and that plus the client height.
        const double y = Page::rectMm(*run).center().y() * viewer->pixelsPerMm() + ReportViewer::kGutter;
        const int top = viewer->verticalScrollBar()->value();
        // If the whole page fitted the window, the hit would be visible without any scrolling.
        EXPECT_GT(viewer->verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(y > top && y < top + viewer->clientHeight()) << y << " not in " << top << "+" << viewer->clientHeight();

        // Typed as people type: a warehouse without accents, then something absent.
        preview.E_Localiza->selectAll();
        QTest::keyClicks(preview.E_Localiza, QStringLiteral("CAMARA fria"));
        EXPECT_EQ(preview.L_Ocorrencias->text(), QString()) << "an edited text waits for Return";
        QTest::keyClick(preview.E_Localiza, Qt::Key_Return);
        // Case and accents are ignored: "CAMARA fria" matches "Câmara Fria 3", which occurs only
        // on day 5.
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("1 de 1"));
        EXPECT_EQ(viewer->absolutePageNo(), 5);
        QTest::keyClick(preview.E_Localiza, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(preview.E_Localiza, QStringLiteral("20/03/2024"));
        QTest::keyClick(preview.E_Localiza, Qt::Key_Return);
        // The report ends at day 12, so the date is absent. With all pages made, the count is
        // final and has no ellipsis.
        EXPECT_EQ(preview.L_Ocorrencias->text(), QStringLiteral("0 de 0"));
        EXPECT_EQ(viewer->absolutePageNo(), 5) << "nothing found: the page stays";
        EXPECT_EQ(viewer->markedPage(), -1);
        return ModalRejected;
    });
    preview.Execute(report.r);
}

TEST_F(EnginePreview, OutlineNodesTurnToTheirGroupsPageOnClickAndReturn)
{
    ShippedSides report;
    report.r.preview().outline = true;
    TF_Preview preview;
    ReportViewer* viewer = viewerOf(preview);
    seams->answerModal([&](QWidget&) -> int {
        EXPECT_TRUE(preview.TV_Estrutura->isVisible());
        EXPECT_TRUE(preview.Panel5->isHidden());
        // Kept for the comparison below: fewer nodes now than at the end shows that the tree grew
        // during generation.
        const int early = preview.TV_Estrutura->topLevelItemCount();
        EXPECT_GE(early, 1) << "the first page's group is there at once";
        waitForAllPages(viewer);
        EXPECT_EQ(preview.TV_Estrutura->topLevelItemCount(), 12);
        // Leaves before topLevelItem(6), which would be null in a tree that is too short.
        if (preview.TV_Estrutura->topLevelItemCount() != 12)
            return ModalRejected;
        EXPECT_LT(early, 12) << "nodes joined as their pages were made";
        QTreeWidgetItem* day7 = preview.TV_Estrutura->topLevelItem(6);
        EXPECT_EQ(day7->text(0), QStringLiteral("Data de Expedição: 07/03/2024"));

        const QRect r = preview.TV_Estrutura->visualItemRect(day7);
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport rather
        // than to the tree.
        QTest::mouseClick(preview.TV_Estrutura->viewport(), Qt::LeftButton, {}, r.center());
        const int day7Page = viewer->absolutePageNo();
        EXPECT_GT(day7Page, 6);
        // The page shown is counted from 1 and page() from 0, hence the minus one.
        EXPECT_NE(viewer->document()->page(day7Page - 1)->findText(QStringLiteral("07/03/2024")), nullptr);
        EXPECT_EQ(preview.NumEdit1->Value(), day7Page);

        preview.TV_Estrutura->setFocus();
        // Down only moves from day 7 to day 8 in the tree; it is Return that turns the page.
        QTest::keyClick(preview.TV_Estrutura, Qt::Key_Down);
        QTest::keyClick(preview.TV_Estrutura, Qt::Key_Return);
        EXPECT_GT(viewer->absolutePageNo(), day7Page);
        EXPECT_NE(viewer->document()->page(viewer->absolutePageNo() - 1)->findText(QStringLiteral("08/03/2024")), nullptr);
        QTest::keyClick(preview.TV_Estrutura, Qt::Key_Home);
        QTest::keyClick(preview.TV_Estrutura, Qt::Key_Return);
        EXPECT_EQ(viewer->absolutePageNo(), 1);
        return ModalRejected;
    });
    preview.Execute(report.r);
}

// Find and outline are switched on by the report. When they are off, their keys must do nothing,
// not even take the focus from the page field.
TEST_F(EnginePreview, WithTheOptionsOffThereIsNoFindBoxNoOutlineAndCtrlFDoesNothing)
{
    ShippedSides report(2);
    TF_Preview preview;
    ReportViewer* viewer = viewerOf(preview);
    seams->answerModal([&](QWidget&) -> int {
        EXPECT_TRUE(preview.Panel5->isHidden());
        EXPECT_TRUE(preview.TV_Estrutura->isHidden());
        QTest::keyClick(preview.NumEdit1, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(preview.NumEdit1->hasFocus());
        QTest::keyClick(preview.NumEdit1, Qt::Key_F3);
        EXPECT_EQ(viewer->absolutePageNo(), 1);
        EXPECT_TRUE(viewer->document()->textIndex().pageCount() == 0) << "no index is kept for a report without search";
        return ModalRejected;
    });
    preview.Execute(report.r);
}

} // namespace
