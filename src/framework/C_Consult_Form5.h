#pragma once

#include "framework/C_Form5.h"

#include <QStringList>

namespace valto::framework {

// Marker lines of a consult screen's statement: search conditions stand after the first,
// the ordering after the second.
inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

// The statement re-ordered by one field: everything from the last line holding the ORDER BY
// marker on is dropped (a marker on the first line does not count; without one a WHERE
// marker line is appended), then the ORDER BY marker and "ORDER BY "<field>"" follow, the
// field's double quotes doubled.
QStringList orderedStatement(const QStringList& sql, const QString& fieldName);

// Base of consult windows: search, details, print and chart buttons, and re-sorting a grid by
// a click on a column title.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QWidget* ToolButton1 = nullptr;
    TSpeedButton* B_Localiza = nullptr;
    TSpeedButton* b_detalhe = nullptr;   // bound by a derived window
    TSpeedButton* b_imprime = nullptr;   // bound by a derived window
    TSpeedButton* b_grafico = nullptr;   // hidden

    // Takes the focus off the current field so its exit handling runs; a derived search
    // handler calls it first, then searches.
    virtual void B_LocalizaClick(QObject* Sender);
    // Re-sorts the grid's query by the clicked column and reopens it. An error of the reopen
    // leaves here with the new ordering kept in the statement and the query closed; the
    // hourglass is restored on every path.
    void CliqueTitulo(TDBGrid* Grid, int Column);
    // Makes a grid's title clicks re-sort it.
    void sortOnTitleClick(TDBGrid* grid);
};

} // namespace valto::framework
