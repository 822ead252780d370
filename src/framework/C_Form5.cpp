/*
 * Shows the rows of an open query in a read-only grid and gives single windows their closing, menu
 * and key handling. The model copies no values: each cell is read from the query when the view
 * asks, so a change in the query has to be followed by reload(). A click on a header section
 * leaves the grid as its titleClick signal. In a window, key presses pass the application-wide
 * event filter first, which turns them into a character for FormKeyPress and drops the event if
 * the handler nulls that character.
 */
#include "framework/C_Form5.h"

#include "platform/core/Exception.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Style.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextEdit>

namespace valto::framework {

// ---------------------------------------------------------------------------------------------
// QueryTableModel

QueryTableModel::QueryTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QueryTableModel::~QueryTableModel() = default;

void QueryTableModel::setQuery(valto::db::Query* query)
{
    // query() gives null for a destroyed query, so a new query that happens to sit at the old
    // one's address still counts as a change and gets its lifetime handle stored.
    if (QueryTableModel::query() == query)
        return;
    beginResetModel();
    m_query = query;
    m_alive = query ? query->lifetime() : std::weak_ptr<const void>();
    endResetModel();
}

int QueryTableModel::addColumn(const QString& fieldName, const QString& caption)
{
    const int index = static_cast<int>(m_columns.size());
    beginInsertColumns({}, index, index);
    m_columns.push_back({fieldName, caption});
    endInsertColumns();
    return index;
}

void QueryTableModel::clearColumns()
{
    beginResetModel();
    m_columns.clear();
    endResetModel();
}

void QueryTableModel::reload()
{
    // The empty reset makes attached views ask for everything again. It also drops their current
    // cell, so selectedIndex() answers 0 afterwards.
    beginResetModel();
    endResetModel();
}

valto::db::Field* QueryTableModel::fieldOf(int column) const
{
    valto::db::Query* q = query();
    // The columns stay bound while the query is closed, so a closed query is an ordinary case here
    // and gives null. The field is looked up by name each time, so no pointer is kept across a
    // reopen.
    if (!q || !q->active() || column < 0 || column >= columnCount())
        return nullptr;
    return q->findField(m_columns[static_cast<size_t>(column)].fieldName);
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    valto::db::Query* q = query();
    if (parent.isValid() || !q || !q->active())
        return 0;
    return q->recordCount();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    // This also covers a closed or destroyed query: rowCount() is then 0 and every row lies beyond
    // it.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    valto::db::Field* field = fieldOf(index.column());
    if (!field)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Painting runs inside Qt's event loop: a value that cannot be shown (a damaged stored
        // date) shows why in its cell.
        try {
            // The value is fetched by the field's position in the query, which can differ from the
            // grid column when the columns show a subset or another order.
            return field->formatValue(query()->valueAt(index.row(), field->index()));
        } catch (const valto::Exception& e) {
            return e.message();
        }
    case Qt::TextAlignmentRole: {
        const auto type = field->dataType();
        const bool number = type == valto::db::FieldType::Float || type == valto::db::FieldType::Integer;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[static_cast<size_t>(section)].caption;
    if (role == Qt::TextAlignmentRole && m_centredHeaders)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------------------------------------
// TDBGrid

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent)
{
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(17);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::titleClick);
}

TDBGrid::~TDBGrid()
{
    // The model is a member and goes before the QTableView base does, so the view lets go of it
    // first.
    setModel(nullptr);
}

int TDBGrid::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TDBGrid::setSelectedIndex(int column)
{
    if (column < 0 || column >= m_model.columnCount())
        return;
    const QModelIndex current = currentIndex();
    // With no current cell the first row is used. In an empty grid row 0 already fails the next
    // test and nothing is selected.
    const int row = current.isValid() ? current.row() : 0;
    if (row >= m_model.rowCount())
        return;
    setCurrentIndex(m_model.index(row, column));
}

// ---------------------------------------------------------------------------------------------
// TF_Single_Form5

TF_Single_Form5::TF_Single_Form5(QWidget* parent)
    : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable, with the system menu (close) and minimise only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    // The base constructor fixed the size, which sets both limits; they are opened here so that
    // the window can be resized.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                           valto::ui::standardGlyph(valto::ui::Glyph::Exit));
    valto::ui::guardedConnect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });

    // The window's own context menu: its Esc shortcut works wherever the focus is inside.
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new QAction(QStringLiteral("&Sair"), this);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu3->addAction(Sair1);
    // A window shortcut is matched through the widgets its action belongs to. The popup menu is a
    // window of its own, so the action is added to this one as well.
    addAction(Sair1);
    valto::ui::guardedConnect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    // Key preview: the window sees key presses before the focused control.
    qApp->installEventFilter(this);
}

TF_Single_Form5::~TF_Single_Form5()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TF_Single_Form5::FormCreate(QObject*)
{
    QCoreApplication::processEvents();
}

void TF_Single_Form5::FormShow(QObject*) {}

void TF_Single_Form5::FormDestroy(QObject*) {}

void TF_Single_Form5::FormKeyPress(QObject*, QChar& Key)
{
    if (Key != QLatin1Char('\r'))
        return;
    QWidget* focus = focusWidget();
    if (auto* grid = qobject_cast<TDBGrid*>(focus)) {
        // The selected column moves right, wrapping to the first; the key goes on to the grid.
        const int last = grid->fieldCount() - 1;
        // With three fields last is 2: column 1 moves to 2, and 2 goes back to 0. With no fields
        // last is -1, and setSelectedIndex() refuses column 0.
        grid->setSelectedIndex(grid->selectedIndex() < last ? grid->selectedIndex() + 1 : 0);
        return;
    }
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
        return; // a new line in the text box
    // The null key makes eventFilter() swallow the event, so the control being left does not act
    // on Enter too.
    Key = QChar();
    focusNextPrevChild(true);
}

void TF_Single_Form5::B_SairClick(QObject*)
{
    close();
}

void TF_Single_Form5::Sair1Click(QObject*)
{
    // Going through the button keeps the menu and Esc in step with it: click() does nothing while
    // the button is disabled.
    B_Sair->click();
}

void TF_Single_Form5::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // does not run FormShow.
    if (!event->spontaneous())
        valto::ui::guarded([this] { FormShow(this); });
}

void TF_Single_Form5::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenu3->popup(event->globalPos());
    event->accept();
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event)
{
    QKeyEvent* keyEvent = firstKeyPress(watched, event);
    if (!keyEvent)
        return false;
    QChar key;
    // Return and the keypad's Enter become the same character. Keys that produce no text, such as
    // the arrows, go on without reaching FormKeyPress.
    if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)
        key = QLatin1Char('\r');
    else if (!keyEvent->text().isEmpty())
        key = keyEvent->text().at(0);
    else
        return false;
    valto::ui::guarded([&] { FormKeyPress(this, key); });
    return key.isNull();
}

} // namespace valto::framework
