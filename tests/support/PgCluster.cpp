#include "support/PgCluster.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include <libpq-fe.h>

namespace valto::testing {

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

PGconn* connectAdmin(const QString& database)
{
    const QByteArray host = PgCluster::host().toUtf8();
    const QByteArray port = PgCluster::port().toUtf8();
    const QByteArray user = PgCluster::adminName().toUtf8();
    const QByteArray password = PgCluster::adminPassword().toUtf8();
    const QByteArray db = database.toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                            db.constData(), "10", nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw EDatabaseError(QStringLiteral("Test cluster refused the administrator: %1").arg(why));
    }
    return conn;
}

void run(PGconn* conn, const QString& sql)
{
    PGresult* res = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(res);
    const QString why = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
    PQclear(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw EDatabaseError(why);
}

} // namespace

bool PgCluster::available()
{
    return !host().isEmpty() && !adminName().isEmpty();
}

QString PgCluster::skipReason()
{
    return QStringLiteral("PostgreSQL half skipped: no test cluster (VALTO_PG_HOST unset; `make test` starts one)");
}

QString PgCluster::host() { return env("VALTO_PG_HOST"); }
QString PgCluster::port() { return env("VALTO_PG_PORT"); }
QString PgCluster::adminName() { return env("VALTO_PG_ADMIN"); }

QString PgCluster::adminPassword()
{
    const QString path = env("VALTO_PG_ADMIN_PASSFILE");
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

QStringList PgCluster::connectionParams(const QString& database, const QString& userName, const QString& password)
{
    return {QStringLiteral("SERVER NAME=") + database, QStringLiteral("HOST NAME=") + host(),
            QStringLiteral("PORT=") + port(), QStringLiteral("USER NAME=") + userName,
            QStringLiteral("PASSWORD=") + password};
}

struct PgTestDatabase::Conn {
    PGconn* conn = nullptr;
    ~Conn() { PQfinish(conn); }
};

PgTestDatabase::PgTestDatabase(const QString& prefix)
    : m_name(prefix + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(12)),
      m_admin(std::make_unique<Conn>())
{
    {
        Conn root{connectAdmin(QStringLiteral("postgres"))};
        run(root.conn, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(m_name));
    }
    m_admin->conn = connectAdmin(m_name);
}

PgTestDatabase::~PgTestDatabase()
{
    m_admin.reset();
    try {
        Conn root{connectAdmin(QStringLiteral("postgres"))};
        run(root.conn, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const Exception&) {
        // The cluster goes away with the run.
    }
}

pg_conn* PgTestDatabase::admin() const
{
    return m_admin->conn;
}

void PgTestDatabase::exec(const QString& sql) const
{
    run(m_admin->conn, sql);
}

QStringList PgTestDatabase::adminParams() const
{
    return PgCluster::connectionParams(m_name, PgCluster::adminName(), PgCluster::adminPassword());
}

} // namespace valto::testing
