#pragma once

#include "lookup/LookupWindow.h"
#include "lookup/SearchRules.h"

#include <QVariant>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace valto::lookup {

// The case-mode radio buttons and the search step shared by the three word-search dialogs.
struct CaseRadios {
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

    void create(QWidget* parent);
    CaseMode mode() const;
};

// The search step on a wrapped statement: the condition line replaces the previous one, then
// the query runs again; the wait cursor is restored on every path.
void runSearchStep(valto::db::Query& query, const QString& fieldName, CaseMode mode, const QString& operador,
                   const QString& text, const QString& situation = {}, bool withSituation = false);

// TF_PesquisaGlobal2 and TF_PesquisaGlobal5: the caller's statement wrapped, searched by field,
// operator and value, re-ordered by a title click, one field's value returned.
class WordSearchLookup : public LookupWindow {
    Q_OBJECT
public:
    enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };

    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    CaseRadios radios;
    valto::framework::TDBGrid* DBGrid1 = nullptr;
    QAction* Localizar1 = nullptr;

    BoundPredicate Predicado(const QString& operador, const QString& valor) const;

    // Style of the current use: 1 word search, 0 single.
    int Tag = 0;

    // The search button's handler; the menus and the Enter key run it even while the button
    // is disabled, as a pressed button does.
    virtual void search();
    void DBGrid1TitleClick(int column);

protected:
    explicit WordSearchLookup(QWidget* parent);
    // Opens the wrapped statement, fills the lists, runs the dialog and returns the value.
    QVariant openWith(const QString& sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                      const QString& orderField, bool hideRowid);
    void bindCommon();
    // Rebinds the grid to the query's fields after it opened or closed.
    void refreshGrid();
    // The grid's cursor on a row, in its first shown column.
    void cursorToRow(int row);
    virtual void QueryAfterOpen();
};

} // namespace valto::lookup
