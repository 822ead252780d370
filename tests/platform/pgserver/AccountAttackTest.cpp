// What an account can try against a plant laid the way the README lays one: the administrator
// makes the database with a plain CREATE DATABASE, then installPlant does the rest. Each test
// is an attack that must fail: code run with the administrator's rights, a yes/no answer
// without the role, the role password in the server log.

#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "support/PgCluster.h"
#include "support/TestServer.h"

#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>

using namespace valto;
using namespace valto::pgserver;

namespace {

// The first column of every row, or the error's message.
struct Answer {
    bool ok = false;
    QStringList rows;
    QString error;
};

Answer ask(PGconn* c, const QString& sql)
{
    const Result r(PQexec(c, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK)
        return {true, {}, {}};
    if (status != PGRES_TUPLES_OK)
        return {false, {}, errorMessage(c, r.get())};
    Answer a{true, {}, {}};
    for (int row = 0; row < PQntuples(r.get()); ++row)
        a.rows << QString::fromUtf8(PQgetvalue(r.get(), row, 0));
    return a;
}

class AccountAttack : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!valto::testing::PgCluster::available())
            GTEST_SKIP() << qPrintable(valto::testing::PgCluster::skipReason());
        cluster = *ClusterAccess::fromEnvironment();
        refserver::install();
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
        database = QStringLiteral("valto_atk_%1").arg(suffix);
        account = QStringLiteral("A%1_VALTO").arg(suffix).toUpper();
        {
            Connection server = connectAdmin(cluster, QStringLiteral("postgres"));
            const QString quoted = quoteIdentifier(server.get(), database);
            // The README's database, on a server that logs every statement with its values.
            exec(server.get(), QStringLiteral("CREATE DATABASE %1").arg(quoted));
            exec(server.get(), QStringLiteral("ALTER DATABASE %1 SET log_statement = 'all';"
                                              "ALTER DATABASE %1 SET log_min_duration_statement = 0")
                                   .arg(quoted));
        }
        admin = connectAdmin(cluster, database);
        refserver::TestServer source;
        installPlant(admin.get(), rolePassword, {{account, password, {1, 2}}}, source.admin());
    }
    void TearDown() override
    {
        if (!admin)
            return;
        dropAccount(admin.get(), account);
        admin.reset();
        dropDatabase(cluster, database);
    }

    Connection login()
    {
        Connection c = connect(cluster, database, account.toLower(), password);
        exec(c.get(), QStringLiteral("SET search_path = public, oracle, pg_catalog"));
        return c;
    }

    // A module session: the driver and dialect the module uses.
    std::unique_ptr<db::Database> openDriver(const QString& alias)
    {
        auto db = std::make_unique<db::Database>();
        db->setDatabaseName(alias);
        db->setDriverName(QStringLiteral("POSTGRESQL"));
        db->setParams(valto::testing::PgCluster::connectionParams(database, account, password));
        db->open();
        return db;
    }

    ClusterAccess cluster;
    QString database, account;
    QString password = refserver::generatePassword(16);
    QString rolePassword = refserver::generatePassword(29);
    Connection admin;
};

TEST_F(AccountAttack, NoCodeRunsWithTheAdministratorsRights)
{
    Connection a = login();
    // orafce's dbms_alert.signal runs as its owner and finds ora_alerts through the caller's
    // search path: a temporary table with a trigger of the caller's would run as the owner.
    const Answer temp = ask(a.get(), QStringLiteral("CREATE TEMPORARY TABLE ora_alerts (event text, message text)"));
    EXPECT_FALSE(temp.ok);
    EXPECT_TRUE(temp.error.contains(QLatin1String("permission denied"))) << qPrintable(temp.error);
    const Answer signal = ask(a.get(), QStringLiteral("SELECT dbms_alert.signal('x', 'y')"));
    EXPECT_FALSE(signal.ok);
    EXPECT_TRUE(signal.error.contains(QLatin1String("permission denied"))) << qPrintable(signal.error);
    EXPECT_EQ(ask(a.get(), QStringLiteral("SELECT sys.session_state()")).rows,
              QStringList{QStringLiteral("role=0;nls=0;empresa=")});

    // Every function this account may run with another role's rights is the contract's own,
    // and pins its search path with pg_temp last.
    const Answer definers = ask(admin.get(), QStringLiteral(
        "SELECT p.oid::regprocedure::text || ' ' || coalesce(array_to_string(p.proconfig, ','), '')"
        " FROM pg_proc p WHERE p.prosecdef AND p.proowner <> '%1'::regrole"
        " AND has_function_privilege('%1', p.oid, 'EXECUTE') ORDER BY 1").arg(account.toLower()));
    ASSERT_TRUE(definers.ok) << qPrintable(definers.error);
    QStringList names;
    for (const QString& row : definers.rows) {
        names << row.section(u' ', 0, 0);
        EXPECT_TRUE(row.endsWith(QLatin1String(", pg_temp"))) << qPrintable(row);
    }
    QStringList contract = definerFunctions();
    std::sort(contract.begin(), contract.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, contract);
}

TEST_F(AccountAttack, WithoutTheRoleAnIndexedKeyAnswersAsAMissingOne)
{
    const Answer keys = ask(admin.get(), QStringLiteral("SELECT min(sequencial_produto)::text FROM valto_ven.produto"));
    ASSERT_TRUE(keys.ok && !keys.rows.isEmpty()) << qPrintable(keys.error);
    const QString present = keys.rows.front();
    const QString missing = QStringLiteral("-999");
    const QString byKey = QStringLiteral("SELECT count(*) FROM valto_ven.produto WHERE sequencial_produto = %1");

    Connection a = login();
    exec(a.get(), QStringLiteral("SET enable_seqscan = off"));
    const Answer p = ask(a.get(), byKey.arg(present));
    const Answer m = ask(a.get(), byKey.arg(missing));
    EXPECT_TRUE(p.ok) << qPrintable(p.error);
    EXPECT_EQ(p.rows, m.rows);
    EXPECT_EQ(p.error, m.error);

    // The module's driver refuses both, before they run, as Oracle does; an empty table too.
    auto db = openDriver(QStringLiteral("Pg_Attack"));
    for (const QString& sql : {byKey.arg(present), byKey.arg(missing),
                               QStringLiteral("select count(*) from valto_fis.inconsistencia_pendente"),
                               QStringLiteral("select count(*) from valto.empresas_permitidas")}) {
        SCOPED_TRACE(qPrintable(sql));
        db::Query q(db->databaseName());
        q.setSql(sql);
        try {
            q.open();
            ADD_FAILURE() << "read without the role";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ORA-01031: insufficient privileges"));
        }
    }
    // Tables that need no role stay open.
    db::Query session(db->databaseName());
    session.setSql(QStringLiteral("select count(*) from valto.valto_session"));
    EXPECT_NO_THROW(session.open());
    session.close();

    db::Query role(db->databaseName());
    role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword);
    role.execSql();
    db::Query q(db->databaseName());
    q.setSql(byKey.arg(present));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("1"));
}

TEST_F(AccountAttack, TheRolePasswordStandsInNoServerLog)
{
    const QString logPath = qEnvironmentVariable("VALTO_PG_LOG");
    if (logPath.isEmpty())
        GTEST_SKIP() << "VALTO_PG_LOG unset: the cluster script names its server log";
    // The account's own settings, in its every session: errors logged with every value, and
    // a statement timeout small enough to fail the role step.
    Connection a = login();
    const QByteArray marker = "attack-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    exec(a.get(), QStringLiteral("SELECT '%1'").arg(QString::fromLatin1(marker)));
    exec(a.get(), QStringLiteral("ALTER ROLE %1 SET log_parameter_max_length_on_error = -1")
                      .arg(quoteIdentifier(a.get(), account.toLower())));
    for (const char* timeout : {"1ms", "0"}) {
        SCOPED_TRACE(timeout);
        exec(a.get(), QStringLiteral("ALTER ROLE %1 SET statement_timeout = '%2'")
                          .arg(quoteIdentifier(a.get(), account.toLower()), QString::fromLatin1(timeout)));
        try {
            auto db = openDriver(QStringLiteral("Pg_Log_%1").arg(QString::fromLatin1(timeout)));
            db::Query role(db->databaseName());
            role.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword);
            role.execSql();
        } catch (const EDatabaseError&) {
            // A timed-out role step is what the account was after: its log entry is checked.
        }
    }
    // And the role password set again by the administrator, as demo-db --postgres does.
    setRolePassword(admin.get(), QString::fromLatin1(refserver::kRoleName), rolePassword);

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << qPrintable(log.errorString());
    const QByteArray text = log.readAll();
    ASSERT_TRUE(text.contains(marker)) << "the server logged nothing of this test: the check could not fail";
    EXPECT_FALSE(text.contains(rolePassword.toUtf8()));
}

} // namespace
