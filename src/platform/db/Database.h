#pragma once

#include "platform/db/Session.h"
#include "platform/db/TlsSettings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct ConnectionHandle;

namespace valto::db {

class Query;
namespace driver { class Connection; }

// A database known by its alias. Either opens a connection of its own from its parameters
// (running the after-connect event once) or works on a foreign connection handle attached to
// it (opening nothing, running no event). Knows the datasets that are open on it.
class Database {
public:
    explicit Database(Session& session = Session::defaultSession());
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Changing the alias, the driver or the parameters of a connected database is refused
    // with "Cannot perform this operation on an open database".
    void setDatabaseName(const QString& alias);
    QString databaseName() const { return m_name; }
    // Case-insensitive; nullptr if no database of this copy of the engine has that alias.
    static Database* findByName(const QString& alias);

    void setDriverName(const QString& name);
    QString driverName() const { return m_driverName; }

    void setParams(const QStringList& lines);
    QStringList params() const { return m_params; }
    void setParamsText(const QString& text);            // lines split on CR LF / LF
    // Value of the first line whose name matches (case-insensitive); empty if none.
    QString paramValue(const QString& name) const;

    // How an own connection to a server secures its link. Apart from the parameters on
    // purpose: parameter lines may come from session rows, which must not weaken the link.
    void setTls(const TlsSettings& tls);
    const TlsSettings& tls() const { return m_tls; }

    Session& session() const { return *m_session; }

    bool connected() const;
    void open();                 // own connection from the parameters; runs after-connect once
    void close();                // closes the datasets, then the own connection or forgets the handle

    // A null handle leaves the database closed. Refused: bad magic or version, a handle of
    // another engine session, an unknown driver.
    void attachHandle(ConnectionHandle* handle);
    void detachHandle();         // same as close(): an attached handle is only forgotten
    // The attached handle, or the handle of the own connection; nullptr when closed.
    ConnectionHandle* handle() const;

    void closeDataSets();
    int dataSetCount() const { return int(m_dataSets.size()); }

    void setAfterConnect(std::function<void(Database&)> handler) { m_afterConnect = std::move(handler); }
    // Runs before an own connection is opened; an error it raises stops the opening.
    void setBeforeConnect(std::function<void(Database&)> handler) { m_beforeConnect = std::move(handler); }

    // Engine internals for Query: the live connection (opening the database if closed).
    driver::Connection& connection();
    // The live connection as it is, opening or restoring nothing; nullptr when closed.
    driver::Connection* currentConnection() const { return m_connection.get(); }
    void registerDataSet(Query* query);
    void unregisterDataSet(Query* query);

private:
    void checkInactive() const;

    Session* m_session;                 // not owned; outlives the database
    QString m_name;
    QString m_driverName = QStringLiteral("ORACLE");
    QStringList m_params;
    TlsSettings m_tls;
    std::unique_ptr<driver::Connection> m_connection;
    std::function<void(Database&)> m_afterConnect;
    std::function<void(Database&)> m_beforeConnect;
    std::vector<Query*> m_dataSets;           // non-owning; each unregisters itself on close
};

} // namespace valto::db
