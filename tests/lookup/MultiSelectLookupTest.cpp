/*
 * Exercises the multi-select lookup: marking rows, filtering by situation, and what Open returns
 * on confirm, cancel and failure. A test fills parametrosPesquisa, queues an action with onShow
 * and calls Open, which runs the action while the window is up. Open resets the record afterwards,
 * so a second run has to fill it again. A confirmed run gives a list, possibly empty; a cancelled
 * or failed one gives null, and lastOpenFailed tells those two apart.
 */
#include "LookupTestBase.h"

#include "lookup/C_PesquisaGlobal5Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using valto::lookup::TF_PesquisaGlobal5Report;

namespace {

// SEL comes first as the mark field. The order by fixes the row positions the tests mark: with
// only active lines shown, Abate is 0, Desossa 1 and Miudos 2.
const QString kMulti = QStringLiteral("select 0 as SEL, ID, DESCRICAO, ATIVO from valto_pcp.linha order by id");

class MultiSelectTest : public LookupTest {
protected:
    void TearDown() override { delete dlg; }

    // Needed before every multi-select Open, as the previous one cleared both fields.
    void multi(const QString& sql)
    {
        dlg->parametrosPesquisa.Sql = sql;
        dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    }
    int rows() const { return dlg->Query.recordCount(); }
    // Space toggles the mark, so calling this on a marked row clears it.
    void markCurrent(int row)
    {
        dlg->cxGrid1->setFocus();
        dlg->cxGrid1->setCurrentIndex(dlg->gridModel->index(row, 0));
        QTest::keyClick(dlg->cxGrid1, Qt::Key_Space);
    }

    // Created with the fixture, after the base's application and seams but before SetUp opens the
    // database; the database is therefore not yet available to the constructor.
    TF_PesquisaGlobal5Report* dlg = new TF_PesquisaGlobal5Report;
};

TEST_F(MultiSelectTest, MarkedRowsComeBackAndTheRecordIsReset)
{
    multi(kMulti);
    dlg->parametrosPesquisa.ResultField = 2;   // DESCRICAO, SEL not counted
    onShow([this](QWidget& w) {
        EXPECT_EQ(w.size(), QSize(526, 380));
        EXPECT_FALSE(dlg->pnlMultiplasSelecao->isHidden());
        EXPECT_FALSE(dlg->pnlAtivo->isHidden());
        EXPECT_EQ(rows(), 3);   // only the active lines at first
        EXPECT_EQ(dlg->ComboBox1->currentText(), "DESCRICAO");
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Contendo");
        // The grid has slots 0 to 10. Slot 0 holds the mark, so ID, DESCRICAO and ATIVO take 1 to
        // 3 and slot 10 has no field here.
        EXPECT_TRUE(dlg->cxGrid1->isColumnHidden(10));
        EXPECT_TRUE(dlg->cxGrid1->isColumnHidden(3));   // ATIVO, the last field, is not shown
        EXPECT_EQ(dlg->gridModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "");
        markCurrent(0);
        markCurrent(2);
        EXPECT_EQ(dlg->gridModel->data(dlg->gridModel->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        // Rows 0 and 2 were marked, so inverting leaves only row 1.
        QTest::mouseClick(dlg->b_InverterSelecao, Qt::LeftButton);   // only Desossa now
        EXPECT_EQ(dlg->gridModel->data(dlg->gridModel->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        dlg->Word_Search->setFocus();
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dlg->cxGrid1);
        dlg->B_OK->click();
    });
    // Enter in the search box re-ran the search: the marks of the run before are gone.
    std::unique_ptr<QStringList> list = dlg->Open();
    ASSERT_TRUE(list);
    // Several rows with none marked give an empty list, not null: the user confirmed, but chose
    // nothing.
    EXPECT_EQ(*list, QStringList{});
    EXPECT_TRUE(dlg->parametrosPesquisa.Sql.isEmpty());
    EXPECT_EQ(dlg->parametrosPesquisa.ResultField.toInt(), 1);
    EXPECT_FALSE(dlg->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_FALSE(dlg->Query.active());

    multi(kMulti);
    dlg->parametrosPesquisa.ResultField = 2;
    onShow([this](QWidget&) {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        // All three rows are marked at this point, so this clears Desossa and leaves Abate and
        // Miudos.
        markCurrent(1);
        dlg->B_OK->click();
    });
    list = dlg->Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (QStringList{"Abate", "Miudos"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MultiSelectTest, ASingleRowReturnsUnmarkedAndAFirstSearchHitDoesNotClose)
{
    multi(QStringLiteral("select 0 as SEL, ID, DESCRICAO from valto_pcp.linha where id = 4"));
    onShow([this](QWidget& w) {
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(dlg->pnlAtivo->isHidden());
        EXPECT_EQ(rows(), 1);
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);   // a later single hit confirms
        EXPECT_FALSE(w.isVisible());
    });
    std::unique_ptr<QStringList> list = dlg->Open();
    ASSERT_TRUE(list);
    // ResultField was not set, so its default of 1 applies and gives the ID, with SEL not counted.
    EXPECT_EQ(*list, QStringList{"4"});
}

TEST_F(MultiSelectTest, SituationBoxesBothNeitherAndInactiveRowsInRed)
{
    dlg->parametrosPesquisa.Sql = QStringLiteral("select ID, DESCRICAO, ATIVO, INICIO from valto_pcp.linha");
    dlg->parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
    dlg->parametrosPesquisa.ResultField = 2;
    onShow([this](QWidget&) {
        EXPECT_TRUE(dlg->pnlMultiplasSelecao->isHidden());
        // Without multiple selection the mark slot is hidden, but the fields still start at slot
        // 1.
        EXPECT_TRUE(dlg->cxGrid1->isColumnHidden(0));
        // The flag stands before the last field: its slot stays, the last field's goes.
        EXPECT_FALSE(dlg->cxGrid1->isColumnHidden(3));
        EXPECT_TRUE(dlg->cxGrid1->isColumnHidden(4));
        EXPECT_EQ(rows(), 3);
        QTest::mouseClick(dlg->chkInativos, Qt::LeftButton);   // both: no situation condition
        EXPECT_EQ(rows(), 5);
        int red = 0;
        for (int r = 0; r < rows(); ++r)
            red += dlg->gridModel->data(dlg->gridModel->index(r, 1), Qt::ForegroundRole).value<QColor>() == Qt::red;
        EXPECT_EQ(red, 2);
        QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton);     // inactive only
        EXPECT_EQ(rows(), 2);
        QTest::mouseClick(dlg->chkInativos, Qt::LeftButton);   // neither: refused, rows kept
        EXPECT_EQ(rows(), 2);
        ASSERT_EQ(seams->messages().size(), 1u);
        EXPECT_EQ(seams->messages()[0].text, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        // The inactive rows are Linha d'Oeste and Quarteio, so row 1 is Quarteio.
        dlg->cxGrid1->setCurrentIndex(dlg->gridModel->index(1, 1));
        dlg->cxGrid1DBTableView1DblClick();
    });
    std::unique_ptr<QStringList> list = dlg->Open();
    ASSERT_TRUE(list);
    // Single selection also answers with a list, holding the field of the current row.
    EXPECT_EQ(*list, QStringList{"Quarteio"});
    EXPECT_EQ(dlg->cxGrid1->palette().color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MultiSelectTest, CancelResetsAndTheNextOpenFailsIntoTheErrorDialog)
{
    multi(kMulti);
    // Set away from its default of 2, so that the reset after the cancel can be seen.
    dlg->parametrosPesquisa.DefaultField = 1;
    onShow([this](QWidget&) { QTest::keyClick(dlg->Word_Search, Qt::Key_Escape); });
    EXPECT_FALSE(dlg->Open());
    EXPECT_FALSE(dlg->lastOpenFailed());
    EXPECT_TRUE(dlg->parametrosPesquisa.Sql.isEmpty());
    EXPECT_EQ(dlg->parametrosPesquisa.DefaultField.toInt(), 2);

    // Nothing set: the empty statement fails, the user is told, the caller can tell.
    EXPECT_FALSE(dlg->Open());
    EXPECT_TRUE(dlg->lastOpenFailed());
    EXPECT_EQ(errors.size(), 1);
    // Only the cancelled run showed a window; the failing Open stopped before that, so it needs no
    // onShow.
    EXPECT_EQ(seams->modalRuns().size(), 1u);
}

TEST_F(MultiSelectTest, ATIVOInsideALongerNameTurnsTheFilterOnAndEverySearchFails)
{
    // INATIVOS_DESC contains ATIVO, which is enough to turn the situation filter on, yet the
    // statement yields no column of that name to filter by.
    dlg->parametrosPesquisa.Sql = QStringLiteral("select ID, DESCRICAO as INATIVOS_DESC from valto_pcp.linha");
    onShow([this](QWidget& w) {
        EXPECT_FALSE(dlg->pnlAtivo->isHidden());
        EXPECT_TRUE(w.isVisible());   // the failing first search does not keep the window shut
        EXPECT_EQ(errors.size(), 1);
    });
    EXPECT_FALSE(dlg->Open());
    EXPECT_FALSE(dlg->lastOpenFailed());   // a cancel, not a failure
}

TEST_F(MultiSelectTest, FieldsBeyondTheSlotsMakeOpenFail)
{
    // SEL and F1 to F10 make eleven fields, exactly filling slots 0 to 10. The from clause is left
    // off so that a twelfth field can be added below.
    QString eleven = QStringLiteral("select 0 as SEL");
    for (int i = 1; i <= 10; ++i)
        eleven += QStringLiteral(", %1 as F%1").arg(i);
    multi(eleven + QStringLiteral(" from dual"));
    onShow([this](QWidget&) {
        // F10 sits in slot 10 and is hidden as the last field, so F9 in slot 9 is the last one
        // visible.
        EXPECT_TRUE(dlg->cxGrid1->isColumnHidden(10));
        EXPECT_EQ(dlg->gridModel->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), "F9");
        dlg->B_OK->click();
    });
    std::unique_ptr<QStringList> list = dlg->Open();
    ASSERT_TRUE(list);
    // The single row from dual comes back unmarked, with F1 as its result.
    EXPECT_EQ(*list, QStringList{"1"});

    // F11 would need a slot 11, which the grid does not have. No action is queued, as Open fails
    // with one error.
    multi(eleven + QStringLiteral(", 11 as F11 from dual"));
    EXPECT_FALSE(dlg->Open());
    EXPECT_TRUE(dlg->lastOpenFailed());
    EXPECT_EQ(errors.size(), 1);
}

} // namespace
