/*
 * Runs a modal lookup list over a query, with an optional text search and sorting by a clicked
 * column title. Open drives one run: FormShow fills the search parameter when searching is on and
 * opens the query, the search button repeats those two steps, and the accepted row is copied out
 * before the query is closed. Searches change only the parameter and title clicks change only the
 * SQL text, so the two combine. The grid's columns are bound to the query's fields again after it
 * has been reopened or closed.
 */
#include "lookup/C_PesquisaGlobal.h"

#include "lookup/SearchRules.h"
#include "platform/core/Exception.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/SpeedButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace valto::lookup {

// Sorts by rewriting the query's SQL and opening it again, not by reordering rows in the grid. A
// null grid, a grid without a dataset or a column outside 0 to fieldCount() - 1 leaves everything
// as it was.
void OrdenaGridPorColuna(valto::framework::TDBGrid*& Grid, int Column)
{
    valto::ui::WaitCursor wait;
    valto::db::Query* query = Grid ? Grid->dataSet() : nullptr;
    if (!query || Column < 0 || Column >= Grid->fieldCount())
        return;
    // This has to be a copy: the query's own statement is overwritten below, and this one is put
    // back if the new one fails.
    const QStringList previous = query->sql();
    const QString S = joinedStatement(previous);
    // Values and types are copied out with their names, so the search does not depend on the
    // parameters surviving a change of SQL. Parameters without a value are not recorded, and
    // restore() skips a name the query no longer has.
    std::vector<std::pair<QString, std::pair<QVariant, valto::db::FieldType>>> kept;
    for (int i = 0; i < query->paramCount(); ++i) {
        valto::db::Param& p = query->param(i);
        if (p.isAssigned())
            kept.push_back({p.name(), {p.value(), p.dataType()}});
    }
    auto restore = [&] {
        for (const auto& [name, value] : kept)
            if (valto::db::Param* p = query->findParam(name))
                p->setValue(value.first, value.second);
    };
    query->sql() = QStringList{orderedByColumn(S, Grid->columns().column(Column).fieldName)};
    restore();
    query->close();
    try {
        query->open();
    } catch (const valto::EAbort&) {
        // An abort passes straight to the caller without the error message.
        throw;
    } catch (...) {
        // The failure ends here once the old statement is open again: the user sees the message,
        // the grid is bound below and the caller gets a normal return.
        valto::ui::seams().message(valto::ui::MessageKind::Error, QString(), QStringLiteral("Erro no filtro!"),
                                   valto::ui::MessageButtons::Ok);
        query->sql() = previous;
        restore();
        query->close();
        try {
            query->open();
        } catch (...) {
            // The old statement failed as well. The columns are bound to the query as it now
            // stands, and this second error, not the first, goes to the caller.
            bindAllFields(*Grid);
            throw;
        }
    }
    bindAllFields(*Grid);
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : LookupWindow(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(426, 336);
    Pesquisar2 = addSearchBoxItem(QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"));

    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(62);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 3, 6, 3);
    panel->setSpacing(2);
    auto* modes = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    modes->addWidget(Label1);
    QFont italic(QStringLiteral("Times New Roman"));
    italic.setItalic(true);
    // The buttons share Panel1 as parent, so Qt lets only one of them be checked at a time, which
    // setPattern relies on.
    auto radio = [&](const char* name, const QString& caption, const QString& hint) {
        auto* r = new QRadioButton(caption, Panel1);
        r->setObjectName(QString::fromLatin1(name));
        r->setToolTip(hint);
        r->setFont(italic);
        modes->addWidget(r);
        return r;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("Conteúdo"),
                         QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = radio("RadioButton2", QStringLiteral("Iniciado por"),
                         QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = radio("RadioButton3", QStringLiteral("Finalizado por"),
                         QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    modes->addStretch(1);
    panel->addLayout(modes);
    auto* box = new QHBoxLayout;
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(311);
    B_Pesquisa = valto::ui::createSpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"),
                                              QString(), valto::ui::Glyph::Search, QSize(80, 26));
    box->addWidget(Word_Search);
    box->addWidget(B_Pesquisa);
    box->addStretch(1);
    panel->addLayout(box);
    clientLayout()->addWidget(Panel1);

    DBGrid1 = new valto::framework::TDBGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    attachGrid(*DBGrid1, Query);
    QFont bold = DBGrid1->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    clientLayout()->addWidget(DBGrid1, 1);

    carryMenu(PopupMenu1, DBGrid1);
    carryMenu(PopupMenu2, Panel1);
    valto::ui::guardedConnect(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    valto::ui::guardedConnect(Pesquisar1, &QAction::triggered, this, [this] { B_PesquisaClick(); });
    // Unlike the other two ways to search, this one moves the focus to the list, and only if the
    // search did not throw.
    valto::ui::guardedConnect(Pesquisar2, &QAction::triggered, this, [this] {
        B_PesquisaClick();
        DBGrid1->setFocus();
    });
    // A double click goes through the OK button, so both ways of accepting a row share one path.
    valto::ui::guardedConnect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OK->click(); });
    valto::ui::guardedConnect(DBGrid1, &valto::framework::TDBGrid::titleClick, this,
                              [this](int column) { DBGrid1TitleClick(column); });
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

void TF_PesquisaGlobal::setPattern()
{
    // Contains is also the fallback, which is why RadioButton1 is never tested.
    MatchMode mode = MatchMode::Contains;
    if (RadioButton2->isChecked())
        mode = MatchMode::StartsWith;
    else if (RadioButton3->isChecked())
        mode = MatchMode::EndsWith;
    Query.paramByName(QStringLiteral("WordSearch"))
        .setValue(boundText(wordSearchPattern(Word_Search->text(), mode)), valto::db::FieldType::Text);
}

void TF_PesquisaGlobal::reopen()
{
    // The query is closed first so that opening it runs the statement again with the current
    // parameter value. If that fails, the columns are still bound before the error goes on.
    Query.close();
    try {
        Query.open();
    } catch (...) {
        bindAllFields(*DBGrid1);
        throw;
    }
    bindAllFields(*DBGrid1);
}

void TF_PesquisaGlobal::FormShow(QObject*)
{
    Pesquisar1->setEnabled(WordSearch);
    // The text is cleared before setPattern reads it, so the first list never uses words left from
    // an earlier showing; the chosen mode does carry over. With WordSearch off the parameter is
    // not set here at all.
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        setPattern();
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
    reopen();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    setPattern();
    reopen();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column)
{
    // The new order stays in the query's SQL, so later searches in this window keep it.
    OrdenaGridPorColuna(DBGrid1, column);
}

// Returns the chosen field of the accepted row, or an invalid QVariant when the window is
// cancelled. Results changes only on an accepted run.
QVariant TF_PesquisaGlobal::Open()
{
    QVariant result;
    try {
        if (runModal()) {
            // ResultField counts from 1: with four fields, 1 to 4 are accepted and 3 reads
            // field(2). The throw is inside the try, so the query is still closed.
            if (ResultField < 1 || ResultField > Query.fieldCount())
                throw EInvalidArgument(QStringLiteral("List index out of bounds (%1)").arg(ResultField));
            result = Query.field(ResultField - 1).value();
            // The row is gathered in a local list first, so an error while reading a field leaves
            // Results unchanged.
            QVariantList all;
            for (int i = 0; i < Query.fieldCount(); ++i)
                all << Query.field(i).value();
            Results = all;
        }
    } catch (...) {
        Query.close();
        bindAllFields(*DBGrid1);
        throw;
    }
    Query.close();
    bindAllFields(*DBGrid1);
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Counts from 1 like ResultField, but an index out of range gives an invalid QVariant instead
    // of an exception; with Results empty that is the answer for any index.
    if (index < 1 || index > Results.size())
        return QVariant();
    return Results[index - 1];
}

} // namespace valto::lookup
