/*
 * Supplies the common toolbar of the consultation windows and the sorting of a grid by a click on
 * a column title. sortOnTitleClick ties a grid to CliqueTitulo, which has orderedStatement rewrite
 * the query's SQL, reopens the query and reloads the grid's columns. The rewritten SQL is stored
 * back in the query, so each sort starts from the result of the one before.
 */
#include "framework/C_Consult_Form5.h"

#include "platform/db/Query.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/Style.h"

namespace valto::framework {

QStringList orderedStatement(const QStringList& sql, const QString& fieldName)
{
    QStringList lines = sql;
    int marker = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(kOrderByMarker))
            marker = i;
    // Index 0 stands for "not found", as the suite's screens have always read it.
    if (marker > 0)
        lines.erase(lines.begin() + marker, lines.end());
    else
        lines.append(kWhereMarker);
    lines.append(kOrderByMarker);
    QString quoted = fieldName;
    // A quote inside the name is doubled so that it cannot end the quoted identifier: A"B becomes
    // "A""B". Quoted names are matched in their exact letter case, so fieldName must be spelled as
    // the database knows the column.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    lines.append(QStringLiteral("ORDER BY \"%1\"").arg(quoted));
    return lines;
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = addToolDivider(QStringLiteral("ToolButton1"), 8);
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), valto::ui::standardGlyph(valto::ui::Glyph::Search));
    b_detalhe = addToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                              QStringLiteral("Exibir detalhes do item selecionado"), valto::ui::standardGlyph(valto::ui::Glyph::Details));
    b_imprime = addToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir os dados da consulta"), valto::ui::standardGlyph(valto::ui::Glyph::Print));
    b_grafico = addToolButton(QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                              QStringLiteral("Exibir o gráfico da consulta"), valto::ui::standardGlyph(valto::ui::Glyph::Chart));
    // Starts hidden; a window that offers a chart has to make the button visible itself.
    b_grafico->setVisible(false);

    valto::ui::guardedConnect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(B_Localiza); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

void TF_Consult_Form5::B_LocalizaClick(QObject*)
{
    // Losing the focus makes the field being edited handle its focus-out before anything else
    // happens. The pointer is null when no child of the window has had the focus.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(TDBGrid* Grid, int Column)
{
    valto::ui::WaitCursor hourglass;
    // A missing grid or a column index outside the grid's fields ends the click without touching
    // the query.
    if (!Grid || Column < 0 || Column >= Grid->fieldCount())
        return;
    valto::db::Query* query = Grid->dataSet();
    if (!query)
        return;
    const QString fieldName = Grid->columns().column(Column).fieldName;
    query->sql() = orderedStatement(query->sql(), fieldName);
    // Changing the statement closed the query: the grid must not show the old rows, whether
    // the reopen works or not.
    query->close();
    try {
        query->open();
    } catch (...) {
        // The query is closed at this point, so the reload takes the old rows off the grid before
        // the error goes on to the caller.
        Grid->columns().reload();
        throw;
    }
    Grid->columns().reload();
}

void TF_Consult_Form5::sortOnTitleClick(TDBGrid* grid)
{
    valto::ui::guardedConnect(grid, &TDBGrid::titleClick, this, [this, grid](int column) { CliqueTitulo(grid, column); });
}

} // namespace valto::framework
