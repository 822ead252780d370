// The link to a PostgreSQL server over the network is verified TLS: the module's and the
// administrator's sessions run on it; a certificate from another authority or for another host
// name is a clear error naming the server, raised before anything is sent; and neither libpq's
// environment nor parameter lines (which session rows become) lower the mode the settings give.
// Runs on the cluster that speaks TLS only (scripts/run-tests.sh, VALTO_PG_CLUSTER=tls).

#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Query.h"
#include "platform/pgserver/Connection.h"
#include "session/U_Datamodule_Library.h"
#include "support/PgCluster.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using valto::db::TlsSettings;
using valto::testing::PgCluster;
using valto::testing::PgTestDatabase;

namespace tls_link {

class TlsLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PgCluster::available() || qEnvironmentVariable("VALTO_PG_SSLROOTCERT").isEmpty())
            GTEST_SKIP() << "not on the TLS cluster (scripts/run-tests.sh runs these with VALTO_PG_CLUSTER=tls)";
        ASSERT_TRUE(m_dir.isValid());
    }

    static QString authority() { return PgCluster::tls().rootCert; }

    // A certificate authority that did not sign the server's certificate.
    QString otherAuthority()
    {
        const QString cert = m_dir.filePath(QStringLiteral("other-ca.crt"));
        if (QFile::exists(cert))
            return cert;
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                       QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("other-ca.key")), QStringLiteral("-out"), cert});
        EXPECT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
        return cert;
    }

    // A login no account has: the server names it in its log once it reads the startup packet.
    static QString probeUser()
    {
        return QStringLiteral("tls_probe_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    static QStringList params(const QString& host, const QString& user)
    {
        return {QStringLiteral("SERVER NAME=postgres"), QStringLiteral("HOST NAME=") + host,
                QStringLiteral("PORT=") + PgCluster::port(), QStringLiteral("USER NAME=") + user,
                QStringLiteral("PASSWORD=not-the-password")};
    }

    // The error opening a connection gives; empty when it opened.
    static QString openError(valto::db::Database& db)
    {
        try {
            db.open();
            db.close();
            return {};
        } catch (const valto::EDatabaseError& e) {
            return e.message();
        }
    }

    static QString openError(const QStringList& lines, const TlsSettings& tls)
    {
        valto::db::Database db;
        db.setDatabaseName(QStringLiteral("TLS_PROBE"));
        db.setDriverName(QStringLiteral("POSTGRESQL"));
        db.setParams(lines);
        db.setTls(tls);
        return openError(db);
    }

    // Whether the server's log names `user` within a few seconds.
    static bool logNames(const QString& user, int waitMs)
    {
        QElapsedTimer clock;
        clock.start();
        do {
            QFile log(qEnvironmentVariable("VALTO_PG_LOG"));
            if (log.open(QIODevice::ReadOnly) && log.readAll().contains(user.toUtf8()))
                return true;
            QThread::msleep(100);
        } while (clock.elapsed() < waitMs);
        return false;
    }

    QTemporaryDir m_dir;
};

TEST_F(TlsLink, TheModulesAndTheAdministratorsSessionsRunOnTls)
{
    PgTestDatabase database(QStringLiteral("valto_tls"));
    const valto::pgserver::Result admin = valto::pgserver::execParams(
        database.admin(), QStringLiteral("select ssl, version from pg_stat_ssl where pid = pg_backend_pid()"));
    ASSERT_EQ(PQntuples(admin.get()), 1);
    EXPECT_STREQ(PQgetvalue(admin.get(), 0, 0), "t");

    // The module's link as a settings file names it: a network host, no sslmode, the authority.
    valto::db::DeploymentSettings settings;
    settings.driver = QStringLiteral("POSTGRESQL");
    settings.serverName = database.name();
    settings.hostName = PgCluster::host();
    settings.port = PgCluster::port();
    settings.userName = PgCluster::adminName();
    settings.password = PgCluster::adminPassword();
    settings.tls.rootCert = authority();
    const QString path = m_dir.filePath(QStringLiteral("valto-pg.ini"));
    settings.write(path);
    const valto::db::DeploymentSettings read = valto::db::DeploymentSettings::load(path);
    ASSERT_EQ(read.tls.effectiveMode(), QStringLiteral("verify-full"));

    valto::db::Database db;
    db.setDatabaseName(QStringLiteral("TLS_MODULE"));
    db.setDriverName(read.driver);
    db.setParams(read.connectionParams());
    db.setTls(read.tls);
    db.open();
    valto::db::Query query(QStringLiteral("TLS_MODULE"));
    query.setSql(QStringLiteral("select case when ssl then 1 else 0 end on_tls from pg_stat_ssl where pid = pg_backend_pid()"));
    query.open();
    ASSERT_FALSE(query.eof());
    EXPECT_EQ(query.fieldByName(QStringLiteral("ON_TLS")).asInteger(), 1);
}

// Each refusal names the server and libpq's reason, and the server never learns who asked: the
// startup packet, which names the login, was not sent. The same login with the right authority
// shows that the server's log would name it.
TEST_F(TlsLink, AWrongAuthorityOrHostNameIsAClearErrorAndNothingIsSent)
{
    struct Case {
        const char* what;
        QString host;
        QString rootCert;
        const char* reason;
    };
    const Case cases[] = {
        {"another authority", PgCluster::host(), otherAuthority(), "certificate verify failed"},
        {"a host name the certificate does not name", QStringLiteral("127.0.0.1"), authority(),
         "does not match host name \"127.0.0.1\""},
        {"no authority file", PgCluster::host(), m_dir.filePath(QStringLiteral("missing.crt")), "missing.crt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString user = probeUser();
        const QString message = openError(params(c.host, user), TlsSettings{{}, c.rootCert, {}, {}});
        EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot connect to the PostgreSQL server %1:%2, database postgres: "
                                                      "no verified TLS link (sslmode verify-full, sslrootcert %3)")
                                           .arg(c.host, PgCluster::port(), c.rootCert)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("not-the-password")));
        EXPECT_FALSE(logNames(user, 300)) << "the server read the login of " << user.toStdString();
    }

    const QString user = probeUser();
    const QString refused = openError(params(PgCluster::host(), user), TlsSettings{{}, authority(), {}, {}});
    EXPECT_TRUE(refused.startsWith(QStringLiteral("ORA-01017"))) << refused.toStdString();
    EXPECT_TRUE(logNames(user, 10000)) << "the server's log does not name a login it refused";
}

// A settings file without sslmode and an authority that did not sign the server's
// certificate: whatever libpq's environment or the parameter lines say, the link is still
// verified (and so refused). Lowered to require or prefer it would get as far as the login.
TEST_F(TlsLink, NeitherTheEnvironmentNorSessionRowsLowerTheMode)
{
    valto::db::DeploymentSettings settings;
    settings.driver = QStringLiteral("POSTGRESQL");
    settings.serverName = QStringLiteral("postgres");
    settings.hostName = PgCluster::host();
    settings.port = PgCluster::port();
    settings.userName = probeUser();
    settings.password = QStringLiteral("not-the-password");
    settings.tls.rootCert = otherAuthority();
    const QString path = m_dir.filePath(QStringLiteral("valto.ini"));
    settings.write(path);

    const std::pair<const char*, const char*> environments[] = {
        {"PGSSLMODE", "disable"}, {"PGSSLMODE", "allow"},        {"PGSSLMODE", "prefer"},
        {"PGSSLMODE", "require"}, {"PGSSLMODE", "verify-ca"},    {"PGREQUIRESSL", "0"},
        {"PGSSLROOTCERT", ""},    {"PGSSLMINPROTOCOLVERSION", "TLSv1"}};
    for (const auto& [name, value] : environments) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        qputenv(name, value);
        const QString message = openError(settings.connectionParams(), settings.tls);
        qunsetenv(name);
        EXPECT_TRUE(message.contains(QStringLiteral("certificate verify failed"))) << message.toStdString();
    }

    // Session rows become the module's parameter lines; TLS is not theirs to say.
    const QStringList rows = settings.connectionParams()
                             << QStringLiteral("SSLMODE=disable") << QStringLiteral("SSL MODE=require")
                             << QStringLiteral("sslmode=prefer") << QStringLiteral("SSLROOTCERT=") + authority()
                             << QStringLiteral("sslrootcert=") + authority();
    qputenv("VALTO_SETTINGS", QFile::encodeName(path));
    {
        valto::session::TDataModule_Library dataModule;
        dataModule.Database1.setParamsText(rows.join(QStringLiteral("\r\n")));
        EXPECT_EQ(dataModule.Database1.tls(), valto::db::DeploymentSettings::load(path).tls);
        const QString message = openError(dataModule.Database1);
        EXPECT_TRUE(message.contains(QStringLiteral("certificate verify failed"))) << message.toStdString();
    }
    qunsetenv("VALTO_SETTINGS");
    // Not even a fallback to a link in clear (which the server refuses, after reading the login).
    EXPECT_FALSE(logNames(settings.userName, 300)) << "the server read the login";
}

} // namespace tls_link
