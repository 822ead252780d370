/*
 * Presents a query's rows as an eleven-column table whose first column is a check box. setPlan
 * decides which query field each slot reads, and data, headerData and rowActive reach the query
 * through fieldAt, so a slot without a field stays blank. Values are not kept here but read from
 * the query at each call, which is why reload has to follow a change of its rows. A click on a
 * check box goes through setData to the mark handler, which does the marking; the model then
 * announces the row as changed.
 */
#include "lookup/MarkGridModel.h"

#include "platform/core/Exception.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Guarded.h"

#include <QColor>

namespace valto::lookup {

MarkGridModel::MarkGridModel(valto::db::Query& query, QObject* parent)
    : QAbstractTableModel(parent), m_query(query)
{
    // Fields count from 0, so a zero-filled plan would bind each slot to the first field; -1 keeps
    // them unbound until setPlan.
    m_plan.slotField.fill(-1);
    m_plan.slotVisible.fill(false);
}

void MarkGridModel::setPlan(const SlotPlan& plan, bool situationShown)
{
    beginResetModel();
    m_plan = plan;
    m_situationShown = situationShown;
    endResetModel();
}

void MarkGridModel::reload()
{
    beginResetModel();
    endResetModel();
}

valto::db::Field* MarkGridModel::fieldAt(int slot) const
{
    const int f = slot >= 0 && slot < kSlotCount ? m_plan.slotField[size_t(slot)] : -1;
    // The plan can outlast the statement it was made for: an index past the current field count
    // reads as no field instead of reaching outside the query.
    if (f < 0 || f >= m_query.fieldCount())
        return nullptr;
    return &m_query.field(f);
}

int MarkGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_query.recordCount();
}

int MarkGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kSlotCount;
}

bool MarkGridModel::rowActive(int row) const
{
    if (!m_situationShown)
        return true;
    valto::db::Field* flag = fieldAt(kHiddenSlot);
    // With the filter on, a missing flag field counts as inactive, so the rows turn red. The
    // displayed text is compared, not the stored value.
    return flag && flag->formatValue(m_query.valueAt(row, flag->index())) == u"1";
}

QVariant MarkGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    valto::db::Field* field = fieldAt(index.column());
    if (!field)
        return {};
    const QVariant value = m_query.valueAt(index.row(), field->index());
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole) {
            bool ok = false;
            // A null or non-numeric mark reads as unchecked, and so does a number other than 1,
            // such as 2.
            return value.toDouble(&ok) == 1.0 && ok ? Qt::Checked : Qt::Unchecked;
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        // Painting runs inside Qt's event loop: a value that cannot be shown (a damaged stored
        // date) shows why in its cell.
        try {
            return field->formatValue(value);
        } catch (const valto::Exception& e) {
            return e.message();
        }
    case Qt::ForegroundRole:
        return QColor(rowActive(index.row()) ? Qt::black : Qt::red);
    case Qt::TextAlignmentRole: {
        const auto type = field->dataType();
        const bool number = type == valto::db::FieldType::Float || type == valto::db::FieldType::Integer;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

bool MarkGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || !m_mark)
        return false;
    const bool marked = value.toInt() == Qt::Checked;
    // When the guarded call reports failure, the view gets false and no change is announced.
    if (!valto::ui::guarded([&] { m_mark(index.row(), marked); }))
        return false;
    // The whole row is announced, not just the check box, so that its other cells are painted
    // again too.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kSlotCount - 1));
    return true;
}

QVariant MarkGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole || section == 0)
        return {};
    valto::db::Field* field = fieldAt(section);
    return field ? field->fieldName() : QString();
}

Qt::ItemFlags MarkGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace valto::lookup
