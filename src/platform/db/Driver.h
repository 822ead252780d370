#pragma once

#include "platform/db/FieldType.h"
#include "platform/db/TlsSettings.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <memory>
#include <vector>

struct ConnectionHandle;

namespace valto::db::driver {

struct ColumnInfo {
    QString name;                          // as the server reports it
    FieldType type = FieldType::Unknown;   // declared type, else the values' storage class
};

struct ResultSet {
    std::vector<ColumnInfo> columns;
    // Row-major. In blocks: a long result grows without moving what it has read, so it never
    // holds two copies of itself on the way.
    std::deque<QVariant> cells;
    int rowCount = 0;
};

// One live connection of some engine driver. SQL comes in the server's (Oracle) dialect;
// parameter values come in the order of dialect::parameterNames() of the same text.
class Connection {
public:
    virtual ~Connection() = default;
    virtual QString driverName() const = 0;
    // For an own connection the handle it exports; for an attached one the foreign handle.
    virtual ConnectionHandle* handle() = 0;
    virtual ResultSet query(const QString& sql, const std::vector<QVariant>& params) = 0;
    virtual void execute(const QString& sql, const std::vector<QVariant>& params) = 0;
    // Opens a new server session in place of one the server dropped; true when it did. What the
    // old session held (role, company, session rows) is gone and must be set up again.
    virtual bool restoreLostSession() { return false; }
    // Starts a read-only transaction that sees the database as it stands now, for every
    // statement until endReadSnapshot(); false, starting nothing, when a transaction is
    // already open on the connection (the host's: it is not ours to end) or when holding one
    // would hold up the server's writers.
    virtual bool beginReadSnapshot() { return false; }
    // Ends the transaction beginReadSnapshot() started, if it is still open.
    virtual void endReadSnapshot() {}
};

// Declares schemas of the databases the drivers open, as their server names them (any case):
// schema.object then names an object of that schema (on SQLite the object schema__object).
// Connections opened or attached afterwards see the declaration.
void addSchemas(const QStringList& names);
// Upper-case names declared so far.
QSet<QString> declaredSchemas();

// "ORACLE" and "SQLITE" (any case) are served by the SQLite driver, "POSTGRESQL" by libpq.
bool isKnownDriver(const QString& driverName);
// `tls` applies to a link over the network (the SQLite driver has none).
std::unique_ptr<Connection> open(const QString& driverName, const QStringList& params, const QString& sessionName,
                                 const TlsSettings& tls = {});
// Wraps a validated foreign handle without taking ownership of its native connection.
std::unique_ptr<Connection> attach(ConnectionHandle* handle);

} // namespace valto::db::driver
