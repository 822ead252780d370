#pragma once

#include "framework/C_Global_Form5.h"

#include <QAbstractTableModel>
#include <QChar>
#include <QTableView>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace valto::db {
class Field;
class Query;
}

namespace valto::framework {

// A read-only table model over an open query: one column per bound field, rows as fetched.
// The query keeps no list of observers, so whoever closes or reopens it calls reload().
class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString caption;
    };

    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    // Non-owning. A query destroyed before the model reads as none: a window's query member
    // goes before its grid, whose headers still relayout while the window closes.
    void setQuery(valto::db::Query* query);
    valto::db::Query* query() const { return m_alive.expired() ? nullptr : m_query; }
    // Column captions centred in the header.
    void setCentredHeaders(bool on) { m_centredHeaders = on; }
    int addColumn(const QString& fieldName, const QString& caption);
    void clearColumns();
    const Column& column(int index) const { return m_columns.at(static_cast<size_t>(index)); }
    // Re-reads rows and fields after the query was opened, closed or changed.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    valto::db::Field* fieldOf(int column) const;

    valto::db::Query* m_query = nullptr;
    std::weak_ptr<const void> m_alive;
    std::vector<Column> m_columns;
    bool m_centredHeaders = false;
};

// The standard data grid: a read-only table over a query, the selected column kept apart from
// the row as a data grid does, and a signal when a column title is clicked.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    QueryTableModel& columns() { return m_model; }
    // The query the grid shows (its data source's data set).
    valto::db::Query* dataSet() const { return m_model.query(); }
    void setDataSet(valto::db::Query* query) { m_model.setQuery(query); }

    int selectedIndex() const;
    void setSelectedIndex(int column);
    int fieldCount() const { return m_model.columnCount(); }

signals:
    void titleClick(int column);

private:
    QueryTableModel m_model;
};

// Base of single windows: the close button, Esc through the window's own context menu, Enter
// as Tab, and the create/show/destroy extension points.
//
// Windows are made with createForm<T>(), which runs FormCreate once the whole object exists;
// an error in it leaves createForm and the half-made window is freed. FormShow runs on every
// show. A window that overrides FormDestroy calls it from its own destructor (the base's
// destructor cannot reach a derived class).
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    TSpeedButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);
    // Key is the typed character; setting it to null consumes the key. Enter is '\r'.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    virtual void B_SairClick(QObject* Sender);
    void Sair1Click(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes a window and runs its creation step; errors leave here with nothing left behind.
template <class T, class... Args>
T* createForm(Args&&... args)
{
    std::unique_ptr<T> form = std::make_unique<T>(std::forward<Args>(args)...);
    form->FormCreate(form.get());
    return form.release();
}

} // namespace valto::framework
