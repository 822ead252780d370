#include "reports/shipping_mapping/U_RMapeamentoExpedicaoSaida.h"

#include "framework/U_Preview.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Field.h"
#include "platform/report/Element.h"
#include "platform/report/widgets/PrinterDevice.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Guarded.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "session/SessionLookups.h"
#include "session/U_Datamodule_Library.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include <memory>

namespace valto::shipping_mapping {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry, Qt::Alignment align)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

valto::ui::DateEdit* dateEdit(QWidget* parent, const char* name, QRect geometry)
{
    auto* d = new valto::ui::DateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setGeometry(geometry);
    return d;
}

} // namespace

TF_RMapeamentoExpedicaoSaida::TF_RMapeamentoExpedicaoSaida(QWidget* owner)
    : TF_Print_Form5(owner)
    , Q_Linha(valto::session::kDatabaseAlias)
    , Q_Relatorio(valto::session::kDatabaseAlias)
    , Q_RelatorioItem(valto::session::kDatabaseAlias)
    , layout(m_noMaster, m_noLists, footerBrandSetting(valto::db::DeploymentSettings::defaultPath()))
{
    setObjectName(QStringLiteral("F_RMapeamentoExpedicaoSaida"));
    setWindowTitle(QStringLiteral("Mapeamento de Expedição (Saída)"));
    setFixedSize(544, 234);
    applyPreviewSettings(layout.ppRelatorio, valto::db::DeploymentSettings::defaultPath());

    // Both run buttons reach the one run handler, which tells them apart by the sender.
    setOnClick(B_Imprime, [this](QObject* s) { B_VisualizaClick(s); });

    Label1 = label(this, "Label1", QStringLiteral("Linha de Produção"), {5, 90, 110, 13}, Qt::AlignRight);
    dblLinhaProducao = new QComboBox(this);
    dblLinhaProducao->setObjectName(QStringLiteral("dblLinhaProducao"));
    dblLinhaProducao->setGeometry(120, 86, 328, 21);
    Label4 = label(this, "Label4", QStringLiteral("Data Produção"), {23, 116, 92, 13}, Qt::AlignRight);
    dtDataInicio = dateEdit(this, "dtDataInicio", {120, 112, 105, 21});
    Label2 = label(this, "Label2", QStringLiteral("a"), {227, 116, 21, 13}, Qt::AlignHCenter);
    dtDataFim = dateEdit(this, "dtDataFim", {251, 112, 105, 21});
    ChkQuebrarPorAlmoxarifado = new QCheckBox(QStringLiteral("Quebrar por Almoxarifado"), this);
    ChkQuebrarPorAlmoxarifado->setObjectName(QStringLiteral("ChkQuebrarPorAlmoxarifado"));
    ChkQuebrarPorAlmoxarifado->setGeometry(120, 146, 160, 17);
    chkExibirSIFOrigem = new QCheckBox(QStringLiteral("Exibir SIF de Origem"), this);
    chkExibirSIFOrigem->setObjectName(QStringLiteral("chkExibirSIFOrigem"));
    chkExibirSIFOrigem->setGeometry(120, 164, 160, 17);
    setTabOrder(dblLinhaProducao, dtDataInicio);
    setTabOrder(dtDataInicio, dtDataFim);
    setTabOrder(dtDataFim, ChkQuebrarPorAlmoxarifado);
    setTabOrder(ChkQuebrarPorAlmoxarifado, chkExibirSIFOrigem);

    // The selector is a view of Q_Linha: choosing a row positions the query on it.
    valto::ui::guardedConnect(dblLinhaProducao, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && Q_Linha.active())
            Q_Linha.setRecNo(index);
    });

    Q_Linha.sql() = qLinhaSql();
    Q_Relatorio.sql() = qRelatorioSql();
    Q_RelatorioItem.sql() = qRelatorioItemSql();
    // Dates print as dates, whatever the server's storage.
    Q_Relatorio.declareField(QStringLiteral("DATA_MOVIMENTACAO"), valto::db::FieldType::DateTime);
    Q_Relatorio.declareField(QStringLiteral("DATA_ABATE"), valto::db::FieldType::DateTime);

    ppRelatorio.onBeforePrint([this](valto::report::Report&) { ppRelatorioBeforePrint(nullptr); });
    layout.ppDetailBand1->onAfterPrint([this](valto::report::Band&) { ppDetailBand1AfterPrint(nullptr); });

    logoSource = [] { return valto::session::LogotipoEmpresa(); };
    printRoute = [this](valto::report::Report& report) {
        // The engine's print dialog, which offers printing to a file.
        valto::report::PrinterDevice::print(report, [this, &report](QPrinter& printer) {
            return valto::ui::seams().askPrinter(printer, this,
                                                 {report.output().allowPrintToFile, report.output().fileTarget()});
        });
    };
    previewRoute = [this](valto::report::Report& report) { defaultPreview(report); };
}

TF_RMapeamentoExpedicaoSaida::~TF_RMapeamentoExpedicaoSaida()
{
    // The run reads these queries: it goes before anything else.
    endRun();
    Q_Relatorio.close();
    Q_RelatorioItem.close();
    Q_Linha.close();
}

void TF_RMapeamentoExpedicaoSaida::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    reloadLines();
    dtDataInicio->setDate(valto::session::DataHoraServidor().date());
    dtDataFim->setDate(valto::session::DataHoraServidor().date());
    selectLine(0);
    chkExibirSIFOrigem->setChecked(false);
}

void TF_RMapeamentoExpedicaoSaida::reloadLines()
{
    Q_Linha.close();
    Q_Linha.open();
    const QSignalBlocker quiet(dblLinhaProducao);
    dblLinhaProducao->clear();
    for (Q_Linha.first(); !Q_Linha.eof(); Q_Linha.next())
        dblLinhaProducao->addItem(Q_Linha.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                                  Q_Linha.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asFloat());
    Q_Linha.first();
}

bool TF_RMapeamentoExpedicaoSaida::selectLine(double lineId)
{
    const int index = dblLinhaProducao->findData(lineId);
    if (index < 0)
        return false;
    dblLinhaProducao->setCurrentIndex(index);
    if (Q_Linha.active())
        Q_Linha.setRecNo(index);
    return true;
}

RunChoice TF_RMapeamentoExpedicaoSaida::choice() const
{
    RunChoice c;
    c.startDate = valto::DateTime::fromDate(dtDataInicio->date());
    c.endDate = valto::DateTime::fromDate(dtDataFim->date());
    // The line the selector shows: Q_Linha may have been closed under the window (a second
    // DBSync closes every dataset), and an empty read would silently mean all lines.
    const int index = dblLinhaProducao->currentIndex();
    if (index < 0)
        throw valto::EInvalidArgument(QStringLiteral("Nenhuma linha de produção selecionada."));
    c.lineId = dblLinhaProducao->itemData(index).toDouble();
    c.breakByWarehouse = ChkQuebrarPorAlmoxarifado->isChecked();
    return c;
}

void TF_RMapeamentoExpedicaoSaida::endRun() noexcept
{
    if (!m_run)
        return;
    m_lastRun = m_run->figures();
    layout.setPipelines(m_noMaster, m_noLists);
    m_run.reset();
}

void TF_RMapeamentoExpedicaoSaida::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);

    // A date typed but refused stands on screen: the report must not run for another one.
    if (!dtDataInicio->acceptInput() || !dtDataFim->acceptInput())
        throw valto::EAbort();

    duringRun([this, Sender] {
        if (Sender == static_cast<QObject*>(B_Imprime)) {
            // Q_RelatorioItem stays open after printing, until the next run or the window goes.
            ppRelatorio.output().allowPrintToFile = true;
            ppRelatorio.output().deviceType = valto::report::DeviceType::Printer;
            printRoute(ppRelatorio);
            return;
        }
        ppRelatorio.output().deviceType = valto::report::DeviceType::Screen;
        const valto::ScopeGuard closeMaster([this] { Q_Relatorio.close(); });
        previewRoute(ppRelatorio);
    });
}

void TF_RMapeamentoExpedicaoSaida::duringRun(const std::function<void()>& use)
{
    // The last run ends before this one begins: its snapshot is not this one's. This run ends
    // when `use` returns, on every path: a connection shared with the host must not stay in
    // the run's transaction.
    endRun();
    Q_Relatorio.close();
    const RunChoice run = choice();
    bindParameters(Q_Relatorio, masterParameters(run));
    const valto::ScopeGuard ending([this] { endRun(); });
    m_run = std::make_unique<ShippingRun>(
        ShippingRun::Statements{Q_Relatorio, Q_RelatorioItem, qRelatorioLinhasSql(), qRelatorioPecaSql()}, run,
        chkExibirSIFOrigem->isChecked(), runBudget, [this](bool listShown) { layout.setListShown(listShown); });
    layout.setPipelines(m_run->master(), m_run->lists());
    layout.setWarehouseBandsVisible(ChkQuebrarPorAlmoxarifado->isChecked());
    layout.setOriginSifBandsVisible(chkExibirSIFOrigem->isChecked());
    use();
}

void TF_RMapeamentoExpedicaoSaida::defaultPreview(valto::report::Report& report)
{
    // No owner: released right here, on every path.
    const std::unique_ptr<valto::framework::TF_Preview> preview(new valto::framework::TF_Preview(nullptr));
    preview->Execute(report);
}

void TF_RMapeamentoExpedicaoSaida::ppRelatorioBeforePrint(QObject* /*Sender*/)
{
    valto::report::Image& logo = *layout.ppImage1;
    if (logo.isVisible() && logo.tag() == 0) {
        // Marked first: a failed attempt is not repeated for this window.
        logo.setTag(1);
        try {
            if (logoSource) {
                if (std::optional<QImage> picture = logoSource())
                    logo.setPicture(*picture);
            }
        } catch (...) {
            // The report prints without a logo.
        }
    }
    layout.ppLabel20->setCaption(lineCaption(dblLinhaProducao->currentText()));
    layout.ppLabel24->setCaption(dateCaption(valto::DateTime::fromDate(dtDataInicio->date()),
                                             valto::DateTime::fromDate(dtDataFim->date())));
    if (m_run)
        m_run->restart();
}

void TF_RMapeamentoExpedicaoSaida::ppDetailBand1AfterPrint(QObject* /*Sender*/)
{
    // The classification group's count of sides, the same on each of its lists.
    if (m_run && m_run->listShown())
        layout.ppLblTotalClassificacao->setCaption(m_run->classificationTotal());
}

} // namespace valto::shipping_mapping
