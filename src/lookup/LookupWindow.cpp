/*
 * Provides the frame the lookups share: OK and cancel buttons, two popup menus, shortcut handling
 * and the modal run. A filter on the application object matches key presses against the menus
 * registered through carryMenu, from the focused widget outwards. Menu items click the buttons,
 * the buttons end the modal run, and runModal reports whether it was accepted. Two free functions
 * tie a grid to a query and rebuild its columns from the query's fields.
 */
#include "lookup/LookupWindow.h"

#include "platform/ui/Guarded.h"
#include "platform/ui/ModalSeams.h"
#include "platform/ui/SpeedButton.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QItemSelectionModel>
#include <QShowEvent>

namespace valto::lookup {

using valto::framework::TDBGrid;

LookupWindow::LookupWindow(QWidget* parent)
    : TF_Global_Form5(parent)
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Lifts any size limits left by the base form, so the resize() calls of derived windows are
    // not clamped.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                         valto::ui::standardGlyph(valto::ui::Glyph::Ok));
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                              valto::ui::standardGlyph(valto::ui::Glyph::Cancel));
    valto::ui::guardedConnect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(B_OK); });
    valto::ui::guardedConnect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(B_Cancela); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Pesquisar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Going through click() means a disabled B_OK also blocks the menu item and its Return
    // shortcut.
    valto::ui::guardedConnect(OK1, &QAction::triggered, this, [this] { B_OK->click(); });
    valto::ui::guardedConnect(Cancela1, &QAction::triggered, this, [this] { B_Cancela->click(); });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));

    qApp->installEventFilter(this);
}

LookupWindow::~LookupWindow()
{
    // Removed before m_carriers is destroyed, as the filter reads it. The test covers a window
    // that outlives the application object.
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* LookupWindow::addSearchBoxItem(const QString& objectName, const QString& caption)
{
    QAction* item = PopupMenu2->addAction(caption);
    item->setObjectName(objectName);
    // Shares Return with OK1; which one runs depends on the carrier met first on the way up from
    // the focused widget.
    item->setShortcut(QKeySequence(Qt::Key_Return));
    return item;
}

void LookupWindow::carryMenu(QMenu* menu, QWidget* carrier)
{
    // Registers the menu for the key filter as well as for the right click, so its shortcuts work
    // without the menu being open.
    m_carriers.push_back({carrier, menu});
    carrier->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(carrier, &QWidget::customContextMenuRequested, menu,
            [menu, carrier](const QPoint& at) { menu->popup(carrier->mapToGlobal(at)); });
}

void LookupWindow::B_OKClick(QObject*)
{
    valto::ui::endModal(*this, valto::ui::ModalAccepted);
}

void LookupWindow::B_CancelaClick(QObject*)
{
    valto::ui::endModal(*this, valto::ui::ModalRejected);
}

void LookupWindow::FormShow(QObject*) {}

bool LookupWindow::confirmed() const
{
    return valto::ui::modalResult(*this) == valto::ui::ModalAccepted;
}

bool LookupWindow::runModal()
{
    return valto::ui::seams().runModal(*this) == valto::ui::ModalAccepted;
}

void LookupWindow::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window. Running FormShow() then would move the focus and could repeat a search.
    if (event->spontaneous())
        return;
    // Set only around FormShow(), so a search started from there can be told from one the user
    // starts later.
    m_showing = true;
    valto::ui::guarded([this] { FormShow(this); });
    m_showing = false;
}

bool LookupWindow::eventFilter(QObject* watched, QEvent* event)
{
    QKeyEvent* key = firstKeyPress(watched, event);
    if (!key)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Keypad Enter is treated as Return and the keypad flag is dropped, so both keys match a
    // Return shortcut. Other modifiers stay: Ctrl+Return does not trigger OK1.
    const int code = key->key() == Qt::Key_Enter ? int(Qt::Key_Return) : key->key();
    const QKeySequence pressed(code | (key->modifiers().toInt() & ~int(Qt::KeypadModifier)));
    // The innermost carrier wins. Return in a search box finds its own menu first, while Return in
    // the grid climbs to the window.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        for (const Carrier& c : m_carriers) {
            if (c.widget != w)
                continue;
            for (QAction* a : c.menu->actions()) {
                // A disabled item is passed over and the climb goes on, so an outer menu with the
                // same shortcut can still answer.
                if (!a->isSeparator() && a->isEnabled() && a->shortcut() == pressed) {
                    a->trigger();
                    // Consumes the key, so the focused widget does not act on it as well.
                    return true;
                }
            }
        }
        // Menus above this window are not considered.
        if (w == this)
            break;
    }
    return false;
}

void attachGrid(TDBGrid& grid, valto::db::Query& query)
{
    grid.setDataSet(&query);
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    // The connection lives as long as the grid and holds the query by reference, so the query must
    // outlive the grid.
    QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentRowChanged, &grid,
                     [&query](const QModelIndex& current) {
                         if (current.isValid() && query.active() && current.row() < query.recordCount())
                             valto::ui::guarded([&] { query.setRecNo(current.row()); });
                     });
}

void bindAllFields(TDBGrid& grid)
{
    valto::framework::QueryTableModel& model = grid.columns();
    valto::db::Query* q = grid.dataSet();
    QStringList names;
    for (int i = 0; q && i < q->fieldCount(); ++i)
        names << q->field(i).fieldName();
    QStringList current;
    for (int i = 0; i < model.columnCount(); ++i)
        current << model.column(i).fieldName;
    // Columns are rebuilt only when the field names or their order differ, so widths set by the
    // user survive a reopening of the same statement. With no fields, as without a data set, the
    // old columns stay.
    if (names != current && !names.isEmpty()) {
        model.clearColumns();
        for (const QString& n : names)
            model.addColumn(n, n);
    }
    model.reload();
    // Runs after reload(), so the new columns are measured against the current rows.
    if (names != current && !names.isEmpty())
        grid.resizeColumnsToContents();
    // Puts the grid back on the query's current row; a negative position leaves the selection
    // alone.
    if (q && q->recNo() >= 0)
        grid.setCurrentIndex(model.index(q->recNo(), 0));
}

} // namespace valto::lookup
