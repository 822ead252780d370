#pragma once

#include "framework/C_Print_Form5.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/ui/DateEdit.h"
#include "reports/shipping_mapping/ListBatches.h"
#include "reports/shipping_mapping/MasterPieces.h"
#include "reports/shipping_mapping/ReportLayout.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "reports/shipping_mapping/SideLists.h"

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

    // Queries on Data_Base, their pipelines and the report. Q_Relatorio holds the master
    // statement, bound to the whole of the last run for an export of its rows; the report
    // reads it in pieces of days through PipelineRelatorio.
    valto::db::Query Q_Linha;
    valto::db::Query Q_Relatorio;
    valto::db::Query Q_RelatorioItem;
    MasterPieces PipelineRelatorio{Q_Relatorio, qRelatorioLinhasSql()};
    SideListPipeline ppBDEPipeline2{Q_RelatorioItem};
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

    // Times the lists statement has been opened since the window was created: once for days
    // that later lines also print (while the kept lists are within their budget), otherwise
    // once for each line and days; days of few sides go in one statement (see ListBatches).
    int detailOpenCount() const { return m_detailOpens; }

    // Rows of lists kept for the later lines of a run at most (about 300 bytes a row, so
    // about 120 MB); beyond it a line reads its days again, which costs a server about what
    // reading every line costs. Four months of the largest demo plant stay within it.
    int keptListRowBudget = 400000;
    // Sides one lists statement reads at most when it reads several days.
    double listBatchSides = kStatementSides;

private:
    void reloadLines();
    MasterRow currentMasterRow() const;
    void mapDaysToLines(valto::db::Query& piece);
    struct ListsSource {
        valto::db::Query* lists;   // non-owning: Q_RelatorioItem or a kept query
        const ListStarts* starts;  // non-owning: where its lines' days start
    };
    void openLists(const MasterRow& row);
    ListsSource readLists(double lineId, int line, double day);
    int keptRows() const;
    void masterMoved();
    void defaultPreview(valto::report::Report& report);

    int m_detailOpens = 0;
    int m_opensBeforeRun = 0;   // m_detailOpens when the run started
    RunChoice m_run;            // what the run's master was bound with
    bool m_bySif = false;       // lists split by origin SIF, as the headings of this run show
    std::optional<std::pair<double, double>> m_listsBlock; // line and day the lists pipeline reads
    // Lists read for every line and kept for the later lines; Q_RelatorioItem holds one line's
    // lists of days that are not kept.
    struct KeptLists {
        ListBatches::Batch batch;
        std::unique_ptr<valto::db::Query> query;
        ListStarts starts;
    };
    ListBatches m_listBatches;
    std::vector<KeptLists> m_keptLists;
    std::optional<std::pair<int, DayRange>> m_ownLists; // line and days Q_RelatorioItem holds
    ListStarts m_ownStarts;
    bool m_listShown = false;   // the current master row's detail band prints a list
    std::optional<ListKey> m_listKey; // the list printed last in this production
};

} // namespace valto::shipping_mapping
