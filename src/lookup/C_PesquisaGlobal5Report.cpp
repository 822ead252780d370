/*
 * Runs the request held in parametrosPesquisa and returns the chosen rows as texts. Open calls
 * openSteps, which opens the wrapped statement, plans the grid, shows the window modally and
 * collects values and marks; an exception on the way becomes an error dialog and a null result.
 * While the window is up, a search starts again from the base statement, and marks go into the SEL
 * field of Query. The caller must fill parametrosPesquisa before each Open, because success,
 * cancel and failure all reset it.
 */
#include "lookup/C_PesquisaGlobal5Report.h"

#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/db/Field.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/SpeedButton.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace valto::lookup {

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : LookupWindow(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);
    Pesquisar1->setText(QStringLiteral("&Localizar"));
    Localizar1 = addSearchBoxItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"));
    Query.setCachedUpdates(true);   // marks stay in the local cache, never written

    ToolButton1 = addToolDivider(QStringLiteral("ToolButton1"), 8);
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"),
                               valto::ui::standardGlyph(valto::ui::Glyph::Search));
    B_Localiza->setEnabled(false);

    buildSearchPanel();
    buildGrid();
    buildMarkStrip();
    connectEvents();
    LimpaParametros();
}

// The search line, the situation filter and the case choice above the grid.
void TF_PesquisaGlobal5Report::buildSearchPanel()
{
    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 2, 2);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* first = new QHBoxLayout;
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems(operatorsIniciadoFirst());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    first->addWidget(ComboBox1);
    first->addWidget(ComboBox2);
    first->addWidget(Word_Search, 1);
    left->addLayout(first);
    left->addWidget(buildSituationPanel(Panel1));
    left->addStretch(1);
    panel->addLayout(left, 1);
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(87);
    radios.create(Panel3);
    auto* stack = new QVBoxLayout(Panel3);
    stack->setContentsMargins(2, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(radios.RadioMaiuscula);
    stack->addWidget(radios.RadioMinuscula);
    stack->addWidget(radios.RadioIdentico);
    panel->addWidget(Panel3);
    clientLayout()->addWidget(Panel1);
}

QWidget* TF_PesquisaGlobal5Report::buildSituationPanel(QWidget* parent)
{
    pnlAtivo = new QWidget(parent);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* situation = new QHBoxLayout(pnlAtivo);
    situation->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    situation->addWidget(chkAtivos);
    situation->addWidget(chkInativos);
    situation->addStretch(1);
    return pnlAtivo;
}

void TF_PesquisaGlobal5Report::buildGrid()
{
    cxGrid1 = new QTableView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The model is given the window's own Query, so code that closes or reopens the statement has
    // to follow with refreshGrid() to bring the view into line.
    gridModel = new MarkGridModel(Query, cxGrid1);
    cxGrid1->setModel(gridModel);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(18);
    cxGrid1->horizontalHeader()->setMinimumSectionSize(20);
    QPalette pal = cxGrid1->palette();
    // The inactive group gets the same colours, so the current row looks the same when the window
    // loses activation.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Highlight, QColor(10, 36, 106));
        pal.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    cxGrid1->setPalette(pal);
    clientLayout()->addWidget(cxGrid1, 1);
    // The grid reports a tick as a bool; SEL stores it as the number 1 or 0.
    gridModel->setMarkHandler([this](int row, bool marked) { setMark(row, marked ? 1 : 0); });
    // Connected after setModel(), because that call gives the view the selection model used here.
    // From then on the query's cursor follows the current row of the grid.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A row change can arrive while the query is closed or already holds fewer rows
                // than the view, so the row is checked before the cursor moves.
                if (current.isValid() && Query.active() && current.row() < Query.recordCount())
                    valto::ui::guarded([&] { Query.setRecNo(current.row()); });
            });
}

// Mark all, clear all, invert: shown only for a multi-select request.
void TF_PesquisaGlobal5Report::buildMarkStrip()
{
    pnlMultiplasSelecao = new QWidget(clientArea());
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    auto* strip = new QHBoxLayout(pnlMultiplasSelecao);
    strip->setContentsMargins(2, 0, 2, 0);
    strip->setSpacing(1);
    auto button = [&](const char* name, const QString& hint, valto::ui::Glyph glyph) {
        QToolButton* b = valto::ui::createSpeedButton(pnlMultiplasSelecao, QString::fromLatin1(name), QString(), hint,
                                                      glyph, QSize(28, 27));
        strip->addWidget(b);
        return b;
    };
    b_SelecionarTodos = button("b_SelecionarTodos", QStringLiteral("Selecionar Todos"), valto::ui::Glyph::Ok);
    b_DesmarcarTodos = button("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"), valto::ui::Glyph::Cancel);
    b_InverterSelecao = button("b_InverterSelecao", QStringLiteral("Inverter Seleção"), valto::ui::Glyph::Setup);
    strip->addStretch(1);
    clientLayout()->addWidget(pnlMultiplasSelecao);
}

void TF_PesquisaGlobal5Report::connectEvents()
{
    carryMenu(PopupMenu1, this);
    carryMenu(PopupMenu2, Word_Search);
    using valto::ui::guardedConnect;
    guardedConnect(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    guardedConnect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(); });
    // On a single hit the search clicks B_OK and may end the dialog, so focus moves only if the
    // window is still visible. With the grid focused, the next Return reaches OK1 and confirms the
    // current row.
    guardedConnect(Localizar1, &QAction::triggered, this, [this] {
        B_LocalizaClick();
        if (isVisible())
            cxGrid1->setFocus();
    });
    guardedConnect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    // clicked, unlike toggled, is not emitted by setChecked(), so FormShow() can reset both boxes
    // without starting extra searches.
    guardedConnect(chkAtivos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    guardedConnect(chkInativos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    guardedConnect(cxGrid1, &QAbstractItemView::doubleClicked, this, [this] { cxGrid1DBTableView1DblClick(); });
    guardedConnect(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    guardedConnect(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    guardedConnect(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

BoundPredicate TF_PesquisaGlobal5Report::Predicado(const QString& operador, const QString& valor) const
{
    // The qualified name is required: a plain Predicado would find this member and call itself
    // without end.
    return valto::lookup::Predicado(operador, valor);
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    // A fresh struct brings back the defaults: result field 1, default field 2, operator 3, single
    // selection and empty texts.
    parametrosPesquisa = TParametrosPesquisa{};
}

bool TF_PesquisaGlobal5Report::situationShown() const
{
    // isHidden() reads the panel's own flag, set by openSteps(), so the answer does not depend on
    // the window being on screen.
    return !pnlAtivo->isHidden();
}

void TF_PesquisaGlobal5Report::refreshGrid()
{
    gridModel->reload();
    // A negative recNo() means there is no current row to select. Column 1 is used because column
    // 0 is the mark column, which may be hidden.
    if (Query.recNo() >= 0)
        cxGrid1->setCurrentIndex(gridModel->index(Query.recNo(), 1));
}

void TF_PesquisaGlobal5Report::MontaConsultaBase()
{
    Query.close();
    // Assigning the whole text drops what an earlier search added, so conditions do not pile up
    // from one search to the next.
    Query.sql() = wrappedStatement(parametrosPesquisa.Sql, WrapKind::Report);
    // Declared before open() so that the grid is refreshed even when open() throws; otherwise it
    // would keep showing rows of the closed statement.
    const ScopeGuard refresh([this] { refreshGrid(); });
    Query.open();
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // Cleared at the start, so a failure of an earlier call is not reported for this one.
    m_lastOpenFailed = false;
    try {
        std::unique_ptr<QStringList> list = openSteps();
        // The list already holds its own copies of the texts, so the query can be closed before it
        // is returned.
        Query.close();
        refreshGrid();
        return list;
    } catch (...) {
        m_lastOpenFailed = true;
        // Query and request are put back in order before handle() reports the error, so the next
        // Open starts from a closed query and default values.
        Query.close();
        refreshGrid();
        LimpaParametros();
        valto::ui::Application::handle(std::current_exception());
        return nullptr;
    }
}

std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::openSteps()
{
    const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->setVisible(multi);
    // An empty result means there is no active/inactive field: the situation panel is hidden, and
    // searches then run without that filter.
    m_activeField = activeFieldFor(parametrosPesquisa.Sql, parametrosPesquisa.nomeCampoAtivo);
    parametrosPesquisa.nomeCampoAtivo = m_activeField;
    pnlAtivo->setVisible(!m_activeField.isEmpty());

    // The statement must be open before the field names below can be read.
    MontaConsultaBase();
    B_Localiza->show();
    Panel1->show();
    Pesquisar1->setEnabled(true);

    QStringList names;
    for (int i = 0; i < Query.fieldCount(); ++i)
        names << Query.field(i).fieldName();
    const SlotPlan plan = planSlots(names, multi, m_activeField, parametrosPesquisa.DefaultField.toInt(),
                                    parametrosPesquisa.DefaultOperator.toInt(), ComboBox2->count());
    // The model receives the plan before columns are hidden and sized, since those steps go by its
    // slots.
    gridModel->setPlan(plan, !m_activeField.isEmpty());
    for (int slot = 0; slot < kSlotCount; ++slot)
        cxGrid1->setColumnHidden(slot, !plan.slotVisible[size_t(slot)]);
    QHeaderView* header = cxGrid1->horizontalHeader();
    if (plan.sizeToContent) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        cxGrid1->resizeColumnsToContents();
    } else {
        header->setSectionResizeMode(QHeaderView::Stretch);
    }
    // This must follow the header-wide mode set above, which applies to all sections and would
    // undo a fixed first column.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    cxGrid1->setColumnWidth(0, 41);
    // Slot 1 gets a minimum of 50 pixels: a content width of 32 is raised to 50, while 120 stays.
    if (plan.slotVisible[1] && cxGrid1->columnWidth(1) < 50)
        cxGrid1->setColumnWidth(1, 50);
    refreshGrid();

    // Both lists must be filled and positioned before runModal(), because FormShow() already
    // searches with their current texts.
    ComboBox1->clear();
    ComboBox1->addItems(plan.fieldList);
    ComboBox1->setCurrentIndex(plan.selectedField);
    ComboBox2->setCurrentIndex(plan.selectedOperator);

    // On cancel the result is null with m_lastOpenFailed still false, which is how a caller tells
    // it from an error.
    if (!runModal()) {
        LimpaParametros();
        return nullptr;
    }

    const int resultField = parametrosPesquisa.ResultField.toInt();
    // ResultField counts from 1. A multi-select request skips field 0, so ResultField 2 reads
    // field 2; otherwise it reads field 1.
    const int column = multi ? resultField : resultField - 1;
    // With four fields in single selection, ResultField 0 gives -1 and 5 gives 4, and both are
    // refused. A value that is not a number becomes 0 through toInt(). The exception ends in
    // Open's error dialog.
    if (column < 0 || column >= Query.fieldCount())
        throw EInvalidArgument(QStringLiteral("Field index out of range: %1").arg(column));
    std::vector<QVariant> values;
    std::vector<QVariant> marks;
    // With a single row, or without multiple selection, sel stays null and marks goes to
    // resultList() empty. A lone hit can be confirmed by the search itself, before the user has
    // had a chance to mark it.
    valto::db::Field* sel = multi && Query.recordCount() != 1 ? &Query.fieldByName(QStringLiteral("SEL")) : nullptr;
    // Read before the loop, which moves the cursor through all rows and would lose the user's
    // choice.
    const int current = Query.recNo();
    for (int row = 0; row < Query.recordCount(); ++row) {
        Query.setRecNo(row);
        values.emplace_back(Query.field(column).asString());
        if (sel)
            marks.push_back(sel->value());
    }
    auto list = std::make_unique<QStringList>(resultList(multi, values, marks, current));
    LimpaParametros();
    return list;
}

void TF_PesquisaGlobal5Report::FormShow(QObject*)
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    // The filter returns to active rows each time the window is shown, whatever was ticked before.
    // The search that follows reuses any text still in the box.
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::Word_SearchChange()
{
    // This governs the button alone: F3 and the situation boxes call B_LocalizaClick() directly,
    // also with an empty text.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    std::optional<QString> line;
    if (situationShown()) {
        line = situationLine(m_activeField, chkAtivos->isChecked(), chkInativos->isChecked());
        // No line means the ticked boxes give no usable filter. Returning here leaves the open
        // statement and its rows untouched.
        if (!line) {
            valto::ui::seams().message(valto::ui::MessageKind::Information, QString(),
                                       QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                                       valto::ui::MessageButtons::Ok);
            return;
        }
    }
    MontaConsultaBase();
    {
        // The inner block ends the guard's life before the cursor is moved below, so the grid
        // already shows the new rows by then. It also refreshes when the search step throws.
        const ScopeGuard refresh([this] { refreshGrid(); });
        // has_value() is passed beside the text, so a filter with an empty line can be told from
        // no filter at all.
        runSearchStep(Query, ComboBox1->currentText(), radios.mode(), ComboBox2->currentText(), Word_Search->text(),
                      line.value_or(QString()), line.has_value());
    }
    if (Query.isEmpty())
        return;
    Query.first();
    // A search while the window is being shown leaves the single row current for the user.
    if (Query.recordCount() == 1 && !showing()) {
        B_OK->click();
        return;
    }
    cxGrid1->setCurrentIndex(gridModel->index(0, 1));
}

void TF_PesquisaGlobal5Report::setMark(int row, double value)
{
    // A negative slot field means the open statement has no mark field, so there is nothing to
    // write to.
    const int field = gridModel->fieldOfSlot(0);
    if (field < 0)
        throw EDatabaseError(QStringLiteral("Field 'SEL' not found"));
    // The cursor moves first, because edit() and post() work on the current row; it stays on the
    // marked row afterwards.
    Query.setRecNo(row);
    valto::db::Field& sel = Query.field(field);
    Query.edit();
    sel.setValue(value);
    Query.post();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (Query.isEmpty())
        return;
    // The double-clicked row is marked before confirming, so it joins the rows already marked
    // instead of being left out.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        Query.edit();
        Query.fieldByName(QStringLiteral("SEL")).setValue(1);
        Query.post();
        gridModel->reload();
    }
    B_OK->click();
}

// Rewrites the mark of all rows, with next turning the old value into the new one. The loop moves
// the query's cursor, which is put back at the end if that row still exists.
void TF_PesquisaGlobal5Report::markAll(const std::function<double(double)>& next)
{
    if (Query.isEmpty())
        return;
    const int remembered = Query.recNo();
    try {
        for (int row = 0; row < Query.recordCount(); ++row) {
            if (!Query.active())
                Query.open();
            Query.setRecNo(row);
            valto::db::Field& sel = Query.fieldByName(QStringLiteral("SEL"));
            // A null mark counts as 0, so inverting turns it into 1.
            const double now = sel.isNull() ? 0 : sel.asFloat();
            Query.edit();
            sel.setValue(next(now));
            Query.post();
        }
    } catch (...) {
        // Rows handled before the failure keep their new marks, so the grid is reloaded to show
        // them before the error goes on.
        gridModel->reload();
        throw;
    }
    if (remembered >= 0 && remembered < Query.recordCount())
        Query.setRecNo(remembered);
    refreshGrid();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick()
{
    markAll([](double) { return 1.0; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick()
{
    markAll([](double) { return 0.0; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick()
{
    // Any nonzero mark becomes 0, and 0 becomes 1.
    markAll([](double now) { return now != 0 ? 0.0 : 1.0; });
}

} // namespace valto::lookup
