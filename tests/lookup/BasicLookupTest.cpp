/*
 * Drives the basic lookup dialog through its widgets against the small plant database, from
 * searching and title sorting to the value Open hands back. A test queues its action with onShow
 * and then calls Open, which runs the action while the window is up. The action ends as rejected,
 * so a value can come back only if a key or click inside it confirmed a row. Exceptions reach the
 * errors list through the application's hook, while the dialog's own messages are recorded by the
 * seams, which keeps the two kinds of failure apart.
 */
#include "LookupTestBase.h"

#include "lookup/C_PesquisaGlobal.h"

#include <QLineEdit>
#include <QRadioButton>

using valto::lookup::TF_PesquisaGlobal;

namespace {

// The dialog fills WordSearch, the caller fills limite. With limite at 5 the rows are IDs 1 to 4,
// so Miudos (5) stays out.
const QString kStatement = QStringLiteral(
    "select ID, DESCRICAO from valto_pcp.linha where upper(descricao) like :WordSearch and id < :limite");

class BasicLookupTest : public LookupTest {
protected:
    void SetUp() override
    {
        // The base opens the database that the dialog's query runs on, so it goes first.
        LookupTest::SetUp();
        dlg = new TF_PesquisaGlobal;
        dlg->Query.setSql(kStatement);
        dlg->Query.paramByName(QStringLiteral("limite")).setAsInteger(5);
        dlg->ResultField = 2;
        dlg->WordSearch = true;
    }
    // The base's database and application members are destroyed after TearDown, so the dialog is
    // gone before them.
    void TearDown() override { delete dlg; }

    // Here c counts from 0, while ResultField and GetResults count from 1: column(1) and
    // ResultField 2 both mean DESCRICAO.
    QStringList column(int c)
    {
        QStringList out;
        for (int r = 0; r < dlg->Query.recordCount(); ++r)
            out << dlg->Query.valueAt(r, c).toString();
        return out;
    }

    // Null until SetUp creates it, so the delete in TearDown does nothing if SetUp stopped
    // earlier.
    TF_PesquisaGlobal* dlg = nullptr;
};

TEST_F(BasicLookupTest, SearchesThroughTheWordSearchParameterAndConfirmsTheRow)
{
    onShow([this](QWidget&) {
        EXPECT_FALSE(dlg->Panel1->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        EXPECT_EQ(dlg->Query.recordCount(), 4);   // "%%" with the statement's own limit
        // This mode matches the start of the text: "D%" takes DESOSSA but not LINHA D'OESTE, whose
        // D stands further in.
        dlg->RadioButton2->setChecked(true);
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("d"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);   // search, then the grid
        EXPECT_EQ(dlg->Query.paramByName(QStringLiteral("WordSearch")).value().toString(), "D%");
        EXPECT_EQ(column(1), QStringList{"Desossa"});
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Return);        // OK
    });
    EXPECT_EQ(dlg->Open().toString(), "Desossa");
    EXPECT_FALSE(dlg->Query.active());
    // The results outlive the closed query; field 1 is the ID of the confirmed row.
    EXPECT_EQ(dlg->GetResults(1).toLongLong(), 2);

    // Cancel returns null; the results of the last confirmation stay. The box is emptied on show.
    onShow([this](QWidget&) {
        EXPECT_TRUE(dlg->Word_Search->text().isEmpty());
        EXPECT_TRUE(dlg->RadioButton2->isChecked());   // the match mode stays from the last use
        // This mode matches anywhere, so "%D'O%" is found inside LINHA D'OESTE. The quote needs no
        // doubling, as the text is bound and not written into the statement.
        dlg->RadioButton1->setChecked(true);
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("d'o"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_EQ(column(1), QStringList{"Linha d'Oeste"});
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(dlg->GetResults(2).toString(), "Desossa");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The pattern upper-cases every letter, as the statement's upper() does the column; a NUL in
// the text binds null and finds nothing.
TEST_F(BasicLookupTest, ThePatternUpperCasesAccentsAndANulFindsNothing)
{
    dlg->Query.setSql(QStringLiteral("select ID, DESCRICAO from (select 1 ID, 'Mocotó' DESCRICAO from dual union all "
                                     "select 2, 'Pão' from dual) where upper(descricao) like :WordSearch"));
    onShow([this](QWidget&) {
        dlg->RadioButton1->setChecked(true);
        dlg->Word_Search->setText(QStringLiteral("tó"));
        dlg->B_Pesquisa->click();
        EXPECT_EQ(column(1), QStringList{QStringLiteral("Mocotó")});
        dlg->Word_Search->setText(QStringLiteral("p") + QChar(0) + QStringLiteral("o"));
        dlg->B_Pesquisa->click();
        // A LIKE against null is never true, hence no rows and no error.
        EXPECT_TRUE(dlg->Query.paramByName(QStringLiteral("WordSearch")).isNull());
        EXPECT_EQ(dlg->Query.recordCount(), 0);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Escape);
    });
    dlg->Open();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(BasicLookupTest, WithoutWordSearchThePanelHidesAndF3DoesNothing)
{
    dlg->WordSearch = false;
    dlg->Query.setSql(QStringLiteral("select ID, DESCRICAO from valto_pcp.linha"));
    dlg->ResultField = 1;
    onShow([this](QWidget&) {
        EXPECT_TRUE(dlg->Panel1->isHidden());
        EXPECT_FALSE(dlg->Pesquisar1->isEnabled());
        // A search here would fail on the statement's missing WordSearch parameter.
        QTest::keyClick(dlg->DBGrid1, Qt::Key_F3);
        // One step down goes from the first row to ID 2, the value Open returns below.
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
        dlg->DBGrid1->doubleClicked(dlg->DBGrid1->currentIndex());
    });
    EXPECT_EQ(dlg->Open().toLongLong(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(BasicLookupTest, TitleClicksOrderAscendingDescendingAscendingKeepingParameters)
{
    onShow([this](QWidget&) {
        dlg->DBGrid1->titleClick(1);
        EXPECT_EQ(column(1), (QStringList{"Abate", "Desossa", "Linha d'Oeste", "Quarteio"}));
        dlg->DBGrid1->titleClick(1);
        EXPECT_EQ(column(1), (QStringList{"Quarteio", "Linha d'Oeste", "Desossa", "Abate"}));
        // The direction shows in the statement's own text, as a comment after DESC.
        EXPECT_TRUE(dlg->Query.sql().join(' ').contains("DESC /* ORDER DESC */"));
        dlg->DBGrid1->titleClick(1);
        EXPECT_EQ(column(1), (QStringList{"Abate", "Desossa", "Linha d'Oeste", "Quarteio"}));
        // Sorting changes the statement, so the values bound before it must survive: the caller's
        // limit and the empty search's pattern.
        EXPECT_EQ(dlg->Query.paramByName(QStringLiteral("limite")).value().toInt(), 5);
        EXPECT_EQ(dlg->Query.paramByName(QStringLiteral("WordSearch")).value().toString(), "%%");
    });
    dlg->Open();
    EXPECT_TRUE(seams->messages().empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(BasicLookupTest, ASplitTheServerRejectsRestoresThePreviousStatement)
{
    // "where" first stands inside a longer name.
    dlg->Query.setSql(QStringLiteral("select ID as NOWHERE, DESCRICAO from valto_pcp.linha where id < :limite"));
    dlg->WordSearch = false;
    onShow([this](QWidget&) {
        const QStringList before = dlg->Query.sql();
        dlg->DBGrid1->titleClick(1);
        // ASSERT leaves only this lambda when it fails, which is enough to keep messages()[0] from
        // being read on an empty list.
        ASSERT_EQ(seams->messages().size(), 1u);
        EXPECT_EQ(seams->messages()[0].text, "Erro no filtro!");
        EXPECT_EQ(seams->messages()[0].kind, valto::ui::MessageKind::Error);
        EXPECT_EQ(dlg->Query.sql(), before);
        EXPECT_TRUE(dlg->Query.active());
        EXPECT_EQ(dlg->Query.recordCount(), 4);
    });
    dlg->Open();
    // The dialog reports the rejected sort in its own message, so nothing reaches the
    // application's hook.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BasicLookupTest, AMissingParameterReachesTheErrorDialogAndTheGridStaysEmpty)
{
    // WordSearch is still true from SetUp, so the search on show wants a parameter this statement
    // lacks.
    dlg->Query.setSql(QStringLiteral("select ID from valto_pcp.linha"));
    onShow([this](QWidget&) { EXPECT_EQ(dlg->DBGrid1->model()->rowCount(), 0); });
    EXPECT_TRUE(dlg->Open().isNull());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("WordSearch")) << errors[0].toStdString();
}

} // namespace
