/*
 * Adds to the shared word search an order field, a toolbar search button and the handling of a
 * single hit. Open sets the button's visibility and passes the request to openWith; FormShow then
 * chooses between search box and grid by Tag. The overridden search() lets the base class run the
 * query first, then confirms a lone row or moves to the first one. QueryAfterOpen adjusts column
 * visibility from the field names.
 */
#include "lookup/C_PesquisaGlobal5.h"

#include "platform/ui/Guarded.h"
#include "platform/ui/SpeedButton.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace valto::lookup {

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : WordSearchLookup(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
    Pesquisar1->setText(QStringLiteral("&Localizar"));
    Localizar1 = addSearchBoxItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"));

    ToolButton1 = addToolDivider(QStringLiteral("ToolButton1"), 8);
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"),
                               valto::ui::standardGlyph(valto::ui::Glyph::Search));
    // The box starts empty and textChanged reports later changes only, so the matching disabled
    // state is set by hand here.
    B_Localiza->setEnabled(false);

    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(6, 4, 6, 4);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems(operatorsIniciadoFirst());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(196);
    row->addWidget(ComboBox1);
    row->addWidget(ComboBox2);
    row->addWidget(Word_Search);
    row->addStretch(1);
    radios.create(Panel1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(0);
    stack->addWidget(radios.RadioMaiuscula);
    stack->addWidget(radios.RadioMinuscula);
    stack->addWidget(radios.RadioIdentico);
    row->addLayout(stack);
    clientLayout()->addWidget(Panel1);

    DBGrid1 = new valto::framework::TDBGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QFont bold = DBGrid1->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    clientLayout()->addWidget(DBGrid1, 1);

    carryMenu(PopupMenu1, this);
    // Carried by the search box alone: Return in one of the two lists climbs to the window's
    // PopupMenu1 and confirms instead of searching.
    carryMenu(PopupMenu2, Word_Search);
    bindCommon();
    // search() is virtual, so a class derived from this one can replace what the button does.
    valto::ui::guardedConnect(B_Localiza, &QToolButton::clicked, this, [this] { search(); });
    valto::ui::guardedConnect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    Word_Search->setFocus();
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    // Done before openWith(), which returns only when the lookup is over.
    if (Style == pgStyle::pgWordSearch)
        B_Localiza->show();
    else
        B_Localiza->hide();
    return openWith(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, true);
}

void TF_PesquisaGlobal5::FormShow(QObject*)
{
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::search()
{
    // The base search must run first, since the checks below read its result.
    WordSearchLookup::search();
    if (Query.isEmpty())
        return;
    Query.first();
    if (Query.recordCount() == 1) {
        // Clicking the button takes the same path as the user's OK: B_OKClick() ends the modal run
        // as accepted.
        B_OK->click();
        return;
    }
    cursorToRow(0);
}

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    // Visibility is set for shown and hidden columns alike, so one hidden for an earlier statement
    // can come back. The upper-casing makes "RowId" match too. The field itself stays in Query,
    // and positions such as ResultField still count it.
    for (int c = 0; c < DBGrid1->fieldCount(); ++c)
        DBGrid1->setColumnHidden(c, asciiUpper(DBGrid1->columns().column(c).fieldName) == u"ROWID");
}

} // namespace valto::lookup
