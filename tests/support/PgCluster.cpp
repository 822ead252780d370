/*
 * Reads the cluster's address and administrator account on first use and ties a database's life to
 * a C++ object. The connection accessors and PgTestDatabase all go through access(), which throws
 * EInvalidArgument when the environment describes no cluster, so a test asks available() first and
 * skips with skipReason().
 */
#include "support/PgCluster.h"

#include "platform/core/Exception.h"
#include "platform/pgserver/Connection.h"
#include "platform/pgserver/Server.h"

#include <QUuid>

namespace valto::testing {

namespace {

// Read once: the environment and the password file stay as the run set them.
const pgserver::ClusterAccess& access()
{
    // A throw leaves the static uninitialised, so each later call tries again and throws again
    // instead of returning a half-made value.
    static const pgserver::ClusterAccess cluster = [] {
        const std::optional<pgserver::ClusterAccess> fromEnvironment = pgserver::ClusterAccess::fromEnvironment();
        if (!fromEnvironment)
            throw EInvalidArgument(PgCluster::skipReason());
        return *fromEnvironment;
    }();
    return cluster;
}

} // namespace

bool PgCluster::available()
{
    return !qEnvironmentVariable("VALTO_PG_HOST").isEmpty();
}

QString PgCluster::skipReason()
{
    return QStringLiteral("PostgreSQL half skipped: no test cluster (VALTO_PG_HOST unset; `make test` starts one)");
}

QString PgCluster::host() { return access().host; }
QString PgCluster::port() { return access().port; }
QString PgCluster::adminName() { return access().adminUser; }
QString PgCluster::adminPassword() { return access().adminPassword; }
db::TlsSettings PgCluster::tls() { return access().tls; }

QStringList PgCluster::connectionParams(const QString& database, const QString& userName, const QString& password)
{
    return {QStringLiteral("SERVER NAME=") + database, QStringLiteral("HOST NAME=") + host(),
            QStringLiteral("PORT=") + port(), QStringLiteral("USER NAME=") + userName,
            QStringLiteral("PASSWORD=") + password};
}

struct PgTestDatabase::Conn {
    pgserver::Connection conn;
};

// The name is the prefix, an underscore and 12 hex digits of a fresh UUID, so tests running side
// by side do not collide. m_name is declared before m_admin and must stay so: createDatabase()
// reads it.
PgTestDatabase::PgTestDatabase(const QString& prefix)
    : m_name(prefix + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(12)),
      m_admin(std::make_unique<Conn>(Conn{pgserver::createDatabase(access(), m_name)}))
{
}

PgTestDatabase::~PgTestDatabase()
{
    // Our own session has to close first, as PostgreSQL refuses a plain drop of a database in use.
    m_admin.reset();
    try {
        pgserver::dropDatabase(access(), m_name);
    } catch (const Exception&) {
        // The cluster goes away with the run.
    }
}

pg_conn* PgTestDatabase::admin() const
{
    return m_admin->conn.get();
}

void PgTestDatabase::exec(const QString& sql) const
{
    pgserver::exec(admin(), sql);
}

QStringList PgTestDatabase::adminParams() const
{
    return PgCluster::connectionParams(m_name, PgCluster::adminName(), PgCluster::adminPassword());
}

} // namespace valto::testing
