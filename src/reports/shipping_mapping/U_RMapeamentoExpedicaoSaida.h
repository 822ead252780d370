#pragma once

#include "framework/C_Print_Form5.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/ui/DateEdit.h"
#include "platform/report/Pipeline.h"
#include "reports/shipping_mapping/ReadSchedule.h"
#include "reports/shipping_mapping/ReportLayout.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingRun.h"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace valto::shipping_mapping {

// The outbound shipping mapping parameter window (form F_RMapeamentoExpedicaoSaida): line,
// shipping date range and two layout options; previews or prints the report. Create it with
// TF_Print_Form5::create<TF_RMapeamentoExpedicaoSaida>() so the run buttons are guarded.
class TF_RMapeamentoExpedicaoSaida : public valto::framework::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RMapeamentoExpedicaoSaida(QWidget* owner = nullptr);
    ~TF_RMapeamentoExpedicaoSaida() override;

    // Controls.
    QLabel* Label1 = nullptr;
    QComboBox* dblLinhaProducao = nullptr;
    QLabel* Label4 = nullptr;
    valto::ui::DateEdit* dtDataInicio = nullptr;
    QLabel* Label2 = nullptr;
    valto::ui::DateEdit* dtDataFim = nullptr;
    QCheckBox* ChkQuebrarPorAlmoxarifado = nullptr;
    QCheckBox* chkExibirSIFOrigem = nullptr;

    // Queries on Data_Base and the report. Q_Relatorio holds the master statement, bound to
    // the whole of the last run for an export of its rows; a run reads the master and the
    // lists in pieces of days (ShippingRun.h), the first piece's sides into Q_RelatorioItem.
    valto::db::Query Q_Linha;
    valto::db::Query Q_Relatorio;
    valto::db::Query Q_RelatorioItem;
    ReportLayout layout;
    valto::report::Report& ppRelatorio = layout.ppRelatorio;

    // Handlers.
    void FormShow(QObject* Sender) override;
    void B_VisualizaClick(QObject* Sender) override;
    void ppRelatorioBeforePrint(QObject* Sender);
    void ppDetailBand1AfterPrint(QObject* Sender);

    // What the user chose, as the run binds it.
    RunChoice choice() const;
    // Selects the line with this id in the selector (and positions Q_Linha on it); false when
    // the list has no such line.
    bool selectLine(double lineId);

    // Where the company logo comes from (the session's company by default).
    std::function<std::optional<QImage>()> logoSource;
    // Sends the report to the printer (the engine's print dialog first); replaceable for a
    // batch run or a test.
    std::function<void(valto::report::Report&)> printRoute;
    // Runs the preview modally for the report; by default the preview window of the framework,
    // created without owner and released afterwards.
    std::function<void(valto::report::Report&)> previewRoute;

    // The run in progress: made by each press of a run button, it lives until the press
    // has printed the report or its preview has closed; none between runs.
    ShippingRun* run() const { return m_run.get(); }
    // Runs `use` with a run of the window's current choices read by the report, as a press of
    // a run button does (an export of the report outside a press, for one).
    void duringRun(const std::function<void()>& use);
    // What the last run read, as it ended.
    const RunFigures& lastRun() const { return m_lastRun; }
    // The budgets of the next runs.
    RunBudget runBudget;

private:
    void reloadLines();
    void defaultPreview(valto::report::Report& report);
    void endRun() noexcept;

    // The report reads these between runs: no rows.
    valto::report::MemoryPipeline m_noMaster;
    valto::report::MemoryPipeline m_noLists;
    std::unique_ptr<ShippingRun> m_run;
    RunFigures m_lastRun;
};

} // namespace valto::shipping_mapping
