#pragma once

#include "platform/db/Field.h"
#include "platform/db/FieldType.h"
#include "platform/db/Param.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace valto::db {

class Database;
namespace driver { struct ResultSet; }

// An SQL query on a database found by alias. The SQL text is a list of lines in the
// server's dialect; ":name" marks a parameter. Rows are fetched into memory on open.
// Changing the SQL closes the query and re-reads the parameters, keeping the values of
// parameters that still exist.
class Query {
public:
    Query();
    explicit Query(const QString& databaseName);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setDatabaseName(const QString& alias);
    const QString& databaseName() const { return m_databaseName; }

    QStringList& sql() { return m_sql; }
    const QStringList& sql() const { return m_sql; }
    void setSql(const QString& text);        // split into lines on CR LF / LF

    int paramCount() const;
    Param& param(int i);
    Param& paramByName(const QString& name);   // case-insensitive; unknown -> EDatabaseError
    Param* findParam(const QString& name);

    void open();
    void close();                               // never throws
    void execSql();                             // statements that return no rows, or blocks
    bool active() const;

    int fieldCount() const;
    Field& field(int i);
    Field& fieldByName(const QString& name);   // case-insensitive; unknown -> EDatabaseError
    const Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name);
    const Field* findField(const QString& name) const;
    // Type of the named field on every later open, as a persistent field would fix it.
    void declareField(const QString& name, FieldType type);
    // Takes another query's text and field settings, for a second query of the same statement.
    void copyDefinition(const Query& from);

    // Navigation over the fetched rows.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const;                          // 0-based current row; -1 when empty or closed
    void setRecNo(int row);

    // Random access for grid models; the local edit cache is included.
    QVariant valueAt(int row, int column) const;

    // Opens `into` on rows [first, end) of this open query, with only `columns` (by name, in
    // that order), sending nothing: for a statement that returns two sets of rows one after the
    // other. `into` keeps its text and takes the columns' types; the texts share their storage.
    void copyRowsInto(Query& into, int first, int end, const QStringList& columns) const;

    void setAfterOpen(std::function<void(Query&)> handler) { m_afterOpen = std::move(handler); }

    // Cached updates: edits stay in this query's rows and are never written to the database;
    // they are lost on close. Editing needs cached updates on.
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return m_cachedUpdates; }
    void edit();
    void post();
    void cancel();
    bool editing() const { return m_editing; }

    // Internal to the engine (Field, Database).
    QVariant currentValue(int column) const;
    void setEditValue(int column, const QVariant& v);
    struct FieldSettings { QString label; QString format; FieldType type = FieldType::Unknown; };
    FieldSettings& settingsFor(const QString& name);
    const FieldSettings* findSettings(const QString& name) const;
    void databaseClosing();                     // the database drops its datasets

    // Expires when the query is destroyed, for non-owning observers (grid models) that a
    // window may destroy after the query it shows.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    void syncSql() const;
    void checkActive() const;
    Database& resolveDatabase();
    std::vector<QVariant> paramValues() const;
    void buildFields(const driver::ResultSet& rs);
    // Takes rows read or copied as this open query's.
    void adopt(driver::ResultSet&& rs);
    QString typedText() const;
    void postIfEditing();

    QString m_databaseName;
    QStringList m_sql;
    // Parameter list and open state follow the SQL lazily: m_parsedSql is the text they belong to.
    mutable QStringList m_parsedSql;
    mutable std::vector<std::unique_ptr<Param>> m_params;
    mutable bool m_active = false;
    mutable Database* m_database = nullptr;   // non-owning; set while active

    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, FieldSettings> m_settings;  // by upper-cased field name
    std::deque<QVariant> m_cells;              // row-major, m_fields.size() per row
    int m_rowCount = 0;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;

    bool m_cachedUpdates = false;
    bool m_editing = false;
    std::vector<QVariant> m_editBuffer;
    std::function<void(Query&)> m_afterOpen;
    std::shared_ptr<const void> m_lifetime = std::make_shared<char>(0);
};

} // namespace valto::db
