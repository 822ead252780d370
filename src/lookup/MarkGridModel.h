#pragma once

#include "lookup/SearchRules.h"

#include <QAbstractTableModel>

#include <functional>

namespace valto::db {
class Field;
class Query;
} // namespace valto::db

namespace valto::lookup {

// The grid's eleven column slots over the query: slot 0 the mark check box (the only editable
// cell), 1..9 shown, 10 hidden with the active flag. Rows whose flag does not read "1" are red
// while the situation filter is on.
class MarkGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MarkGridModel(valto::db::Query& query, QObject* parent = nullptr);

    void setPlan(const SlotPlan& plan, bool situationShown);
    void setMarkHandler(std::function<void(int row, bool marked)> handler) { m_mark = std::move(handler); }
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int fieldOfSlot(int slot) const { return slot >= 0 && slot < kSlotCount ? m_plan.slotField[size_t(slot)] : -1; }
    // Whether the row's active flag displays as "1" (always, with the filter off).
    bool rowActive(int row) const;

private:
    valto::db::Field* fieldAt(int slot) const;

    valto::db::Query& m_query;
    SlotPlan m_plan{};
    bool m_situationShown = false;
    std::function<void(int, bool)> m_mark;
};

} // namespace valto::lookup
