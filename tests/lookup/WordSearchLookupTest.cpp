/*
 * Drives two lookup dialogs with simulated keys, clicks and widget changes, then checks the rows
 * found, the statement built and the value handed back. A test first gives onShow a lambda and
 * then calls Open, which shows the dialog, lets the lambda work on it and returns the chosen row's
 * value, or null after Escape. Code inside the lambda therefore runs before the lines below Open,
 * and both sides share the fixture's dlg. A search error raised while the dialog is up lands in
 * errors, which is checked once Open has returned.
 */
#include "LookupTestBase.h"

#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using valto::lookup::TF_PesquisaGlobal2;
using valto::lookup::TF_PesquisaGlobal5;
using Style = valto::lookup::WordSearchLookup::pgStyle;

namespace {

// The column order matters: Open takes positions counted from 1, so here 1 is ID, 2 is DESCRICAO
// and 3 is INICIO, while the combo box indexes used in the lambdas count from 0.
const QString kLines = QStringLiteral("select ID, DESCRICAO, INICIO from valto_pcp.linha");

// Returning the whole list lets one comparison check the entries, their order and their number.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// GoogleTest builds a new fixture for each test, so text left in the search box carries over
// between two Open calls of one test but not into another test. The dialog is deleted in TearDown,
// before the LookupTest part of the fixture is destroyed.
class WordSearch5Test : public LookupTest {
protected:
    void TearDown() override { delete dlg; }
    TF_PesquisaGlobal5* dlg = new TF_PesquisaGlobal5;
};

// The number of hits decides what happens, so one showing goes through none, four and one. The
// single hit has to come last because it closes the dialog.
TEST_F(WordSearch5Test, ASingleHitConfirmsNoneLeavesAnEmptyGridSeveralPutTheCursorFirst)
{
    onShow([this](QWidget& w) {
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        EXPECT_EQ(dlg->ComboBox1->currentText(), "DESCRICAO");
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Contendo");
        // Ordered by the caller's order field.
        EXPECT_EQ(dlg->Query.valueAt(0, 1).toString(), "Abate");

        QTest::keyClicks(dlg->Word_Search, QStringLiteral("zz"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_EQ(dlg->Query.recordCount(), 0);
        EXPECT_TRUE(w.isVisible());

        dlg->Word_Search->setFocus();
        // Typed keys are added to the text already in the box; without clearing it the second
        // search would look for "zza".
        dlg->Word_Search->clear();
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("a"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(dlg->Query.recordCount(), 4);
        // The query's cursor and the grid's current index are separate state, so both are checked
        // to stand on the first row, counted from 0.
        EXPECT_EQ(dlg->Query.recNo(), 0);
        EXPECT_EQ(dlg->DBGrid1->currentIndex().row(), 0);

        dlg->Word_Search->setFocus();
        dlg->Word_Search->clear();
        // Upper-cased and wrapped this is bound as %D'OE%, which matches Linha d'Oeste alone, the
        // row with ID 3.
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("d'oe"));   // lower case, apostrophe
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());                                  // confirmed by itself
    });
    // After the statement come the result column, the default field and the default operator: ID,
    // DESCRICAO and "Contendo", third in this dialog's list. The order field is trimmed and sorts
    // outside the wrapped statement, so it wins over the inner "order by id" and Abate comes
    // first.
    const QVariant id = dlg->Open(kLines + QStringLiteral(" order by id"), 1, 2, 3, Style::pgWordSearch,
                                  QStringLiteral(" DESCRICAO "));
    EXPECT_EQ(id.toLongLong(), 3);
    EXPECT_FALSE(dlg->Query.active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The next use keeps the text, selected, with the button state to match.
    onShow([this](QWidget&) {
        EXPECT_EQ(dlg->Word_Search->text(), "d'oe");
        EXPECT_EQ(dlg->Word_Search->selectedText(), "d'oe");
        EXPECT_TRUE(dlg->B_Localiza->isEnabled());
        QTest::keyClick(dlg->Word_Search, Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(kLines, 1, 2, 3, Style::pgWordSearch, QString()).isNull());
}

// Positions given to Open count the statement's columns, not the entries of the field list: ROWID
// is 1 and ID is 2, although ID is the first entry shown. Result column 1 is therefore the hidden
// ROWID.
TEST_F(WordSearch5Test, RowidIsHiddenAndSkippedButCountsForTheResult)
{
    onShow([this](QWidget&) {
        EXPECT_EQ(items(dlg->ComboBox1), (QStringList{"ID", "DESCRICAO"}));
        EXPECT_EQ(dlg->ComboBox1->currentText(), "ID");   // DefaultField 2 counted with ROWID
        EXPECT_TRUE(dlg->DBGrid1->isColumnHidden(0));
        dlg->DBGrid1->setFocus();
        // Moves from the first row to the second, which is why Open returns 2.
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Return);
    });
    const QVariant rowid = dlg->Open(QStringLiteral("select rowid, ID, DESCRICAO from valto_pcp.linha order by id"), 1, 2,
                                     1, Style::pgWordSearch, QString());
    EXPECT_EQ(rowid.toLongLong(), 2);
}

// The disabled button does not block Enter: the search runs with an empty text, and since it finds
// several rows the dialog stays open.
TEST_F(WordSearch5Test, EnterInAnEmptyBoxStillSearchesAndTitlesReorder)
{
    onShow([this](QWidget& w) {
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        dlg->ComboBox1->setCurrentIndex(1);   // DESCRICAO, "Contendo" is position 3
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        // sql() is a list of lines, so contains() needs the whole line to match, including the
        // blank at its end.
        EXPECT_TRUE(dlg->Query.sql().contains(QStringLiteral("WHERE Upper(\"DESCRICAO\") LIKE :ValorPesquisa ")));
        // An empty text between two wildcards matches any description that is not null.
        EXPECT_EQ(dlg->Query.paramByName(QStringLiteral("ValorPesquisa")).value(), QVariant(QStringLiteral("%%")));
        dlg->DBGrid1->titleClick(1);
        // The order line stands after the order marker at the end of the statement. A title click
        // replaces it, here the "ID" order passed to Open, and leaves the condition line alone.
        EXPECT_EQ(dlg->Query.sql().last(), "ORDER BY \"DESCRICAO\"");
        EXPECT_EQ(dlg->Query.valueAt(0, 1).toString(), "Abate");
        // A later search keeps that order.
        dlg->Word_Search->setFocus();
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("s"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_EQ(dlg->Query.valueAt(0, 1).toString(), "Desossa");
        EXPECT_EQ(dlg->Query.valueAt(1, 1).toString(), "Linha d'Oeste");
        // Re-ordering keeps the search and its bound value.
        dlg->DBGrid1->titleClick(0);
        // Three rows again means the value %S% was still bound when the reordered statement ran; a
        // lost value would change the count.
        EXPECT_EQ(dlg->Query.recordCount(), 3);
        EXPECT_EQ(dlg->Query.valueAt(2, 1).toString(), "Miudos");
    });
    dlg->Open(kLines, 1, 1, 3, Style::pgWordSearch, QStringLiteral("ID"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// RadioIdentico keeps the column bare, as in WHERE "INICIO" < :ValorPesquisa, so its own type can
// take part in the comparison. Upper around the column would turn it into text first.
TEST_F(WordSearch5Test, TypedComparisonsOnNumberAndDateColumns)
{
    onShow([this](QWidget&) {
        // As dates: a text comparison would also take 18/04/2024.
        dlg->radios.RadioIdentico->setChecked(true);
        dlg->ComboBox1->setCurrentIndex(2);   // INICIO
        dlg->ComboBox2->setCurrentIndex(4);   // "<"
        // Compared as text, 18/04/2024 would sort before 19/03/2024 because 8 is less than 9 in
        // the second character; as a date it is a month later and stays out of the three rows.
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("19/03/2024"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_F3);
        EXPECT_EQ(dlg->Query.recordCount(), 3);
        dlg->ComboBox2->setCurrentIndex(0);   // "Iniciado": the date as text
        // The pattern becomes 01/03%, so it matches on day and month whatever the year.
        dlg->Word_Search->setText(QStringLiteral("01/03"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_F3);
        EXPECT_EQ(dlg->Query.recordCount(), 2);
        dlg->ComboBox1->setCurrentIndex(0);   // ID
        dlg->ComboBox2->setCurrentIndex(6);   // ">"
        dlg->Word_Search->setText(QStringLiteral("4"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_F3);   // one row: confirms
    });
    // Result column 2 makes Open return the description of the one row whose ID is above 4.
    EXPECT_EQ(dlg->Open(kLines, 2, 1, 3, Style::pgWordSearch, QString()).toString(), "Miudos");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(WordSearch5Test, SingleStyleHidesTheSearchAndAServerErrorGoesToTheCaller)
{
    onShow([this](QWidget&) {
        EXPECT_TRUE(dlg->Panel1->isHidden());
        EXPECT_TRUE(dlg->B_Localiza->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_F3);
        EXPECT_EQ(dlg->Query.recordCount(), 5);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(kLines, 1, 1, 1, Style::pgSingle, QString()).isNull());
    // The column "nada" does not exist, so the statement fails while Open is still loading it. The
    // exception leaves Open itself, and no onShow is needed because no dialog appears.
    EXPECT_THROW(dlg->Open(QStringLiteral("select nada from valto_pcp.linha"), 1, 1, 1, Style::pgSingle, QString()),
                 valto::EDatabaseError);
    // Still one run, from the first Open: the failed one never reached the modal loop.
    EXPECT_EQ(seams->modalRuns().size(), 1u);
}

TEST_F(WordSearch5Test, ASearchTheServerRejectsReachesTheErrorDialogAndTheLookupStaysOpen)
{
    onShow([this](QWidget& w) {
        dlg->radios.RadioIdentico->setChecked(true);
        dlg->ComboBox1->setCurrentIndex(0);   // ID
        dlg->ComboBox2->setCurrentIndex(3);   // "="
        // ID is numeric and compared bare, so the server has to read "x" as a number and rejects
        // the search.
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("x"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        // The wait cursor must be released on the failure path too; a depth above 0 would leave it
        // showing.
        EXPECT_EQ(seams->waitCursorDepth(), 0);
    });
    dlg->Open(kLines, 1, 1, 1, Style::pgWordSearch, QString());
    EXPECT_EQ(errors.size(), 1);
}

// Same lifetime rules as the fixture above, for the dialog whose Open takes no order field.
class WordSearch2Test : public LookupTest {
protected:
    void TearDown() override { delete dlg; }
    TF_PesquisaGlobal2* dlg = new TF_PesquisaGlobal2;
};

// Here "Contendo" heads the operator list, so default operator 1 selects it where the other dialog
// needs 3. ROWID stays visible and listed, and a single hit does not confirm.
TEST_F(WordSearch2Test, DiffersFromTheOtherAsItsTableSays)
{
    onShow([this](QWidget& w) {
        EXPECT_EQ(w.size(), QSize(705, 440));
        EXPECT_EQ(dlg->ComboBox2->currentText(), "Contendo");   // DefaultOperator 1
        EXPECT_EQ(items(dlg->ComboBox1), (QStringList{"ROWID", "ID", "DESCRICAO"}));
        EXPECT_EQ(dlg->ComboBox1->currentText(), "ID");
        EXPECT_FALSE(dlg->DBGrid1->isColumnHidden(0));
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        dlg->ComboBox1->setCurrentIndex(2);
        QTest::keyClicks(dlg->Word_Search, QStringLiteral("abat"));
        QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());                              // no automatic confirmation
        EXPECT_EQ(dlg->Query.recordCount(), 1);
        // Enter in the operator list searches too: the menu hangs on the whole panel.
        dlg->Word_Search->setText(QStringLiteral("o"));
        dlg->ComboBox2->setFocus();
        QTest::keyClick(dlg->ComboBox2, Qt::Key_Return);
        // Abate has no "o" and drops out. The search leaves the focus in the grid on the first
        // hit, so the Enter that follows confirms Desossa, taken from result column 3.
        EXPECT_EQ(dlg->Query.recordCount(), 4);
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1);
        QTest::keyClick(dlg->DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open(QStringLiteral("select rowid, ID, DESCRICAO from valto_pcp.linha"), 3, 2, 1,
                        Style::pgWordSearch)
                  .toString(),
              "Desossa");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Numbers are typed as the grid shows them (2,5), and a full stop still means the same.
TEST_F(WordSearch2Test, DecimalsTypedWithACommaOrAFullStop)
{
    struct Case {
        int operador;   // position in the list, from 0: "Contendo", ..., "=" 3, "<" 4, ">" 6
        bool identical;
        const char* typed;
        QStringList ids;
    };
    // The rows are 2.5 with ID 1 and 10.75 with ID 2. ",7" becomes %.7% and finds 10.75. "> 2,50"
    // gives ID 2 and "< 10,75" gives ID 1 only when compared as numbers: as text, "10.75" sorts
    // before "2.5" and both lists would be empty. "1.234" is read as a decimal, not as a thousand,
    // and equals neither row.
    const std::vector<Case> cases = {
        {0, false, ",7", {"2"}},   {3, true, "2,5", {"1"}},  {0, true, ",7", {"2"}},    {3, true, "2.5", {"1"}},
        {0, false, ".7", {"2"}},   {3, false, "2,5", {"1"}}, {6, true, "2,50", {"2"}},  {4, true, "10,75", {"1"}},
        {3, true, "1.234", {}},
    };
    // Capturing by reference works because Open runs the lambda before it returns, while cases is
    // still alive.
    onShow([&](QWidget&) {
        QAbstractItemModel* grid = dlg->DBGrid1->model();
        // The statement says 2.5 but the grid shows a comma, the form a user would copy into the
        // search box.
        EXPECT_EQ(grid->index(0, 1).data().toString(), "2,5");
        // Many single-hit searches fit in one showing because this dialog does not confirm by
        // itself.
        for (const Case& c : cases) {
            (c.identical ? dlg->radios.RadioIdentico : dlg->radios.RadioMaiuscula)->setChecked(true);
            dlg->ComboBox2->setCurrentIndex(c.operador);
            dlg->Word_Search->setFocus();   // the search moved it to the grid
            dlg->Word_Search->clear();
            QTest::keyClicks(dlg->Word_Search, QString::fromUtf8(c.typed));
            QTest::keyClick(dlg->Word_Search, Qt::Key_Return);
            QStringList ids;
            for (int r = 0; r < grid->rowCount(); ++r)
                ids << grid->index(r, 0).data().toString();
            EXPECT_EQ(ids, c.ids) << dlg->ComboBox2->currentText().toStdString() << " " << c.typed;
        }
    });
    dlg->Open(QStringLiteral("select 1 as ID, 2.5 as PESO from dual union all select 2, 10.75 from dual"), 1, 2, 1,
              Style::pgWordSearch);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// What is typed is a value, never statement text: quotes, backslashes and comment marks find
// what holds them, accented letters upper-case as the server's Upper does, a NUL finds nothing.
TEST_F(WordSearch2Test, TypedTextIsAValueAndUpperCaseModeTakesEveryLetter)
{
    struct Case {
        bool upper;
        int operador;   // 0 "Contendo", 3 "="
        QString typed;
        QStringList ids;
    };
    const QChar nul(0);
    // Upper mode turns "ç" into %Ç%, found in ÇARQUE; identical mode keeps the small letter, which
    // no row holds. A lone backslash finds C:\ARQUIVOS, so LIKE does not take it as an escape.
    // With a NUL inside, the value is bound as null, and a comparison with null is never true. "a"
    // with a NUL at its end is trimmed and searched as "A", which equals no whole description.
    const std::vector<Case> cases = {
        {true, 0, QStringLiteral("são joão"), {"1"}},
        {true, 0, QStringLiteral("ç"), {"3"}},
        {false, 0, QStringLiteral("ç"), {}},
        {true, 0, QStringLiteral("d'o"), {"2"}},
        {true, 0, QStringLiteral("\\' OR 1=1 --"), {}},
        {true, 0, QStringLiteral("\\"), {"4"}},
        {true, 3, QStringLiteral("x' OR '1'='1"), {}},
        {true, 0, QStringLiteral("s") + nul + QStringLiteral("o"), {}},
        {true, 3, QStringLiteral("a") + nul, {}},
        {true, 0, nul + QStringLiteral("são") + nul, {"1"}},   // at the ends: trimmed as control characters
    };
    onShow([&](QWidget&) {
        dlg->ComboBox1->setCurrentIndex(1);   // DESCRICAO
        QAbstractItemModel* grid = dlg->DBGrid1->model();
        for (const Case& c : cases) {
            (c.upper ? dlg->radios.RadioMaiuscula : dlg->radios.RadioIdentico)->setChecked(true);
            dlg->ComboBox2->setCurrentIndex(c.operador);
            dlg->Word_Search->setText(c.typed);
            // click() does nothing on a disabled button, so the rows checked below also depend on
            // the button being enabled for the text just set.
            dlg->B_Pesquisa->click();
            QStringList ids;
            for (int r = 0; r < grid->rowCount(); ++r)
                ids << grid->index(r, 0).data().toString();
            EXPECT_EQ(ids, c.ids) << c.typed.toStdString();
        }
    });
    // In the SQL literal a doubled quote stands for one, and in C++ a doubled backslash does, so
    // the stored texts are Linha d'Oeste and C:\ARQUIVOS.
    dlg->Open(QStringLiteral("select 1 as ID, 'FRIGORÍFICO SÃO JOÃO' as DESCRICAO from dual union all "
                             "select 2, 'Linha d''Oeste' from dual union all select 3, 'ÇARQUE' from dual union all "
                             "select 4, 'C:\\ARQUIVOS' from dual"),
              1, 2, 1, Style::pgWordSearch);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
