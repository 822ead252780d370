/*
 * Builds a word-search window around controls whose searching is done by the base class. The
 * constructor creates the lists, the search box, the case radios and the grid, attaches the two
 * popup menus, and calls bindCommon() once all of them exist. Open passes the request on to
 * openWith with an empty order field, and FormShow gives the keyboard to the search box.
 */
#include "lookup/C_PesquisaGlobal2.h"

#include "platform/ui/Guarded.h"
#include "platform/ui/SpeedButton.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>

namespace valto::lookup {

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : WordSearchLookup(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    Localizar1 = addSearchBoxItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"));

    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(51);
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(1);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(90);
    QFont bold = ComboBox2->font();
    bold.setBold(true);
    ComboBox2->setFont(bold);
    ComboBox2->addItems(operatorsContendoFirst());
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    auto* top = new QHBoxLayout;
    top->addWidget(ComboBox1);
    top->addWidget(ComboBox2);
    // Stretch 1 hands the search box the width left over by the two lists, which are fixed at 145
    // and 90 pixels.
    top->addWidget(Word_Search, 1);
    grid->addLayout(top, 0, 0);

    radios.create(Panel1);
    B_Pesquisa = valto::ui::createSpeedButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"),
                                              QString(), valto::ui::Glyph::Search, QSize(80, 26));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(radios.RadioMaiuscula);
    bottom->addWidget(radios.RadioMinuscula);
    bottom->addWidget(radios.RadioIdentico);
    bottom->addStretch(1);
    bottom->addWidget(B_Pesquisa);
    grid->addLayout(bottom, 1, 0);
    clientLayout()->addWidget(Panel1);

    DBGrid1 = new valto::framework::TDBGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QFont title = DBGrid1->font();
    title.setBold(true);
    DBGrid1->horizontalHeader()->setFont(title);
    clientLayout()->addWidget(DBGrid1, 1);

    // The key filter in LookupWindow climbs from the focused widget to its parents, so Return
    // inside Panel1 meets PopupMenu2 before the window's PopupMenu1 and searches instead of
    // confirming.
    carryMenu(PopupMenu1, this);
    // On the whole panel: Enter in either list searches too.
    carryMenu(PopupMenu2, Panel1);
    bindCommon();
    valto::ui::guardedConnect(B_Pesquisa, &QToolButton::clicked, this, [this] { search(); });
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    return openWith(SQL, ResultField, DefaultField, DefaultOperator, Style, QString(), false);
}

void TF_PesquisaGlobal2::FormShow(QObject*)
{
    // With the panel hidden or the box disabled, focus stays where Qt put it.
    if (!Panel1->isHidden() && Word_Search->isEnabled())
        Word_Search->setFocus();
}

} // namespace valto::lookup
