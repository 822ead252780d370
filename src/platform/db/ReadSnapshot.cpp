#include "platform/db/ReadSnapshot.h"

#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"

namespace valto::db {

namespace {

Database& byAlias(const QString& alias)
{
    Database* database = Database::findByName(alias);
    if (!database)
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(alias));
    return *database;
}

} // namespace

ReadSnapshot::ReadSnapshot(Database& database) : m_database(&database)
{
    driver::Connection& connection = database.connection();
    if (connection.beginReadSnapshot())
        m_connection = &connection;
}

ReadSnapshot::ReadSnapshot(const QString& alias) : ReadSnapshot(byAlias(alias)) {}

ReadSnapshot::~ReadSnapshot()
{
    // A database closed or given another connection meanwhile took the transaction with it.
    if (!m_connection || m_database->currentConnection() != m_connection)
        return;
    try {
        m_connection->endReadSnapshot();
    } catch (...) {
        // Nothing was written under it; a lost connection has ended it already.
    }
}

} // namespace valto::db
