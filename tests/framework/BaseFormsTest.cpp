/*
 * Exercises the base windows: sorting a grid by a click on a column title, the Escape and Enter
 * keys, the search button, toolbars and the creation step. The sorting rule is first tested alone
 * on lists of lines, then through a window whose query reads a small temporary database. That
 * window opens its query in its constructor, so the database must be open before it and outlive
 * it. A test can change the table through a separate connection to force a failed reopen or a
 * damaged value.
 */
#include "framework/C_Consult_Form5.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "support/ScriptedModalSeams.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <sqlite3.h>

using valto::framework::orderedStatement;
using valto::framework::TDBGrid;
using valto::framework::TF_Consult_Form5;
using valto::framework::TF_Single_Form5;

namespace {

// Marker comments that divide a statement, so that a later sort can find and replace its own ORDER
// BY part.
const QString W = QStringLiteral("/* Clausula WHERE */");
const QString O = QStringLiteral("/* Clausula ORDER BY */");

TEST(OrderedStatement, RewritesTheStatementAsTheMarkersSay)
{
    struct Case {
        const char* name;
        QStringList sql;
        QString field;
        QStringList expected;
    };
    const QString select = QStringLiteral("select NOME, CODIGO from T");
    // With a marker, everything from its last occurrence on is replaced by a clean marker line and
    // the new clause. In the case with two markers the lines from the fourth on are cut, and the
    // indent and the trailing y go with them. Without one, both markers and the clause are
    // appended. Only a marker from the second line on counts. The column name is quoted, with
    // inner quotes doubled, so it always reads as one identifier.
    const std::vector<Case> cases = {
        {"no markers", {select}, "NOME", {select, W, O, "ORDER BY \"NOME\""}},
        {"marker replaced with what follows it",
         {select, W, O, "ORDER BY \"NOME\""},
         "CODIGO",
         {select, W, O, "ORDER BY \"CODIGO\""}},
        {"WHERE marker only gets a second one", {select, W, "where X = 1"}, "NOME",
         {select, W, "where X = 1", W, O, "ORDER BY \"NOME\""}},
        {"marker on the first line counts as none", {O + " " + select}, "NOME",
         {O + " " + select, W, O, "ORDER BY \"NOME\""}},
        {"the last marker wins, found inside a longer line",
         {select, "  " + O + " x", "order by 1", "  " + O + " y", "order by 2"},
         "NOME",
         {select, "  " + O + " x", "order by 1", O, "ORDER BY \"NOME\""}},
        {"double quote doubled", {select}, "A\"B", {select, W, O, "ORDER BY \"A\"\"B\""}},
        {"empty statement", {}, "NOME", {W, O, "ORDER BY \"NOME\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderedStatement(c.sql, c.field), c.expected) << c.name;

    // A second click on the same column gives the same statement again.
    const QStringList once = orderedStatement({select}, "NOME");
    EXPECT_EQ(orderedStatement(once, "NOME"), once);
}

// A small database on a temporary file, reached by the alias the queries name.
class GridDatabase {
public:
    GridDatabase()
    {
        // The table is made through a plain SQLite connection that is closed again before the
        // alias is opened on the same file.
        path = dir.filePath(QStringLiteral("grid.db"));
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        sqlite3_exec(raw,
                     "create table pessoa (nome text, codigo integer);"
                     "insert into pessoa values ('Carla', 2), ('Ana', 3), ('Bruno', 1);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        db.setDatabaseName(QStringLiteral("GRID_TEST"));
        db.setParams({QStringLiteral("SERVER NAME=") + path});
        db.open();
    }

    // Changes the file behind the open connection's back.
    void exec(const char* sql) const
    {
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        sqlite3_exec(raw, sql, nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    }

    // Declared before the connection, so the directory is removed only after the connection has
    // been destroyed.
    QTemporaryDir dir;
    QString path;
    valto::db::Database db;
};

class ConsultWindow : public TF_Consult_Form5 {
public:
    ConsultWindow()
        : query(QStringLiteral("GRID_TEST"))
    {
        // The fields are created in the order in which the focus should travel: Qt's default tab
        // order follows creation, so Enter in name leads to code.
        name = new QLineEdit(clientArea());
        name->setObjectName(QStringLiteral("name"));
        code = new QLineEdit(clientArea());
        code->setObjectName(QStringLiteral("code"));
        notes = new QPlainTextEdit(clientArea());
        grid = new TDBGrid(clientArea());
        clientLayout()->addWidget(name);
        clientLayout()->addWidget(code);
        clientLayout()->addWidget(notes);
        clientLayout()->addWidget(grid);
        query.sql() << QStringLiteral("select nome, codigo from pessoa");
        query.open();
        grid->setDataSet(&query);
        grid->columns().addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        grid->columns().addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"));
        // The query selects no such field. The column only adds a third position to the grid,
        // which the Enter test uses to reach the last column and wrap.
        grid->columns().addColumn(QStringLiteral("CALCULADO"), QStringLiteral("Calculado"));
        sortOnTitleClick(grid);
    }

    void B_SairClick(QObject* Sender) override
    {
        // Counts the calls and then lets the base class close the window, so a test can tell that
        // closing went through the exit button's handler.
        ++exits;
        TF_Consult_Form5::B_SairClick(Sender);
    }

    QStringList gridColumn(int column) const
    {
        QStringList values;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            values << grid->model()->index(r, column).data().toString();
        return values;
    }

    valto::db::Query query;
    QLineEdit* name;
    QLineEdit* code;
    QPlainTextEdit* notes;
    TDBGrid* grid;
    int exits = 0;
};

class BaseForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database member already exists here, as members are built before SetUp, and the
        // window's query can open at once.
        window = valto::framework::createForm<ConsultWindow>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Deleted before the members go, so the window's query is destroyed while its database is
    // still there.
    void TearDown() override { delete window; }

    void focus(QWidget* w)
    {
        w->setFocus();
        QApplication::processEvents();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    GridDatabase data;
    valto::ui::ScopedScriptedSeams seams;
    ConsultWindow* window = nullptr;
};

TEST_F(BaseForms, TitleClickSortsTheGridAndRestoresTheCursor)
{
    // The signal is emitted directly, so no mouse position has to be worked out. Sorting by name
    // gives Ana, Bruno, Carla.
    window->grid->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(window->gridColumn(0), (QStringList{"Ana", "Bruno", "Carla"}));
    EXPECT_EQ(window->query.sql().mid(1), (QStringList{W, O, "ORDER BY \"NOME\""}));

    window->grid->horizontalHeader()->sectionClicked(1);
    // The stored codes are Bruno 1, Carla 2 and Ana 3.
    EXPECT_EQ(window->gridColumn(0), (QStringList{"Bruno", "Carla", "Ana"}));
    // Select, two markers and one clause: the second click replaced the first order instead of
    // adding to it.
    EXPECT_EQ(window->query.sql().size(), 4);

    // Each click shows the wait cursor once, and the depth of zero shows that each was taken back.
    EXPECT_EQ(seams->waitCursorShown(), 2);
    EXPECT_EQ(seams->waitCursorDepth(), 0);
}

TEST_F(BaseForms, FailedReopenReachesTheHookKeepingTheNewOrder)
{
    valto::ui::Application application;
    QStringList hooked;
    // The error does not come back out of the emitted signal; it arrives at the hook of the
    // application object made here.
    application.setExceptionHook([&](const valto::Exception& e) { hooked << e.message(); });

    data.exec("drop table pessoa"); // the reopen cannot work
    window->grid->horizontalHeader()->sectionClicked(1);

    ASSERT_EQ(hooked.size(), 1);
    EXPECT_FALSE(window->query.active());
    // The new order is written before the reopen and is not put back when the reopen fails.
    EXPECT_EQ(window->query.sql().last(), QStringLiteral("ORDER BY \"CODIGO\""));
    EXPECT_EQ(window->grid->model()->rowCount(), 0);
    // The cursor must be restored on the failing path too.
    EXPECT_EQ(seams->waitCursorDepth(), 0);
    EXPECT_TRUE(window->isVisible()); // the window goes on
}

TEST_F(BaseForms, EscapeClosesThroughTheExitButtonWhereverTheFocusIs)
{
    // Memo and grid handle keys of their own, so both are tried: Escape has to reach the window
    // from either.
    focus(window->notes);
    QTest::keyClick(window->notes, Qt::Key_Escape);
    EXPECT_EQ(window->exits, 1);
    EXPECT_FALSE(window->isVisible());

    // Closing only hid the window, so the same one can be shown again for the second try.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    focus(window->grid);
    QTest::keyClick(window->grid, Qt::Key_Escape);
    EXPECT_EQ(window->exits, 2);
}

TEST_F(BaseForms, EnterMovesOnInFieldsWrapsGridColumnsAndBreaksLinesInMemos)
{
    focus(window->name);
    QTest::keyClick(window->name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), window->code);
    EXPECT_EQ(window->name->text(), QString());

    focus(window->notes);
    QTest::keyClicks(window->notes, QStringLiteral("a"));
    QTest::keyClick(window->notes, Qt::Key_Return);
    QTest::keyClicks(window->notes, QStringLiteral("b"));
    EXPECT_EQ(window->notes->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(QApplication::focusWidget(), window->notes);

    focus(window->grid);
    // Starts at row 1, column 1 of three columns. The first Enter goes to column 2, the next back
    // to column 0, and the row stays 1.
    window->grid->setCurrentIndex(window->grid->model()->index(1, 1));
    QTest::keyClick(window->grid, Qt::Key_Enter);
    EXPECT_EQ(window->grid->currentIndex().column(), 2);
    QTest::keyClick(window->grid, Qt::Key_Enter);
    EXPECT_EQ(window->grid->currentIndex().column(), 0); // wraps from the last column
    EXPECT_EQ(window->grid->currentIndex().row(), 1);
    EXPECT_EQ(QApplication::focusWidget(), window->grid);
}

TEST_F(BaseForms, SearchTakesTheFocusOffTheFieldSoItsExitRuns)
{
    focus(window->name);
    QTest::keyClicks(window->name, QStringLiteral("Ana"));
    // A line edit emits this signal when it loses the focus. A click made by code does not move
    // the focus by itself, so the single signal shows that the search handler did it.
    QSignalSpy finished(window->name, &QLineEdit::editingFinished);
    window->B_Localiza->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window->name->hasFocus());
}

// A stored date no database holds shows why in its cell; painting never throws.
TEST(QueryTableModelCells, DamagedStoredDateShowsWhyInItsCell)
{
    GridDatabase data;
    // SQLite stores this real number even in a column declared integer, so the row can hold a
    // value far outside any calendar.
    data.exec("insert into pessoa values ('Dano', 1e300)");
    valto::db::Query query(QStringLiteral("GRID_TEST"));
    // Declaring the field makes the plain numbers in the column be read as dates.
    query.declareField(QStringLiteral("CODIGO"), valto::db::FieldType::DateTime);
    query.sql() << QStringLiteral("select nome, codigo from pessoa order by nome");
    query.open();
    valto::framework::QueryTableModel model;
    model.setQuery(&query);
    model.addColumn(QStringLiteral("CODIGO"), QStringLiteral("Quando"));
    model.reload();
    ASSERT_EQ(model.rowCount(), 4);
    // Row 0 is Ana with the value 3. Counted in days from 30/12/1899, that is 02/01/1900.
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("02/01/1900"));
    // Row 3 is Dano, last by name. The conversion error becomes the text of the cell instead of
    // leaving the model as an exception.
    EXPECT_TRUE(model.index(3, 0).data().toString().contains(u"is not a date"));
}

TEST(BaseFormsLook, ToolbarsCarryTheirButtonsAndTexts)
{
    TF_Consult_Form5 consult;
    EXPECT_EQ(consult.Panel_ToolBar->height(), 37);
    EXPECT_EQ(consult.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_TRUE(consult.b_grafico->isHidden());
    const QList<QWidget*> order = {consult.B_Sair, consult.ToolButton1, consult.B_Localiza, consult.b_detalhe,
                                   consult.b_imprime};
    // Positions are compared only after showing, when the layout has placed the buttons. The
    // hidden chart button is left out of the list.
    consult.show();
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->x(), order[i]->x());

    TF_Single_Form5 single;
    EXPECT_EQ(single.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(single.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(single.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    if (qEnvironmentVariableIsSet("VALTO_GRAB_DIR"))
        consult.grab().save(qEnvironmentVariable("VALTO_GRAB_DIR") + QStringLiteral("/consult.png"));
}

// A window whose creation step fails after the base class has done its part. The flag belongs to
// the test and outlives the window, so the destructor can still report to it.
class FailingWindow : public TF_Single_Form5 {
public:
    explicit FailingWindow(bool* destroyed) : m_destroyed(destroyed) {}
    ~FailingWindow() override { *m_destroyed = true; }
    void FormCreate(QObject* Sender) override
    {
        TF_Single_Form5::FormCreate(Sender);
        throw valto::EDatabaseError(QStringLiteral("ORA-00942: table or view does not exist"));
    }

private:
    bool* m_destroyed;
};

TEST(CreateForm, AnErrorInTheCreationStepLeavesNothingBehind)
{
    bool destroyed = false;
    // The window is already fully constructed when its creation step throws, so the language does
    // not destroy it by itself. createForm has to delete it before passing the error on, or it
    // would leak.
    EXPECT_THROW(valto::framework::createForm<FailingWindow>(&destroyed), valto::EDatabaseError);
    EXPECT_TRUE(destroyed);
}

} // namespace
