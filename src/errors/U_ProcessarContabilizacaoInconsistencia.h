#pragma once

#include "framework/C_Form5.h"
#include "framework/QueryPipeline.h"
#include "platform/core/Exception.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QTableView;

namespace valto::report {
class Label;
}

namespace valto::errors {

// Blocks that make the server record, and then forget, the inconsistencies of the accounting
// step that failed on this session.
QString recordInconsistenciesBlock();
QString clearInconsistenciesBlock();
// The statement of Q_Inconsistencia, one entry per line.
QStringList inconsistencyStatement();

// The accounting inconsistency review for an error of the online accounting posting: the
// server records what the failed step found, the review window shows it when there is
// anything, and the records are cleared again on every path. Returns whether the review was
// shown: when there was nothing to review the caller must show the error itself, or the user
// would never learn that the action failed. An error while recording ends the flow at once;
// an error while showing still clears and then leaves here.
bool ProcessarContabilizacaoInconsistencia(const valto::Exception& E);

// The review window: the inconsistencies in a grid, and their printed list.
class TF_ProcessarContabilizacaoInconsistencia : public valto::framework::TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens Q_Inconsistencia, as the stored window always did; errors leave the constructor.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Declared before everything that reads it.
    valto::db::Query Q_Inconsistencia;
    valto::framework::QueryPipeline Q_Relatorio{Q_Inconsistencia};
    valto::framework::QueryTableModel cxGrid1DBTableView1;

    QWidget* ToolButton1 = nullptr;
    valto::framework::TSpeedButton* B_Imprime = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* cxGrid1Footer = nullptr; // "Total:" with the row count, under the first column

    valto::report::Report Relatorio;
    valto::report::Label* pplbEmpresa = nullptr;
    valto::report::Label* pplbPeriodo = nullptr;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender);
    void RelatorioBeforePrint(QObject* Sender);

    // Closes and reopens the query and shows its rows.
    void reopen();
    // Shows the query's rows as they are now (after it was opened or closed).
    void refreshGrid();

private:
    void buildReport();
};

// The window of the flow while it exists.
extern QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

} // namespace valto::errors
