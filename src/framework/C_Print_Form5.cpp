/*
 * Runs the report windows' toolbar and the exports of a query or report to a file. A click is
 * looked up in m_onClick; FormCreate sets the preview and print handlers bound so far aside and
 * puts wrappers in their place, so a derived window binds its own handlers before that step. Both
 * wrappers go through runGuarded(), whose BotaoClicado flag lets one run at a time. Captions and
 * hints come from one language table, applied at construction and again when the dispatcher
 * announces a change. The file exports take their path from the caller and tell the user the
 * outcome in a message box.
 */
#include "framework/C_Print_Form5.h"

#include "framework/QueryWorkbook.h"
#include "framework/U_Preview.h"
#include "framework/U_RelatorioExportar.h"
#include "platform/core/DisplayFormat.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/report/Report.h"
#include "platform/report/widgets/PrinterDevice.h"
#include "platform/sheet/Opener.h"
#include "platform/ui/Application.h"
#include "platform/core/DisplayFormat.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace valto::framework {

namespace {

// Pixel heights used by layoutToolbar(). The button bar ends at 5 + 30 = 35 while the line starts
// at 37 - 3 = 34, so they share one pixel row; the line is created later and is drawn on top
// there.
constexpr int kToolbarHeight = 37;
constexpr int kTopSpacerHeight = 5;
constexpr int kButtonBarHeight = 30;
constexpr int kBevelHeight = 3;
constexpr QSize kButtonSize{65, 26};

// Captions and hints are set in the active language afterwards.
QToolButton* speedButton(QWidget* bar, const char* name, const char* caption, valto::ui::Glyph glyph)
{
    return valto::ui::createSpeedButton(bar, QString::fromLatin1(name), QString::fromUtf8(caption), QString(),
                                        glyph, kButtonSize);
}

QWidget* whitePanel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    valto::ui::paintWhite(*w);
    return w;
}

} // namespace

// Texts stand in the order Portuguese, Spanish, English. A button's keys are its object name plus
// ".Caption" or ".Hint", and applyLanguage() composes them the same way, so renaming a button's
// object cuts it off from its texts. The table is built on the first call and shared by all
// windows after that.
const valto::ui::LanguageTable& printFormTexts()
{
    static const valto::ui::LanguageTable table = [] {
        valto::ui::LanguageTable t{
            {QStringLiteral("Caption"), {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")}},
            {QStringLiteral("B_Visualiza.Caption"), {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")}},
            {QStringLiteral("B_Imprime.Caption"), {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")}},
            {QStringLiteral("B_Envia.Caption"), {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")}},
            {QStringLiteral("B_Sair.Caption"), {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}},
            {QStringLiteral("B_Visualiza.Hint"),
             {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
              QStringLiteral("View the report on video")}},
            {QStringLiteral("B_Imprime.Hint"),
             {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"), QStringLiteral("Print the report")}},
            {QStringLiteral("B_Envia.Hint"),
             {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")}},
            {QStringLiteral("B_Sair.Hint"),
             {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"), QStringLiteral("Close the window")}},
        };
        // The standard message boxes' titles and buttons, as this window's language component
        // carries them.
        const char* const keys[] = {"Warning", "Error", "Information", "Confirm", "&Yes", "&No", "OK", "Cancel",
                                    "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};
        const auto& dialogs = valto::ui::standardDialogTexts();
        for (const char* k : keys) {
            const QString key = QString::fromLatin1(k);
            t.add(key, dialogs.text(key, valto::ui::Portuguese), dialogs.text(key, valto::ui::Spanish),
                  dialogs.text(key, valto::ui::English));
        }
        return t;
    }();
    return table;
}

TF_Print_Form5::TF_Print_Form5(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setFont(valto::ui::windowFont());
    valto::ui::followSessionLocale(*this);
    setFixedSize(481, 199);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    valto::ui::paintWhite(*Panel_ToolBar);

    Panel_TopToolBar = whitePanel(Panel_ToolBar, "Panel_TopToolBar");
    ToolBar1 = whitePanel(Panel_ToolBar, "ToolBar1");
    auto* row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    using valto::ui::Glyph;
    B_Visualiza = speedButton(ToolBar1, "B_Visualiza", "&Visualiza", Glyph::Preview);
    B_Imprime = speedButton(ToolBar1, "B_Imprime", "&Imprime", Glyph::Print);
    B_Exportar = speedButton(ToolBar1, "B_Exportar", "E&xportar", Glyph::Export);
    B_Envia = speedButton(ToolBar1, "B_Envia", "&Envia", Glyph::Send);
    B_Sair = speedButton(ToolBar1, "B_Sair", "&Sair", Glyph::Exit);
    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedWidth(8);
    B_Exportar->setToolTip(QStringLiteral("Exportar"));
    // Both buttons start hidden and have no handler bound here. A window that shows one also has
    // to call setOnClick() for it, or the click finds an empty function and does nothing.
    B_Exportar->setVisible(false);
    B_Envia->setVisible(false);
    // A hidden widget takes no room in the layout, so while the export and send buttons are hidden
    // the exit button stands right after the print button.
    for (QWidget* w : {static_cast<QWidget*>(B_Visualiza), static_cast<QWidget*>(B_Imprime),
                       static_cast<QWidget*>(B_Exportar), static_cast<QWidget*>(B_Envia),
                       static_cast<QWidget*>(B_Sair), ToolButton1})
        row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);

    // Every click goes through the window definition's binding, whatever it is at click time.
    for (QToolButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair}) {
        valto::ui::guardedConnect(b, &QToolButton::clicked, this, [this, b] {
            // The handler is copied out of the map before it is called, so one that rebinds its
            // own button does not destroy the function it is running in.
            if (const ClickEvent handler = m_onClick.value(b))
                handler(b);
        });
    }
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    setOnClick(B_Sair, [this](QObject* s) { B_SairClick(s); });

    // Qt holds back the resize event of a window that has not been shown, so the first placing is
    // done by hand, once all four panels exist.
    layoutToolbar();

    // Key preview: the window sees the keys of whichever of its controls has the focus.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { watchFocus(now); });

    applyLanguage(valto::ui::LanguageDispatcher::currentLanguage());
    // Without a dispatcher no change is announced, and the window stays in the language just
    // applied.
    if (auto* dispatcher = valto::ui::LanguageDispatcher::current())
        connect(dispatcher, &valto::ui::LanguageDispatcher::activeLanguageChanged, this,
                [this](int language) { applyLanguage(language); });
}

TF_Print_Form5::~TF_Print_Form5()
{
    // Deleting the child widgets moves the focus; the window is half gone by then.
    disconnect(m_focusWatch);
}

void TF_Print_Form5::applyLanguage(int language)
{
    const auto& t = printFormTexts();
    // A derived window's own caption stands in every language.
    const QString caption = windowTitle();
    // The title is compared with the standard caption in each language. A window titled "Reporte"
    // is recognised as the Spanish one and becomes "Report" on a change to English; a title that
    // matches none of them is left as it is.
    for (int l = valto::ui::Portuguese; l <= valto::ui::English; ++l) {
        if (caption == t.text(QStringLiteral("Caption"), l)) {
            setWindowTitle(t.text(QStringLiteral("Caption"), language));
            break;
        }
    }
    // B_Exportar is left out because the table has no texts for it.
    for (QToolButton* b : {B_Visualiza, B_Imprime, B_Envia, B_Sair}) {
        b->setText(t.text(b->objectName() + QStringLiteral(".Caption"), language));
        b->setToolTip(t.text(b->objectName() + QStringLiteral(".Hint"), language));
    }
}

void TF_Print_Form5::setOnClick(QAbstractButton* button, ClickEvent handler)
{
    // An earlier binding of the same button is replaced, not chained; a caller that still needs it
    // has to read it out first, as FormCreate does.
    m_onClick.insert(button, std::move(handler));
}

void TF_Print_Form5::FormCreate(QObject* /*Sender*/)
{
    // A second pass would save the wrappers as if they were the derived window's handlers. A click
    // would then enter runGuarded() twice, the inner call would raise EAbort, and the real handler
    // would not run.
    if (m_created)
        return;
    // Set before the queued events run, so a call to FormCreate made from one of them returns at
    // once.
    m_created = true;
    QCoreApplication::processEvents();
    // The bindings are read before setOnClick() overwrites them, as the map keeps no earlier
    // handler.
    EventoVisualizaFilho = m_onClick.value(B_Visualiza);
    EventoImprimeFilho = m_onClick.value(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject* s) { executa_visualiza(s); });
    setOnClick(B_Imprime, [this](QObject* s) { executa_imprime(s); });
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject* /*Sender*/) {}

void TF_Print_Form5::B_VisualizaClick(QObject* /*Sender*/) {}

void TF_Print_Form5::B_ImprimeClick(QObject* /*Sender*/) {}

void TF_Print_Form5::B_SairClick(QObject* /*Sender*/)
{
    close();
}

void TF_Print_Form5::ToolButton6Click(QObject* /*Sender*/)
{
    close();
}

QPrinter& TF_Print_Form5::printerSettings()
{
    // The printer is created on first use and kept for the life of the window, so settings chosen
    // in the print dialog are still there the next time it opens.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TF_Print_Form5::B_ConfiguraClick(QObject* /*Sender*/)
{
    // The choice stays in the printer settings; nothing else is done with the answer.
    (void)valto::ui::seams().askPrinter(printerSettings(), this);
}

void TF_Print_Form5::Preview(QObject* /*Sender*/, valto::report::Report& Report)
{
    // Owned here for one call: released on every path, also when the preview raised.
    std::unique_ptr<TF_Preview> preview(new TF_Preview);
    if (auto* app = valto::ui::Application::instance())
        app->adopt(preview.get());
    preview->Execute(Report);
}

void TF_Print_Form5::executa_visualiza(QObject* Sender)
{
    runGuarded(EventoVisualizaFilho, Sender);
}

void TF_Print_Form5::executa_imprime(QObject* Sender)
{
    runGuarded(EventoImprimeFilho, Sender);
}

void TF_Print_Form5::runGuarded(const ClickEvent& handler, QObject* Sender)
{
    // The field being edited lets go first: its exit handling runs before the run starts.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // A handler that lets events run, for example through a modal window, can receive a second
    // click before it has returned; EAbort ends that second click. The test stands before the
    // scope guard is made, so a refused click does not clear the flag of the run still in
    // progress.
    if (BotaoClicado)
        throw valto::EAbort();
    BotaoClicado = true;
    const valto::ScopeGuard inProgress([this] { BotaoClicado = false; });
    if (handler)
        handler(Sender);
}

void TF_Print_Form5::FormKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key != QLatin1Char('\r'))
        return;
    QWidget* focused = focusWidget();
    if (auto* grid = qobject_cast<QTableView*>(focused)) {
        // The column moves right and wraps; the key goes on to the grid.
        if (QAbstractItemModel* model = grid->model()) {
            const QModelIndex current = grid->currentIndex();
            const int columns = model->columnCount(current.parent());
            if (current.isValid() && columns > 0) {
                // With four columns, column 1 moves to 2 and column 3 goes back to 0, in the same
                // row. Without a current cell nothing moves.
                const int column = current.column() == columns - 1 ? 0 : current.column() + 1;
                grid->setCurrentIndex(model->index(current.row(), column, current.parent()));
            }
        }
        return;
    }
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused))
        return; // a new line in the box
    // The null key makes eventFilter() return true, so the control being left never receives this
    // Enter.
    Key = QChar();
    focusNextPrevChild(true);
}

void TF_Print_Form5::watchFocus(QWidget* now)
{
    // Controls are watched from the moment they first get the focus, so ones added later by a
    // derived window are covered too. Installing the filter again on the same control does not
    // make it run twice. isAncestorOf() is false for controls in another window, so a dialog
    // opened from here keeps its own keys.
    if (now && now != this && isAncestorOf(now))
        now->installEventFilter(this);
}

bool TF_Print_Form5::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The filter stays on controls that have lost the focus, so the comparison drops an Enter
        // passed up to a parent that was once focused. Enter is the one key handed to FormKeyPress
        // here; other keys go straight to the control.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == focusWidget()) {
            QChar ch(QLatin1Char('\r'));
            valto::ui::guarded([&] { FormKeyPress(this, ch); });
            return ch.isNull();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Print_Form5::keyPressEvent(QKeyEvent* event)
{
    // Not a dialog in the platform's sense: Esc does not close it and Enter presses nothing.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TF_Print_Form5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore after minimising arrives as a spontaneous show and must neither centre the window
    // nor run FormShow again.
    if (event->spontaneous())
        return;
    if (!m_centred) {
        // Once, at the size the derived window settled on.
        m_centred = true;
        valto::ui::centreOnScreen(*this);
    }
    // Unlike the centring, this runs each time the program shows the window, so an override has to
    // bear being called more than once.
    valto::ui::guarded([this] { FormShow(this); });
}

void TF_Print_Form5::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutToolbar();
}

// The strip and its three parts are placed by hand, not by a layout, so this has to run after
// every change of width. The heights are constant.
void TF_Print_Form5::layoutToolbar()
{
    const int w = width();
    Panel_ToolBar->setGeometry(0, 0, w, kToolbarHeight);
    Panel_TopToolBar->setGeometry(0, 0, w, kTopSpacerHeight);
    ToolBar1->setGeometry(0, kTopSpacerHeight, w, kButtonBarHeight);
    Bevel_Panel->setGeometry(0, kToolbarHeight - kBevelHeight, w, kBevelHeight);
}

void TF_Print_Form5::exportar_relatorio(valto::db::Query& Q_Registro, valto::report::Report& ppRelatorio,
                                        int NumeroTotalColunas)
{
    // Released when the modal run ends, on every path; its destroy step frees the auxiliary
    // print window.
    std::unique_ptr<TF_RelatorioExportar> dialog(createForm<TF_RelatorioExportar>());
    if (auto* app = valto::ui::Application::instance())
        app->adopt(dialog.get());
    // The dialog receives bare pointers, so the caller's query and report have to live until the
    // modal run ends. They are set after createForm() has already run FormCreate, so that step
    // cannot use them.
    dialog->Q_Registro = &Q_Registro;
    dialog->ppRelatorio = &ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    valto::ui::seams().runModal(*dialog);
}

void TF_Print_Form5::exportar_excel2(valto::db::Query& Q_Registro, const QString& caminho)
{
    using valto::ui::MessageButtons;
    using valto::ui::MessageKind;
    using valto::ui::MessageResult;
    // Errors derived from std::exception end in a message here and do not reach the caller, who
    // therefore cannot tell a failed export from a finished one. The handlers are tried in order,
    // so the one that shows the error's own text stands first.
    try {
        {
            // The inner block ends the hourglass before the question appears.
            valto::ui::WaitCursor busy;
            writeQueryWorkbook(Q_Registro, caminho);
        }
        const MessageResult answer = valto::ui::seams().message(
            MessageKind::Question, QStringLiteral(".:: Processo Concluído ::."),
            QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"), MessageButtons::YesNo);
        // A program that cannot be started is reported by the handler inside abrir_planilha(), not
        // by the catches below.
        if (answer == MessageResult::Yes)
            abrir_planilha(caminho);
    } catch (const ETextTooLong& e) {
        // Not a missing program: the user has to know which value is too long to do anything.
        valto::ui::seams().message(MessageKind::Information, QString(), e.message(), MessageButtons::Ok);
    } catch (const std::exception& e) {
        // The user sees the one message; the reason goes to the log for whoever supports them.
        qWarning("exportar_excel2: %s", e.what());
        valto::ui::seams().message(
            MessageKind::Information, QString(),
            QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
            MessageButtons::Ok);
    }
}

bool TF_Print_Form5::confirmOverwrite(const QString& caminho)
{
    // A path that does not exist yet needs no question. exists() is also true for a folder, so a
    // folder's path brings up the question too.
    if (!QFileInfo::exists(caminho))
        return true;
    // Any answer other than Yes counts as a refusal, and the exports then return without writing
    // or showing a message.
    return valto::ui::seams().message(
               valto::ui::MessageKind::Warning, QString(),
               QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
               valto::ui::MessageButtons::YesNo)
        == valto::ui::MessageResult::Yes;
}

void TF_Print_Form5::exportar_pdf(valto::report::Report& ppRelatorio, const QString& caminho)
{
    // The refusal is handled before the report's output settings are touched, so they stay as they
    // were.
    if (!confirmOverwrite(caminho))
        return;
    // The report keeps these settings; a report window sets its device again before a run.
    ppRelatorio.output().deviceType = valto::report::DeviceType::PdfFile;
    // printToDevice() is given nothing but the report, so the device, the path and the choice
    // about the print dialog all have to be set in output() before the run.
    ppRelatorio.output().textFileName = caminho;
    ppRelatorio.output().showPrintDialog = false;
    {
        valto::ui::WaitCursor busy;
        valto::report::PrinterDevice::printToDevice(ppRelatorio);
    }
    // An error during the run leaves the method before this point, so the success message appears
    // only after a run that raised nothing.
    valto::ui::seams().message(valto::ui::MessageKind::Information, QString(),
                               QStringLiteral("Relatório exportado com sucesso"), valto::ui::MessageButtons::Ok);
}

void TF_Print_Form5::exportar_excel(valto::db::Query& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    if (!confirmOverwrite(caminho))
        return;
    {
        // Errors of the writer are not caught here, unlike in exportar_excel2: they go to the
        // caller after the hourglass has ended, and no success message is shown.
        valto::ui::WaitCursor hourglass;
        writeQueryWorkbookByText(Q_Registro, caminho, NumeroTotalColunas, valto::formats());
    }
    valto::ui::seams().message(valto::ui::MessageKind::Information, QString(),
                               QStringLiteral("Relatório exportado com sucesso"), valto::ui::MessageButtons::Ok);
}

void TF_Print_Form5::abrir_planilha(const QString& arquivo)
{
    // Each way is watched for a while without holding the window; the warning comes once every
    // way has failed.
    auto* opener = new valto::sheet::SheetOpener(this);
    // Connected before open() is called, so a result reported at once is not missed. The window is
    // the opener's parent and the connection's context, so closing it for good frees the opener
    // and no message comes afterwards.
    valto::ui::guardedConnect(opener, &valto::sheet::SheetOpener::finished, this, [opener](bool opened) {
        // The opener is still in the middle of emitting its signal, so its deletion is left to the
        // event loop.
        opener->deleteLater();
        if (opened)
            return;
        valto::ui::seams().message(valto::ui::MessageKind::Warning, QStringLiteral(".:: Advertência ::."),
                                   QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                                  "Verifique se algum destes softwares estão instalado!"),
                                   valto::ui::MessageButtons::Ok);
    });
    opener->open(arquivo);
}

} // namespace valto::framework
