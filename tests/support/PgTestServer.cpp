/*
 * Builds a PostgreSQL twin of a SQLite test server: the base class of work is done by
 * installPlant(), which gets the source's administration connection, and a settings file for the
 * main account follows. The source must hold its rows before construction.
 */
#include "support/PgTestServer.h"

#include "platform/db/DeploymentSettings.h"
#include "platform/pgserver/Server.h"
#include "support/TestServer.h"

#include <QCryptographicHash>

namespace valto::testing {

namespace {

// Hashes "<administrator password>/<account>" with SHA-256 and keeps the first 24 of the 64 hex
// digits behind a "T", 25 characters in all. The account name in the input gives VALTO and
// CONSULTA different passwords, and nothing random may enter, or parallel processes would
// overwrite each other's logins.
QString accountPassword(const QString& account)
{
    const QByteArray digest = QCryptographicHash::hash((PgCluster::adminPassword() + u'/' + account).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("T") + QString::fromLatin1(digest.toHex().left(24));
}

} // namespace

// The database member is created first, so admin() is already connected in the body. The role
// password is taken over from the source, so one SET ROLE text serves both servers.
PgTestServer::PgTestServer(refserver::TestServer& source)
    : m_database(QStringLiteral("valto_srv")), m_rolePassword(source.rolePassword())
{
    pgserver::installPlant(admin(), m_rolePassword,
                           {{QStringLiteral("VALTO"), password(), {1, 2}},
                            {QStringLiteral("CONSULTA"), restrictedPassword(), {1}}},
                           source.admin());

    db::DeploymentSettings settings;
    settings.driver = QStringLiteral("POSTGRESQL");
    settings.serverName = databaseName();
    settings.hostName = PgCluster::host();
    settings.port = PgCluster::port();
    settings.userName = QStringLiteral("VALTO");
    settings.password = password();
    settings.rolePassword = m_rolePassword;
    settings.tls = PgCluster::tls();
    // The file lies in m_dir and disappears with this object.
    settings.write(settingsPath());
}

PgTestServer::~PgTestServer() = default;

QString PgTestServer::password() const
{
    return accountPassword(QStringLiteral("VALTO"));
}

QString PgTestServer::restrictedPassword() const
{
    return accountPassword(QStringLiteral("CONSULTA"));
}

QStringList PgTestServer::connectionParams(bool restricted) const
{
    return restricted ? PgCluster::connectionParams(databaseName(), QStringLiteral("CONSULTA"), restrictedPassword())
                      : PgCluster::connectionParams(databaseName(), QStringLiteral("VALTO"), password());
}

QString PgTestServer::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("valto-pg.ini"));
}

} // namespace valto::testing
