#pragma once

#include "framework/C_Consult_Form5.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace valto::db { class Query; }
namespace valto::report { class Report; }

namespace valto::framework {

class TF_Print_Form5;

// The export dialog (form F_RelatorioExportar): a format ("Excel" or "PDF") and a path, and
// "&Salvar" to write the query's rows as a workbook or the report as a PDF file. The export
// routines run on an auxiliary print window that is never shown and lives as long as the
// dialog. The dialog stays open after a save; "&Sair" or Esc leaves it.
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    QLabel* Label1 = nullptr;
    QComboBox* cxComboFormaExportar = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* caminho = nullptr;
    TSpeedButton* b_arquivo = nullptr;

    // Set before the dialog is shown. NumeroTotalColunas is carried for callers; neither
    // format uses it.
    valto::db::Query* Q_Registro = nullptr;
    valto::report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    // The auxiliary print window the exports run on.
    TF_Print_Form5* F_Print_Form5 = nullptr;

    void FormCreate(QObject* Sender) override;
    void FormShow(QObject* Sender) override;
    void FormDestroy(QObject* Sender) override;
    void B_LocalizaClick(QObject* Sender) override;
    // The save dialog (default extension "xlsx", whatever the format); a confirmed name goes
    // into "Caminho".
    void b_arquivoClick(QObject* Sender);
};

} // namespace valto::framework
