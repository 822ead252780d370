/*
 * Lets the user go through the accounting inconsistencies that the server records after a failed
 * online posting, in a grid and as a printed list. The flow function has the server record them,
 * builds the window, shows it only if the query returns rows, then releases it and clears the
 * records. Grid, footer count and report all read the one query Q_Inconsistencia, the report
 * through the pipeline Q_Relatorio. The window's constructor lays out the grid, builds the report
 * and opens the query, while FormCreate collects the company and period texts that are copied into
 * the report header just before printing.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "platform/core/DisplayFormat.h"
#include "platform/db/Field.h"
#include "platform/report/Band.h"
#include "platform/report/Element.h"
#include "platform/report/widgets/PrinterDevice.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/Style.h"
#include "session/SessionLookups.h"
#include "session/U_Datamodule_Library.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>

namespace valto::errors {

// Set by the flow once its window exists and emptied again before that window is released. As a
// QPointer it also turns null by itself if the window is destroyed earlier, so the cleanup can
// test it without touching a dead object.
QPointer<TF_ProcessarContabilizacaoInconsistencia> F_ProcessarContabilizacaoInconsistencia;

namespace {

using valto::report::Align;
using valto::report::Box;
using valto::report::FontSpec;

// Column widths of the grid, the description taking the rest.
constexpr int kGridWidths[] = {76, 74, 69, 126, 146};

// Runs one block of the accounting package on a query of its own.
void runBlock(const QString& block)
{
    // The query lives only for this call, so running a block leaves the statement and rows of
    // Q_Inconsistencia untouched.
    valto::db::Query query(valto::session::kDatabaseAlias);
    query.sql() << block;
    query.execSql();
}

} // namespace

QString recordInconsistenciesBlock()
{
    // The pieces are joined without line breaks, so the two leading spaces are what separates
    // BEGIN from the call: "BEGIN  VALTO_FIS...grava_inconsistencia;END;". Before END the
    // semicolon is separator enough.
    return QStringLiteral("BEGIN") + QStringLiteral("  VALTO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
           + QStringLiteral("END;");
}

// Calls the package's own reset and then deletes every row of the table that
// inconsistencyStatement reads; the delete has no condition. Both run in one block, so a single
// execution does the whole cleanup.
QString clearInconsistenciesBlock()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  VALTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
           + QStringLiteral("  DELETE VALTO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
}

// The i.* brings the full descricao_erro, which the printed memo uses, while the alias descricao
// holds just its first 250 characters for the grid's single-line cells. A text of 400 characters
// is thus cut to 250 on screen but goes whole to the report. Rows come by data, then by especie.
QStringList inconsistencyStatement()
{
    return {QStringLiteral("select i.*,"),
            QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
            QStringLiteral("  from valto_fis.inconsistencia_contabilizacao i"),
            QStringLiteral("order by i.data,"),
            QStringLiteral("         i.especie"),
            QStringLiteral(" ")};
}

bool ProcessarContabilizacaoInconsistencia(const valto::Exception& E)
{
    Q_UNUSED(E); // the review replaces the accounting step's own message

    // Stands outside the try block: if recording fails, the exception leaves at once, with no
    // window made and the clearing block not run.
    runBlock(recordInconsistenciesBlock());

    bool shown = false;
    // Holds an exception from the window or its query, so that the release and the clearing below
    // can run before it travels on.
    std::exception_ptr failure;
    try {
        auto* window = valto::framework::createForm<TF_ProcessarContabilizacaoInconsistencia>();
        if (auto* application = valto::ui::Application::instance())
            application->adopt(window);
        F_ProcessarContabilizacaoInconsistencia = window;
        // The constructor has already opened the query; this reads it again so that the emptiness
        // test and the grid work on the latest rows.
        window->reopen();
        // With no rows the window is never shown and the result stays false, which tells the
        // caller to show the error itself.
        if (!window->Q_Inconsistencia.isEmpty()) {
            shown = true;
            valto::ui::seams().runModal(*window);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Null when the window could not be created, for instance because its constructor threw while
    // opening the query; there is then nothing to release. The global pointer is emptied first, so
    // nobody finds a window that is about to go.
    if (TF_ProcessarContabilizacaoInconsistencia* window = F_ProcessarContabilizacaoInconsistencia.data()) {
        F_ProcessarContabilizacaoInconsistencia.clear();
        window->hide();
        window->deleteLater(); // released: gone once the pending events are processed
    }
    // Reached after a review, after an empty result and after a failure in the try block. It has
    // to follow runModal, because the window's reopen and its report depend on the recorded rows.
    runBlock(clearInconsistenciesBlock());

    if (failure)
        std::rethrow_exception(failure);
    return shown;
}

// ---------------------------------------------------------------------------------------------
// TF_ProcessarContabilizacaoInconsistencia

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent)
    , Q_Inconsistencia(valto::session::kDatabaseAlias)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    ToolButton1 = addToolDivider(QStringLiteral("ToolButton1"), 8);
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"),
                              valto::ui::standardGlyph(valto::ui::Glyph::Print));
    valto::ui::guardedConnect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(B_Imprime); });

    // The grid: a read-only table over the query, headers centred, the row count underneath.
    cxGrid1DBTableView1.setQuery(&Q_Inconsistencia);
    cxGrid1DBTableView1.setCentredHeaders(true);
    // The order of these columns must match kGridWidths: 76 belongs to CODIGO_EMPRESA, 74 to DATA,
    // and so on to 146 for DOCUMENTO. DESCRICAO, the sixth, has no entry there. Field names are
    // those the statement returns, DESCRICAO being its alias.
    cxGrid1DBTableView1.addColumn(QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Empresa"));
    cxGrid1DBTableView1.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"));
    cxGrid1DBTableView1.addColumn(QStringLiteral("CHAVE"), QStringLiteral("Chave"));
    cxGrid1DBTableView1.addColumn(QStringLiteral("ESPECIE"), QStringLiteral("Espécie"));
    cxGrid1DBTableView1.addColumn(QStringLiteral("DOCUMENTO"), QStringLiteral("Documento"));
    cxGrid1DBTableView1.addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));

    auto* gridPanel = new QWidget(clientArea());
    gridPanel->setObjectName(QStringLiteral("cxGrid1Panel"));
    auto* gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);

    cxGrid1 = new QTableView(gridPanel);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(&cxGrid1DBTableView1);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setWordWrap(false);
    cxGrid1->setTextElideMode(Qt::ElideRight);
    cxGrid1->verticalHeader()->setVisible(false);
    cxGrid1->verticalHeader()->setDefaultSectionSize(19);
    cxGrid1->horizontalHeader()->setHighlightSections(false);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // Comes after setModel, since the header has sections to size only once the model supplies
    // columns. The five widths add up to 491 pixels, so at the initial window width of 885 at most
    // 394 are left for the stretched description.
    for (int i = 0; i < int(std::size(kGridWidths)); ++i)
        cxGrid1->setColumnWidth(i, kGridWidths[i]);
    // The grid pack's Office 11 look: pale blue headers and footer, soft grid lines.
    cxGrid1->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #c6d6ec; selection-background-color: #fbe29c; selection-color: black; }"
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4ecf7, stop:1 #c4d5ee);"
        " border: 0; border-right: 1px solid #9eb6ce; border-bottom: 1px solid #9eb6ce; padding: 2px; }"));
    gridLayout->addWidget(cxGrid1, 1);

    auto* footer = new QWidget(gridPanel);
    footer->setObjectName(QStringLiteral("cxGrid1FooterRow"));
    footer->setFixedHeight(21);
    footer->setStyleSheet(QStringLiteral("#cxGrid1FooterRow { background: #d5e2f4; border-top: 1px solid #9eb6ce; }"));
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(2, 2, 2, 2);
    footerLayout->setSpacing(0);
    cxGrid1Footer = new QLabel(footer);
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    // The layout's left margin of 2 plus this width of 76 - 4 = 72 ends the label at 74, two
    // pixels inside the right edge of the first column. Changing the first grid width moves the
    // label with it.
    cxGrid1Footer->setFixedWidth(kGridWidths[0] - 4);
    cxGrid1Footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxGrid1Footer->setStyleSheet(QStringLiteral("background: white; border: 1px solid #9eb6ce; padding-right: 2px;"));
    footerLayout->addWidget(cxGrid1Footer);
    footerLayout->addStretch(1);
    gridLayout->addWidget(footer);

    clientLayout()->addWidget(gridPanel, 1);

    buildReport();

    // Active in the stored definition: opens while the window is being made.
    Q_Inconsistencia.sql() = inconsistencyStatement();
    Q_Inconsistencia.open();
    refreshGrid();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The view is a child widget, destroyed by the base class after the members are gone.
    // Detaching it here keeps it from referring to the model member once that has been destroyed.
    cxGrid1->setModel(nullptr);
}

// Runs once, from the constructor, and only defines the layout; the data is bound by field name
// through the pipeline. Positions and sizes are in millimetres, as the A4 page size shows.
void TF_ProcessarContabilizacaoInconsistencia::buildReport()
{
    using valto::report::SystemVar;
    Relatorio.setName(QStringLiteral("Relatorio"));
    auto& page = Relatorio.page();
    page.paperName = QStringLiteral("A4");
    page.paperSize = QSizeF(210, 297);
    page.orientation = valto::report::Orientation::Portrait;
    page.margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    page.printerName.clear(); // the default printer
    auto& output = Relatorio.output();
    output.allowPrintToFile = true;
    output.allowPrintToArchive = true;
    output.defaultFileFormat = QStringLiteral("PDF");
    Relatorio.setPipeline(&Q_Relatorio);
    Relatorio.onBeforePrint([this](valto::report::Report&) { RelatorioBeforePrint(nullptr); });

    const double fullWidth = 202.142;
    const FontSpec italic9 = FontSpec::arial(9).withItalic();
    const FontSpec plain8 = FontSpec::arial(8);
    const FontSpec plain9 = FontSpec::arial(9);

    valto::report::Band& header = Relatorio.pageHeader();
    header.setHeight(38.1);
    // The width is written as right edge minus left edge: 196.85 - 99.748 = 97.102, so the
    // right-aligned title ends at 196.85. The page number in the footer uses the same right edge.
    header.label(QStringLiteral("Relação Inconsistências Contabilização"), Box{99.748, 11.377, 196.85 - 99.748, 0},
                 FontSpec::arial(14).withBold(), Align::Right);
    header.line(Box{0, 18.256, fullWidth, 0});
    header.label(QStringLiteral("Empresa:"), Box{0.794, 20.638, 14.2, 0}, italic9);
    // The caption stays empty here; the address is kept so that RelatorioBeforePrint can fill it
    // in when a print starts. The period label works the same way.
    pplbEmpresa = &header.label(QString(), Box{15.61, 20.638, 113.242, 0}, italic9);
    pplbEmpresa->setName(QStringLiteral("pplbEmpresa"));
    header.label(QStringLiteral("Período:"), Box{2.117, 25.4, 13.0, 0}, italic9);
    pplbPeriodo = &header.label(QString(), Box{15.61, 25.4, 67.733, 0}, italic9);
    pplbPeriodo->setName(QStringLiteral("pplbPeriodo"));
    header.line(Box{0, 32.808, fullWidth, 0});
    // Left-aligned columns share their left edge with the detail fields below, such as Data at
    // 13.229 and Documento at 86.519. Chave starts further right, at 40.217, because its values
    // are right-aligned and end at 30.956 + 17.463 = 48.419. Move a heading and its field
    // together.
    const struct {
        const char16_t* caption;
        double left;
        double width;
    } headings[] = {{u"Empresa", 0.794, 12.0}, {u"Data", 13.229, 16.933}, {u"Chave", 40.217, 9.0},
                    {u"Espécie", 49.477, 35.7}, {u"Documento", 86.519, 20.638}, {u"Descrição", 107.95, 85.461}};
    for (const auto& h : headings)
        header.label(QString::fromUtf16(h.caption), Box{h.left, 33.338, h.width, 0}, plain8);
    header.line(Box{0, 37.306, fullWidth, 0});

    valto::report::Band& detail = Relatorio.detail();
    // Growth of the band and stretch of the description memo belong together: a description that
    // wraps over several lines makes its row taller than 3.704.
    detail.setHeight(3.704).setCanGrow(true);
    detail.data(QStringLiteral("CODIGO_EMPRESA"), Box{0.529, 0, 11.113, 0}, plain8, Align::Right);
    detail.data(QStringLiteral("DATA"), Box{13.229, 0, 16.933, 0}, plain8);
    detail.data(QStringLiteral("CHAVE"), Box{30.956, 0, 17.463, 0}, plain8, Align::Right);
    detail.data(QStringLiteral("ESPECIE"), Box{49.213, 0, 35.983, 0}, plain8);
    detail.data(QStringLiteral("DOCUMENTO"), Box{86.519, 0, 20.638, 0}, plain8);
    detail.memo(Box{107.95, 0, 85.461, 3.704}, plain8)
        .setField(QStringLiteral("DESCRICAO_ERRO"))
        .setStretch(true)
        .setName(QStringLiteral("DESCRICAO_ERRO"));

    valto::report::Band& footer = Relatorio.pageFooter();
    footer.setHeight(5.027);
    footer.line(Box{0, 0, fullWidth, 0});
    footer.label(QStringLiteral("Valto - Sistemas Corporativos - RB"), Box{0, 0.794, 80, 0}, plain9);
    footer.label(QStringLiteral("Emissão:"), Box{138.377, 0.794, 15, 0}, plain9);
    footer.systemVariable(SystemVar::PrintDate, Box{153.723, 0.794, 22, 0}, plain9);
    footer.label(QStringLiteral("Pag.:"), Box{178.859, 0.794, 9, 0}, plain9);
    footer.systemVariable(SystemVar::PageNumber, Box{185.0, 0.794, 196.85 - 185.0, 0}, plain9, Align::Right);
}

// Fills the two texts that the report header prints. They are kept in members, so a later print
// uses the values of this moment and does not ask the server again.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject* Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = valto::session::NomeEmpresa(valto::session::EmpresaAtual());
    // Both ends of the period are the server's current date, read once for each.
    const QString from = valto::formats().formatDate(valto::session::DataHoraServidor());
    const QString to = valto::formats().formatDate(valto::session::DataHoraServidor());
    sPeriodoContabil = from + QStringLiteral(" a ") + to;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject* Sender)
{
    TF_Single_Form5::FormShow(Sender);
}

// Printing works on the same open query as the grid. When showPrintDialog is off, ask stays an
// empty function and is passed on as such.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject*)
{
    Relatorio.output().deviceType = valto::report::DeviceType::Printer;
    // The engine's printer path: its print dialog first, as the report asks by default.
    valto::report::PrinterDevice::AskPrinter ask;
    if (Relatorio.output().showPrintDialog)
        ask = [this](QPrinter& printer) {
            // The file options are read when the dialog is requested, not when the button handler
            // builds the function.
            return valto::ui::seams().askPrinter(
                printer, this, {Relatorio.output().allowPrintToFile, Relatorio.output().fileTarget()});
        };
    valto::report::PrinterDevice::print(Relatorio, ask);
}

// Called through the report's onBeforePrint callback. FormCreate must have run before, otherwise
// both captions are set to empty strings.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject*)
{
    pplbEmpresa->setCaption(sEmpresaContabil);
    pplbPeriodo->setCaption(sPeriodoContabil);
}

void TF_ProcessarContabilizacaoInconsistencia::reopen()
{
    // Closing and refreshing before the open empties the grid first. If the open then throws, the
    // user sees no rows and a zero total instead of the previous data.
    Q_Inconsistencia.close();
    refreshGrid();
    Q_Inconsistencia.open();
    refreshGrid();
}

void TF_ProcessarContabilizacaoInconsistencia::refreshGrid()
{
    cxGrid1DBTableView1.reload();
    // A closed query counts as 0 rows and is not asked for its record count, which lets reopen
    // call this between close and open.
    const int rows = Q_Inconsistencia.active() ? Q_Inconsistencia.recordCount() : 0;
    cxGrid1Footer->setText(QStringLiteral("Total:") + valto::formats().formatFloat(rows, 0, true));
}

} // namespace valto::errors
