/*
 * Runs the word-search dialog: it opens the caller's statement, lets the user search and re-order
 * it, and returns one field of the chosen row. openWith wraps and opens the statement, fills the
 * field list and shows the window. While it is up, search and DBGrid1TitleClick rewrite the text
 * in Query, which is also where the current condition and order are kept, and open it again. Each
 * opening has to be followed by refreshGrid, because the grid's columns and cursor are set from
 * the query's fields and current row.
 */
#include "lookup/WordSearchLookup.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace valto::lookup {

void CaseRadios::create(QWidget* parent)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(7);
    f.setBold(true);
    auto make = [&](const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption, parent);
        r->setObjectName(QString::fromLatin1(name));
        r->setFont(f);
        return r;
    };
    RadioMaiuscula = make("RadioMaiuscula", QStringLiteral("&Maiúsculas"));
    RadioMinuscula = make("RadioMinuscula", QStringLiteral("Mi&núsculas"));
    RadioIdentico = make("RadioIdentico", QStringLiteral("&Idêntico"));
    // Makes Upper the starting mode, which is also what mode() falls back to when neither of the
    // other buttons is checked.
    RadioMaiuscula->setChecked(true);
}

CaseMode CaseRadios::mode() const
{
    if (RadioMinuscula->isChecked())
        return CaseMode::Lower;
    if (RadioIdentico->isChecked())
        return CaseMode::Identical;
    return CaseMode::Upper;
}

void runSearchStep(valto::db::Query& query, const QString& fieldName, CaseMode mode, const QString& operador,
                   const QString& text, const QString& situation, bool withSituation)
{
    valto::ui::WaitCursor wait;
    // The field as the last open typed it: the grid shows its numbers with a decimal comma.
    const valto::db::Field* field = query.findField(fieldName);
    // A field the query does not know counts as text, so a comma in the typed value is then left
    // alone.
    const bool numeric = field
                         && (field->dataType() == valto::db::FieldType::Float
                             || field->dataType() == valto::db::FieldType::Integer);
    // The typed value travels bound, under a name the statement leaves free.
    const SearchCondition condition =
        conditionLine(fieldName, mode, operador, text, numeric, searchParamName(query.sql()));
    QStringList lines = searchStatement(query.sql(), condition.line());
    // The situation text lands after the ORDER BY marker. The marker is only an SQL comment, so "
    // AND ATIVO = 1 " still continues the WHERE condition, provided no ORDER BY line stands
    // between them.
    if (withSituation)
        lines << situation;
    // The new text goes in before the parameter is looked up, since that text is what names it,
    // and the value is set before open runs the statement.
    query.sql() = lines;
    query.paramByName(condition.param).setValue(condition.predicate.value, valto::db::FieldType::Text);
    query.close();
    query.open();
}

WordSearchLookup::WordSearchLookup(QWidget* parent)
    : LookupWindow(parent)
{
}

BoundPredicate WordSearchLookup::Predicado(const QString& operador, const QString& valor) const
{
    return valto::lookup::Predicado(operador, valor);
}

void WordSearchLookup::bindCommon()
{
    // The grid, the buttons and the actions have to exist by now, as they are used here at once.
    attachGrid(*DBGrid1, Query);
    valto::ui::guardedConnect(DBGrid1, &valto::framework::TDBGrid::titleClick, this,
                              [this](int column) { DBGrid1TitleClick(column); });
    valto::ui::guardedConnect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OK->click(); });
    valto::ui::guardedConnect(Pesquisar1, &QAction::triggered, this, [this] { search(); });
    valto::ui::guardedConnect(Localizar1, &QAction::triggered, this, [this] {
        search();
        // The focus moves to the grid only while the window is shown.
        if (isVisible())
            DBGrid1->setFocus();
    });
}

void WordSearchLookup::refreshGrid()
{
    // Columns come first and the cursor last: cursorToRow skips hidden columns, so it has to see
    // the columns as QueryAfterOpen leaves them.
    bindAllFields(*DBGrid1);
    QueryAfterOpen();
    cursorToRow(Query.recNo());
}

void WordSearchLookup::cursorToRow(int row)
{
    // An empty result or a row outside the grid leaves the cursor where it is, and so does a grid
    // with its columns all hidden.
    if (row < 0 || row >= DBGrid1->model()->rowCount())
        return;
    for (int c = 0; c < DBGrid1->fieldCount(); ++c) {
        if (!DBGrid1->isColumnHidden(c)) {
            DBGrid1->setCurrentIndex(DBGrid1->model()->index(row, c));
            return;
        }
    }
}

void WordSearchLookup::QueryAfterOpen() {}

void WordSearchLookup::search()
{
    // Set up before the search so that it also runs when the search throws: the query may be
    // closed by then, and the grid must not keep the old columns.
    const ScopeGuard refresh([this] { refreshGrid(); });
    runSearchStep(Query, ComboBox1->currentText(), radios.mode(), ComboBox2->currentText(), Word_Search->text());
}

void WordSearchLookup::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= DBGrid1->fieldCount())
        return;
    valto::ui::WaitCursor wait;
    // A condition from an earlier search stays in the text, so re-ordering keeps the rows
    // filtered.
    Query.sql() = reorderedStatement(Query.sql(), DBGrid1->columns().column(column).fieldName);
    Query.close();
    const ScopeGuard refresh([this] { refreshGrid(); });
    Query.open();
}

QVariant WordSearchLookup::openWith(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                    pgStyle style, const QString& orderField, bool hideRowid)
{
    Query.close();
    Query.sql() = wrappedStatement(sql, WrapKind::Plain, orderField);
    Query.open();
    refreshGrid();

    if (style == pgStyle::pgWordSearch) {
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        int rowid = -1;
        for (int i = 0; i < Query.fieldCount(); ++i) {
            ComboBox1->addItem(Query.field(i).fieldName());
            if (asciiUpper(Query.field(i).fieldName()) == u"ROWID")
                rowid = i;
        }
        // Selected in the full list; removing ROWID afterwards keeps the selection on its field.
        ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
        if (hideRowid && rowid >= 0) {
            // Read before the removal, because QComboBox moves the selection to a neighbour when
            // the current item goes. A default that pointed at ROWID has to end as no selection,
            // not as another field.
            const bool wasSelected = ComboBox1->currentIndex() == rowid;
            ComboBox1->removeItem(rowid);
            if (wasSelected)
                ComboBox1->setCurrentIndex(-1);
        }
        ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1
                                                                                                   : -1);
    } else {
        Panel1->hide();
        Pesquisar1->setEnabled(false);
    }
    Tag = style == pgStyle::pgWordSearch ? 1 : 0;

    // Runs on every way out, cancel and exceptions included. On a confirmed run it acts after the
    // return value has been read, so Query is still open when the field is asked for.
    const ScopeGuard closeAndRefresh([this] {
        Query.close();
        refreshGrid();
    });
    // A cancelled run gives an invalid QVariant, which the caller can tell from a field's value by
    // isValid().
    if (!runModal())
        return {};
    // resultField counts from 1 and is checked only once the user has confirmed; 0 or a number
    // past the last field throws.
    if (resultField < 1 || resultField > Query.fieldCount())
        throw EInvalidArgument(QStringLiteral("List index out of bounds (%1)").arg(resultField));
    return Query.field(resultField - 1).value();
}

} // namespace valto::lookup
