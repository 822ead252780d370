#pragma once

#include "lookup/LookupWindow.h"

#include <QVariant>
#include <QVariantList>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace valto::lookup {

// Re-orders the grid's query by the column's field: ascending, or descending when it already
// stood ascending by it; the statement's condition and parameters are kept. A statement the
// server rejects gives "Erro no filtro!" and the previous statement runs again.
void OrdenaGridPorColuna(valto::framework::TDBGrid*& Grid, int Column);

// The basic lookup: the caller's own statement, searched through its string parameter
// WordSearch when WordSearch is set.
class TF_PesquisaGlobal : public LookupWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    int ResultField = 1;
    bool WordSearch = false;

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    valto::framework::TDBGrid* DBGrid1 = nullptr;
    QAction* Pesquisar2 = nullptr;

    // Field ResultField of the confirmed row, or null; the query is closed afterwards.
    QVariant Open();
    // Field index (1-based) of the row confirmed last; null outside the row's fields.
    QVariant GetResults(int index) const;

    void FormShow(QObject* Sender) override;
    void B_PesquisaClick();
    void DBGrid1TitleClick(int column);

private:
    void setPattern();
    void reopen();

    QVariantList Results;
};

} // namespace valto::lookup
