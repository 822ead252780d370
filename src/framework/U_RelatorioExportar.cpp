/*
 * Builds the export form on top of the inherited consult form and sends a save request to one of
 * two writers. The caller supplies the query and report pointers, FormCreate makes the print
 * window the writers run on, and B_LocalizaClick passes it the source that fits the chosen format
 * together with the path. FormCreate has to run before a save, because the window pointer is null
 * until then and is used without a check. The destructor runs FormDestroy, which deletes that
 * window.
 */
#include "framework/U_RelatorioExportar.h"

#include "framework/C_Print_Form5.h"
#include "platform/core/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/Style.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace valto::framework {

namespace {

// A right-aligned label keeps its right edge and grows to the left when the font's text is
// wider than the box.
QLabel* rightLabel(QWidget* parent, const char* name, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The extra 2 pixels are slack around the measured text. For a box at x 24 with width 38,
    // right() + 1 is 62; a needed width of 45 moves the left edge to 17 and the right edge stays
    // put. The left edge stops at 0.
    const int needed = label->fontMetrics().horizontalAdvance(text) + 2;
    if (needed > geometry.width())
        geometry.setLeft(std::max(0, geometry.right() + 1 - needed));
    label->setGeometry(geometry);
    return label;
}

} // namespace

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent)
    : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);

    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    // Labels are drawn in black on the window, not in the toolbar's white.
    QPalette text = palette();
    text.setColor(QPalette::WindowText, Qt::black);

    Label1 = rightLabel(this, "Label1", QStringLiteral("Formato"), QRect(24, 78, 38, 13));
    Label1->setPalette(text);
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(75, 74, 219, 21);

    Label11 = rightLabel(this, "Label11", QStringLiteral("Caminho"), QRect(23, 108, 41, 13));
    Label11->setPalette(text);
    caminho = new QLineEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104, 331, 21);
    Label1->setBuddy(cxComboFormaExportar);
    Label11->setBuddy(caminho);

    b_arquivo = new TSpeedButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setIcon(valto::ui::standardGlyph(valto::ui::Glyph::Folder));
    b_arquivo->setIconSize(QSize(16, 16));
    b_arquivo->setGeometry(412, 103, 20, 22);
    b_arquivo->setFocusPolicy(Qt::NoFocus); // a speed button takes no focus

    setTabOrder(cxComboFormaExportar, caminho);
    // Raised to the top of the stacking order so that no inherited control sharing this area
    // covers them.
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(cxComboFormaExportar),
                       static_cast<QWidget*>(Label11), static_cast<QWidget*>(caminho),
                       static_cast<QWidget*>(b_arquivo)})
        w->raise();

    valto::ui::guardedConnect(b_arquivo, &QToolButton::clicked, this, [this] { b_arquivoClick(b_arquivo); });
}

TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // Inside a destructor the virtual call resolves to this class's FormDestroy, which runs the
    // base version itself; the members it uses are still alive at this point.
    valto::ui::guarded([this] { FormDestroy(this); });
}

void TF_RelatorioExportar::FormCreate(QObject* Sender)
{
    TF_Consult_Form5::FormCreate(Sender);
    F_Print_Form5 = TF_Print_Form5::create<TF_Print_Form5>();
    if (auto* app = valto::ui::Application::instance())
        app->adopt(F_Print_Form5);
}

void TF_RelatorioExportar::FormShow(QObject* Sender)
{
    TF_Consult_Form5::FormShow(Sender);
    // Each showing starts again at "Excel", the first entry; the path is not touched here.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject* Sender)
{
    TF_Consult_Form5::FormDestroy(Sender);
    // Clearing the pointer after the delete makes a repeated call harmless here, since deleting
    // null does nothing.
    delete F_Print_Form5;
    F_Print_Form5 = nullptr;
}

void TF_RelatorioExportar::b_arquivoClick(QObject* /*Sender*/)
{
    QString name = valto::ui::seams().askSaveFileName(
        this, QString(), caminho->text(),
        QStringLiteral("Pasta de trabalho do Excel (*.xlsx);;Todos os arquivos (*)"));
    // An empty name means nothing was chosen, so the path already in the field stays. Otherwise
    // "vendas" becomes "vendas.xlsx", while "vendas.csv" is kept as it is.
    if (name.isEmpty())
        return;
    // The save dialog's default extension: added when the chosen name has none.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".xlsx");
    caminho->setText(name);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject* Sender)
{
    // The inherited handler runs first, even when the path check below then stops the save.
    TF_Consult_Form5::B_LocalizaClick(Sender);
    if (caminho->text().isEmpty()) {
        valto::ui::seams().message(valto::ui::MessageKind::Information, QString(),
                                   QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                                   valto::ui::MessageButtons::Ok);
        caminho->setFocus();
        return;
    }
    // The format is recognised by the entry's text, so renaming "PDF" in the constructor's list
    // must be matched here; any other entry takes the workbook branch. Each branch checks only its
    // own source, so a PDF can be written with no query set and a workbook with no report.
    if (cxComboFormaExportar->currentText() == QLatin1String("PDF")) {
        if (!ppRelatorio)
            throw EInvalidArgument(QStringLiteral("The export dialog has no report"));
        F_Print_Form5->exportar_pdf(*ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    } else {
        if (!Q_Registro)
            throw EInvalidArgument(QStringLiteral("The export dialog has no query"));
        F_Print_Form5->exportar_excel2(*Q_Registro, caminho->text());
    }
}

} // namespace valto::framework
