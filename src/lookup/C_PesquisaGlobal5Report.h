#pragma once

#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/LookupWindow.h"
#include "lookup/MarkGridModel.h"
#include "lookup/SearchRules.h"

#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;
class QToolButton;

namespace valto::lookup {

// The caller's request to the multi-select lookup; back at these values after every Open.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;
    QString nomeCampoAtivo;
    TF_PesquisaGlobal5::pgStyle Style = TF_PesquisaGlobal5::pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

// Multi-select lookup for report parameters: marks kept only in the query's local cache, an
// active/inactive filter, a list of texts as the result.
class TF_PesquisaGlobal5Report : public LookupWindow {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    QWidget* ToolButton1 = nullptr;
    valto::framework::TSpeedButton* B_Localiza = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* Panel3 = nullptr;
    CaseRadios radios;
    QTableView* cxGrid1 = nullptr;
    MarkGridModel* gridModel = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    QAction* Localizar1 = nullptr;

    BoundPredicate Predicado(const QString& operador, const QString& valor) const;

    // The values of the chosen rows, or none on cancel or failure. A failure goes to the
    // module's error dialog; lastOpenFailed() tells it from a cancel.
    std::unique_ptr<QStringList> Open();
    bool lastOpenFailed() const { return m_lastOpenFailed; }

    void FormShow(QObject* Sender) override;
    void B_LocalizaClick();
    void Word_SearchChange();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

private:
    void LimpaParametros();
    void MontaConsultaBase();
    std::unique_ptr<QStringList> openSteps();
    void setMark(int row, double value);
    void markAll(const std::function<double(double)>& next);
    void refreshGrid();
    bool situationShown() const;
    void buildSearchPanel();
    QWidget* buildSituationPanel(QWidget* parent);
    void buildGrid();
    void buildMarkStrip();
    void connectEvents();

    QString m_activeField;
    bool m_lastOpenFailed = false;
};

} // namespace valto::lookup
