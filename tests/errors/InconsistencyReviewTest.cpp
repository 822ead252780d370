/*
 * Follows an accounting error into the window that lists the recorded inconsistencies, and checks
 * the grid, the printed report and the clearing of the rows. Tests stage rows on the server, raise
 * an error carrying the accounting tag and inspect the window inside the scripted modal answer,
 * since it is gone once the raise returns. The rows are cleared in each of these outcomes: window
 * shown, nothing to show, and failure while showing. The last test creates the window directly to
 * check the company line and the query.
 */
#include "ErrorRoadFixture.h"

#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/report/Generator.h"
#include "platform/report/PdfDevice.h"
#include "platform/core/DisplayFormat.h"
#include "session/SessionLookups.h"

#include <QLabel>
#include <QTableView>

using valto::errors::F_ProcessarContabilizacaoInconsistencia;
using valto::errors::TF_ProcessarContabilizacaoInconsistencia;
using valto::testing::ErrorRoad;

namespace {

// The tag (CTB_ONLINE) in the text is what sends an error to the review.
const QString kAccountingError = QStringLiteral("ORA-20100: Lançamento com problemas (CTB_ONLINE) - lote 77");

QString longDescription()
{
    // Longer than the 250 characters the grid shows. The numbered words let the wrapped lines on
    // paper be joined again and compared with the whole text.
    QStringList words;
    for (int i = 1; i <= 40; ++i)
        words << QStringLiteral("conta%1").arg(i, 3, 10, QLatin1Char('0'));
    return words.join(QLatin1Char(' ')); // 319 characters
}

class Review : public ErrorRoad {
protected:
    void stage(int company, valto::DateTime date, qint64 key, const QString& kind, const QString& description)
    {
        // The document number follows from the key, so key 13 is stored with DOC-13.
        server->stageInconsistency({company, date, key, kind, QStringLiteral("DOC-%1").arg(key), description});
    }

    QStringList gridColumn(const TF_ProcessarContabilizacaoInconsistencia& w, int column) const
    {
        QStringList values;
        const QAbstractItemModel* model = w.cxGrid1->model();
        // Reads the displayed text in the model's row order, so one comparison covers both sorting
        // and formatting.
        for (int r = 0; r < model->rowCount(); ++r)
            values << model->index(r, column).data().toString();
        return values;
    }
};

TEST_F(Review, NoRecordedRowsShowsTheErrorItselfAndStillClears)
{
    seams->answerModal(valto::ui::ModalAccepted);
    raise(valto::EDatabaseError(kAccountingError));
    // No review window: the failure reaches the user as any other error.
    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_Erro"));
    EXPECT_EQ(dialog->memoText(), QStringLiteral("Lançamento com problemas (CTB_ONLINE) - lote 77"));
    EXPECT_TRUE(seams->messages().empty());
    EXPECT_EQ(recordedInconsistencies(), 0);
    // The global pointer must be null whenever no review is up.
    EXPECT_TRUE(F_ProcessarContabilizacaoInconsistencia.isNull());
}

TEST_F(Review, RowsAreShownInTheGridAndOnPaperThenCleared)
{
    const valto::DateTime day(45356); // 05/03/2024
    // The rows are staged out of order. The grid has to give keys 13, 12, 11: day 45355 first,
    // then CT before NF on day 45356, although the NF row was stored earlier and belongs to
    // another company.
    stage(2, day, 11, QStringLiteral("NF"), QStringLiteral("Conta contábil não informada"));
    stage(1, day, 12, QStringLiteral("CT"), longDescription());
    stage(1, valto::DateTime(45355), 13, QStringLiteral("NF"), QStringLiteral("Centro de custo inválido"));

    // A QPointer turns null when its object is destroyed, which is how the release of the window
    // is checked at the end.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> seen;
    std::shared_ptr<valto::report::Document> pages;
    // The value -1 tells an answer that never ran from a count of zero rows.
    int recordedWhileShown = -1;
    seams->answerModal([&](QWidget& w) {
        auto& review = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(w);
        seen = &review;
        // Counted while the window is up, because the rows are cleared before the raise returns.
        recordedWhileShown = recordedInconsistencies();
        EXPECT_EQ(review.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        // Same date ordered by kind; the earlier date first.
        EXPECT_EQ(gridColumn(review, 2), (QStringList{"13", "12", "11"}));
        EXPECT_EQ(gridColumn(review, 3), (QStringList{"NF", "CT", "NF"}));
        EXPECT_EQ(gridColumn(review, 1), (QStringList{"04/03/2024", "05/03/2024", "05/03/2024"}));
        EXPECT_EQ(gridColumn(review, 5)[1], longDescription().left(250));
        EXPECT_EQ(review.cxGrid1Footer->text(), QStringLiteral("Total:3"));
        EXPECT_EQ(review.cxGrid1->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  Qt::AlignCenter);

        // The report is generated here because the window that owns it is gone after the raise.
        // The document is held through a shared pointer, so its pages can be read afterwards.
        valto::report::Generator generator(review.Relatorio);
        generator.run();
        pages = generator.document();
        if (qEnvironmentVariableIsSet("VALTO_GRAB_DIR")) {
            const QString dir = qEnvironmentVariable("VALTO_GRAB_DIR");
            review.grab().save(dir + QStringLiteral("/review.png"));
            valto::report::PdfDevice::print(review.Relatorio, dir + QStringLiteral("/review.pdf"));
        }

        // Printing asks for the printer first; a cancel prints nothing and is no error.
        seams->answerPrinter(false);
        review.B_Imprime->click();
        EXPECT_EQ(seams->printerRequests(), 1);
        EXPECT_TRUE(seams->messages().empty());
        return valto::ui::ModalAccepted;
    });

    raise(valto::EDatabaseError(kAccountingError));

    ASSERT_EQ(seams->modalRuns().size(), 1u);
    EXPECT_EQ(seams->modalRuns()[0].objectName, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_EQ(recordedWhileShown, 3);
    EXPECT_EQ(recordedInconsistencies(), 0);
    EXPECT_TRUE(F_ProcessarContabilizacaoInconsistencia.isNull());
    // The window is released by a posted deletion, which needs this call because the test runs no
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()); // released

    ASSERT_TRUE(pages);
    // One page is required, since the vertical positions compared below are only meaningful within
    // the same page.
    ASSERT_EQ(pages->pageCount(), 1);
    const valto::report::Page& page = *pages->page(0);
    const QStringList texts = page.texts();
    const QString today = valto::formats().formatDate(valto::DateTime::now());
    EXPECT_TRUE(texts.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(texts.contains(QStringLiteral("<Todas>")));                 // no company for the session
    // The printed period is today to today, not the dates of the staged rows.
    EXPECT_TRUE(texts.contains(today + QStringLiteral(" a ") + today));
    EXPECT_TRUE(texts.contains(QStringLiteral("Valto - Sistemas Corporativos - RB")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Pag.:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1")));
    // The full description on paper, wrapped over several lines of the memo.
    const QString full = longDescription();
    QStringList memoLines;
    for (const QString& t : texts)
        if (t.startsWith(QStringLiteral("conta")))
            memoLines << t;
    EXPECT_GT(memoLines.size(), 1);
    EXPECT_EQ(memoLines.join(QLatin1Char(' ')), full);
    // Rows in the grid's order: the row of the long description lies between the other two.
    const auto* first = page.findText(QStringLiteral("Centro de custo inválido"));
    // Where the first line breaks depends on the width of the text, so this exact line may not be
    // found; the checks that use it are then skipped.
    const auto* second = page.findText(QStringLiteral("conta001 conta002 conta003 conta004 conta005 conta006 conta007"));
    const auto* last = page.findText(QStringLiteral("Conta contábil não informada"));
    ASSERT_TRUE(first && last);
    EXPECT_LT(first->y, last->y);
    if (second) {
        EXPECT_LT(first->y, second->y);
        EXPECT_LT(second->y, last->y);
    }
    // The stretched row pushes the next one below the whole description.
    const auto* lastMemoLine = page.findText(memoLines.last());
    ASSERT_TRUE(lastMemoLine);
    EXPECT_GT(last->y, lastMemoLine->y);
}

TEST_F(Review, AnErrorWhileShowingStillClearsAndThenLeaves)
{
    stage(1, valto::DateTime(45356), 21, QStringLiteral("NF"), QStringLiteral("Histórico ausente"));
    // The return type is written out because a body that only throws would be deduced as void.
    seams->answerModal([](QWidget&) -> int {
        throw valto::EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel"));
    });
    // Straight into the flow: the failure leaves it after the clearing.
    EXPECT_THROW(valto::errors::ProcessarContabilizacaoInconsistencia(valto::EDatabaseError(kAccountingError)),
                 valto::EDatabaseError);
    EXPECT_EQ(recordedInconsistencies(), 0);
    EXPECT_TRUE(F_ProcessarContabilizacaoInconsistencia.isNull());

    // Through the hook the failure reaches the default error box.
    stage(1, valto::DateTime(45356), 22, QStringLiteral("NF"), QStringLiteral("Histórico ausente"));
    seams->answerModal([](QWidget&) -> int {
        throw valto::EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
    });
    raise(valto::EDatabaseError(kAccountingError));
    ASSERT_EQ(seams->messages().size(), 1u);
    EXPECT_EQ(seams->messages()[0].text, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(recordedInconsistencies(), 0);
}

TEST_F(Review, CompanyLineNamesTheSessionsCompany)
{
    // Sets the company in the server session. It has to come before the window is created, since
    // the window fills its company line on creation; with none set the line reads <Todas>.
    run(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(1); END;"));
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> review(
        valto::framework::createForm<TF_ProcessarContabilizacaoInconsistencia>());
    EXPECT_FALSE(review->sEmpresaContabil.isEmpty());
    EXPECT_NE(review->sEmpresaContabil, QStringLiteral("<Todas>"));
    EXPECT_EQ(review->sEmpresaContabil, valto::session::NomeEmpresa(1));
    EXPECT_EQ(review->Q_Inconsistencia.sql(), valto::errors::inconsistencyStatement());
    // Creating the window already opens the query; no further call is needed.
    EXPECT_TRUE(review->Q_Inconsistencia.active());
}

} // namespace
