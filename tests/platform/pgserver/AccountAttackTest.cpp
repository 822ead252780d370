// What an account can try against a plant laid the way the README lays one: the administrator
// makes the database from template0, then installPlant does the rest. Each test is an attack
// that must fail: code run with the administrator's rights, a yes/no answer without the role,
// a lock that holds another account out, the role password in the server log.

#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "support/PgCluster.h"
#include "support/TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>

using namespace valto;
using namespace valto::pgserver;

// Readable QString values in failure messages (defined beside the server's own tests).
void PrintTo(const QString& s, std::ostream* os);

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
            exec(server.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'"
                                              " LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'").arg(quoted));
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
        for (const QString& other : others)
            dropAccount(admin.get(), other);
        dropAccount(admin.get(), account);
        admin.reset();
        dropDatabase(cluster, database);
    }

    Connection login(const QString& who = {})
    {
        Connection c = connect(cluster, database, (who.isEmpty() ? account : who).toLower(), password);
        exec(c.get(), QStringLiteral("SET search_path = public, oracle, pg_catalog"));
        return c;
    }

    // A second account of the same plant, with the same password.
    QString anotherAccount()
    {
        const QString name = QStringLiteral("B%1").arg(account.mid(1));
        setAccount(admin.get(), name, password);
        grantCompanies(admin.get(), name, {1, 2});
        others << name;
        return name;
    }

    void takeRole(PGconn* c)
    {
        execParams(c, QStringLiteral("SELECT sys.set_role('VALTO_USER', $1)"), {rolePassword});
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
    QStringList others;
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
        "SELECT p.oid::regprocedure::text || '|' || coalesce(array_to_string(p.proconfig, ','), '')"
        " FROM pg_proc p WHERE p.prosecdef AND p.proowner <> '%1'::regrole"
        " AND has_function_privilege('%1', p.oid, 'EXECUTE') ORDER BY 1").arg(account.toLower()));
    ASSERT_TRUE(definers.ok) << qPrintable(definers.error);
    QStringList names;
    for (const QString& row : definers.rows) {
        names << row.section(u'|', 0, 0);
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("search_path=[^=]*, pg_temp(,\\w+=|$)"))))
            << qPrintable(row);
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

// EXPLAIN ANALYZE of a statement as an account sees it, its constants left out: what the plan
// shows of the statement's run, row counts and loops included.
QString analyzed(PGconn* c, const QString& sql)
{
    const Answer a = ask(c, QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) ") + sql);
    if (!a.ok)
        return QStringLiteral("error: ") + a.error;
    static const QRegularExpression constants(QStringLiteral("'[^']*'(::[a-z ]+)?|\\b\\d+\\b"));
    return a.rows.join(u'\n').replace(constants, QStringLiteral("#"));
}

// What the account's reads in this transaction made the plant's tables do.
qint64 tableWork(PGconn* c)
{
    const Answer a = ask(c, QStringLiteral(
        "SELECT coalesce(sum(seq_scan + seq_tup_read + coalesce(idx_scan, 0) + coalesce(idx_tup_fetch, 0)), 0)"
        " FROM pg_stat_xact_user_tables WHERE schemaname = 'sys_data'"));
    return a.ok && a.rows.size() == 1 ? a.rows.front().toLongLong() : -1;
}

TEST_F(AccountAttack, WithoutTheRoleNoScanOfAPlantTableStarts)
{
    const Answer key = ask(admin.get(), QStringLiteral(
        "SELECT min(r.id_registro_abate)::text || ',' || min(q.id_quarteio)::text || ','"
        " || to_char(min(r.data_abate), 'YYYY-MM-DD') || ',' || min(p.sequencial_produto)::text"
        " FROM valto_pec.registro_abate r, valto_pcp.quarteio q, valto_ven.produto p"));
    ASSERT_TRUE(key.ok && key.rows.size() == 1) << qPrintable(key.error);
    const QStringList present = key.rows.front().split(u',');
    ASSERT_EQ(present.size(), 4);
    struct Probe {
        const char* sql;    // %1: a value the plant holds, or one it does not
        QString there, absent;
        // Costing a join, the planner reads the keys' index ends, whatever the values (Server.h).
        bool planReadsIndexEnds = false;
    };
    const Probe probes[] = {
        {"SELECT 1 FROM valto_pec.registro_abate WHERE id_registro_abate = %1", present[0], QStringLiteral("-70000")},
        {"SELECT count(*) FROM valto_pec.registro_abate WHERE data_abate BETWEEN DATE '%1' AND DATE '%1' + 9",
         present[2], QStringLiteral("1990-01-01")},
        {"SELECT r.sequencia_abate FROM valto_pcp.quarteio q JOIN valto_pec.registro_abate r"
         " ON r.id_registro_abate = q.id_registro_abate WHERE q.id_quarteio = %1", present[1], QStringLiteral("-1"),
         true},
        {"SELECT x.k, p.descricao FROM (SELECT %1 AS k) x LEFT JOIN valto_ven.produto p ON p.sequencial_produto = x.k",
         present[3], QStringLiteral("-1")},
        // A condition or an ordering that fails on the row it meets: it must meet none.
        {"SELECT 1 FROM valto_pec.registro_abate WHERE 1 / (id_registro_abate - %1) > 0", present[0], QStringLiteral("-1")},
        {"SELECT sequencial_produto FROM valto_ven.produto ORDER BY 1 / (sequencial_produto - %1)", present[3],
         QStringLiteral("-1")},
    };
    static const QRegularExpression scan(QStringLiteral("Scan.* on \\w+__\\w+"));

    Connection a = login();
    exec(a.get(), QStringLiteral("SET enable_seqscan = off"));
    exec(a.get(), QStringLiteral("BEGIN"));
    for (const Probe& probe : probes) {
        const QString there = QString::fromLatin1(probe.sql).arg(probe.there);
        SCOPED_TRACE(qPrintable(there));
        const qint64 before = tableWork(a.get());
        const QString plan = analyzed(a.get(), there);
        const qint64 between = tableWork(a.get());
        EXPECT_EQ(plan, analyzed(a.get(), QString::fromLatin1(probe.sql).arg(probe.absent)));
        EXPECT_EQ(between - before, tableWork(a.get()) - between);
        if (!probe.planReadsIndexEnds) {
            EXPECT_EQ(between, before);
        }
        EXPECT_FALSE(plan.startsWith(QLatin1String("error"))) << qPrintable(plan);
        EXPECT_FALSE(plan.contains(QLatin1String("Rows Removed"))) << qPrintable(plan);
        EXPECT_TRUE(plan.contains(scan)) << qPrintable(plan);
        for (const QString& line : plan.split(u'\n')) {
            if (line.contains(scan)) {
                EXPECT_TRUE(line.contains(QLatin1String("(never executed)"))) << qPrintable(plan);
            }
        }
    }
    exec(a.get(), QStringLiteral("COMMIT"));

    // The same probe reads the plant once the role is on: the checks above could fail.
    takeRole(a.get());
    const QString withRole = analyzed(a.get(), QString::fromLatin1(probes[0].sql).arg(probes[0].there));
    EXPECT_FALSE(withRole.contains(QLatin1String("never executed"))) << qPrintable(withRole);
    EXPECT_TRUE(ask(a.get(), QString::fromLatin1(probes[4].sql).arg(probes[4].there)).error.contains(
        QLatin1String("division by zero")));
}

// What Server.h says an account still learns without the role, pinned: each table's size from
// the catalogue. If this stops holding, the list there is out of date.
TEST_F(AccountAttack, WhatRemainsWithoutTheRoleIsTheDocumentedEstimate)
{
    const Answer count = ask(admin.get(), QStringLiteral("SELECT count(*) FROM valto_pec.registro_abate"));
    ASSERT_TRUE(count.ok) << qPrintable(count.error);
    Connection a = login();
    const Answer size = ask(a.get(), QStringLiteral(
        "SELECT reltuples::bigint FROM pg_class WHERE relname = 'valto_pec__registro_abate'"));
    ASSERT_TRUE(size.ok) << qPrintable(size.error);
    EXPECT_EQ(size.rows, count.rows);
    // pg_stats shows nothing of the tables, and the tables themselves stay closed.
    EXPECT_EQ(ask(a.get(), QStringLiteral("SELECT count(*) FROM pg_stats WHERE schemaname = 'sys_data'")).rows,
              QStringList{QStringLiteral("0")});
    const Answer direct = ask(a.get(), QStringLiteral("SELECT count(*) FROM sys_data.valto_pec__registro_abate"));
    EXPECT_FALSE(direct.ok);
    EXPECT_TRUE(direct.error.contains(QLatin1String("permission denied"))) << qPrintable(direct.error);
}

TEST_F(AccountAttack, RoutinesOverPlantDataNeedTheRole)
{
    stageInconsistency(admin.get(), {1, DateTime::fromDate(QDate(2024, 3, 5)), 7, QStringLiteral("NF"),
                                     QStringLiteral("123"), QStringLiteral("Conta sem contrapartida")});
    Connection a = login();
    for (const char* routine : {"valto_fis.pkg_inconsistencia_contabil__grava_inconsistencia()",
                                "valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"}) {
        SCOPED_TRACE(routine);
        const Answer refused = ask(a.get(), QStringLiteral("SELECT %1").arg(QString::fromLatin1(routine)));
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.error.contains(QLatin1String("ORA-01031"))) << qPrintable(refused.error);
    }
    EXPECT_EQ(ask(a.get(), QStringLiteral("SELECT count(*) FROM valto_fis.inconsistencia_contabilizacao")).rows,
              QStringList{QStringLiteral("0")});
    // What the handshake and the error road need before the role.
    for (const char* open : {"SELECT valto.pkg_erro__mensagem_erro('ORA-01031: x')", "SELECT sys.sysdate()",
                             "SELECT valto.set_nls_parameters()", "SELECT valto.pkg_valto__set_empresa(2)",
                             "SELECT valto.pkg_valto__get_empresa()", "SELECT sys.session_state()"}) {
        SCOPED_TRACE(open);
        const Answer answer = ask(a.get(), QString::fromLatin1(open));
        EXPECT_TRUE(answer.ok) << qPrintable(answer.error);
    }
    takeRole(a.get());
    EXPECT_TRUE(ask(a.get(), QStringLiteral("SELECT valto_fis.pkg_inconsistencia_contabil__grava_inconsistencia()")).ok);
    EXPECT_EQ(ask(a.get(), QStringLiteral("SELECT count(*) FROM valto_fis.inconsistencia_contabilizacao")).rows,
              QStringList{QStringLiteral("1")});
}

// One account takes every lock it may on every relation it can name, and clears ended
// sessions' rows in its role step, inside a transaction it leaves open. A second account's
// login, handshake and report wait on none of it.
TEST_F(AccountAttack, NoAccountCanHoldAnotherOut)
{
    const QString second = anotherAccount();
    exec(admin.get(), QStringLiteral("ALTER ROLE %1 SET lock_timeout = '3s'").arg(quoteIdentifier(admin.get(), second.toLower())));
    {
        // An ended session that leaves rows for the next role step to clear.
        Connection gone = login();
        execParams(gone.get(), QStringLiteral("SELECT valto.valto_session__insert($1, 'v', 1)"), {QStringLiteral("*BDE*X")});
        takeRole(gone.get());
        const QString pid = QString::number(PQbackendPID(gone.get()));
        gone.reset();
        for (int tries = 0; tries < 500; ++tries) {
            if (ask(admin.get(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)).rows
                == QStringList{QStringLiteral("0")})
                break;
            QThread::msleep(10);
        }
    }
    Connection attacker = login();
    exec(attacker.get(), QStringLiteral("BEGIN"));
    takeRole(attacker.get());
    const Answer relations = ask(attacker.get(), QStringLiteral(
        "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_class c"
        " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f')"
        " AND n.nspname <> 'information_schema' ORDER BY 1"));
    ASSERT_TRUE(relations.ok) << qPrintable(relations.error);
    int taken = 0;
    for (const QString& relation : relations.rows) {
        for (const char* mode : {"ACCESS EXCLUSIVE", "EXCLUSIVE", "SHARE ROW EXCLUSIVE", "SHARE",
                                 "SHARE UPDATE EXCLUSIVE", "ROW EXCLUSIVE", "ROW SHARE", "ACCESS SHARE"}) {
            exec(attacker.get(), QStringLiteral("SAVEPOINT attempt"));
            if (ask(attacker.get(), QStringLiteral("LOCK TABLE %1 IN %2 MODE NOWAIT").arg(relation, QLatin1String(mode))).ok) {
                exec(attacker.get(), QStringLiteral("RELEASE SAVEPOINT attempt"));
                ++taken;
                break;
            }
            exec(attacker.get(), QStringLiteral("ROLLBACK TO SAVEPOINT attempt"));
        }
    }
    EXPECT_GT(taken, 0);
    // Write rights on the session rows would have given it the strongest lock on them.
    EXPECT_FALSE(ask(attacker.get(), QStringLiteral("SAVEPOINT s; LOCK TABLE valto.valto_session IN ROW EXCLUSIVE MODE NOWAIT")).ok);
    exec(attacker.get(), QStringLiteral("ROLLBACK TO SAVEPOINT s"));

    // The second account, as the module's driver and handshake run it.
    auto db = std::make_unique<db::Database>();
    db->setDatabaseName(QStringLiteral("Pg_Second"));
    db->setDriverName(QStringLiteral("POSTGRESQL"));
    db->setParams(valto::testing::PgCluster::connectionParams(database, second, password));
    ASSERT_NO_THROW(db->open());
    for (const QString& sql : {QStringLiteral("insert into valto.valto_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)"),
                               QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY :p"),
                               QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"),
                               QStringLiteral("delete valto.valto_session where name like '*BDE*%'"),
                               QStringLiteral("BEGIN VALTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                              "  DELETE VALTO_FIS.INCONSISTENCIA_CONTABILIZACAO; END;")}) {
        SCOPED_TRACE(qPrintable(sql));
        db::Query q(db->databaseName());
        q.setSql(sql);
        if (sql.contains(QLatin1String(":p")))
            q.paramByName(QStringLiteral("p")).setAsString(rolePassword);
        EXPECT_NO_THROW(q.execSql());
    }
    db::Query report(db->databaseName());
    report.setSql(QStringLiteral("select count(*) from valto_pcp.quarteio q, valto_pec.registro_abate r"
                                 " where r.id_registro_abate = q.id_registro_abate"));
    EXPECT_NO_THROW(report.open());
    exec(attacker.get(), QStringLiteral("ROLLBACK"));
}

// SYSDATE is the server's clock: the clock check and the window's default dates rest on it.
TEST_F(AccountAttack, AnAccountsTimeZoneDoesNotMoveTheServersClock)
{
    const QString offset = QStringLiteral("SELECT round(extract(epoch FROM sys.sysdate() - localtimestamp) / 3600)");
    const Answer server = ask(admin.get(), offset);
    ASSERT_TRUE(server.ok) << qPrintable(server.error);
    Connection a = login();
    exec(a.get(), QStringLiteral("SET TimeZone = 'Pacific/Kiritimati'"));
    const Answer moved = ask(a.get(), QStringLiteral("SELECT round(extract(epoch FROM sys.sysdate()"
                                                     " - (now() AT TIME ZONE '%1')) / 3600)")
                                          .arg(ask(admin.get(), QStringLiteral("SHOW TimeZone")).rows.value(0)));
    ASSERT_TRUE(moved.ok) << qPrintable(moved.error);
    EXPECT_EQ(moved.rows, server.rows);
}

TEST_F(AccountAttack, AccountsStayInsideThePlantDatabase)
{
    for (const char* other : {"postgres", "template1"}) {
        SCOPED_TRACE(other);
        EXPECT_THROW(connect(cluster, QString::fromLatin1(other), account.toLower(), password), Exception);
    }
}

TEST_F(AccountAttack, NoPasswordVerifierStandsInTheServerLog)
{
    const QString logPath = qEnvironmentVariable("VALTO_PG_LOG");
    if (logPath.isEmpty())
        GTEST_SKIP() << "VALTO_PG_LOG unset: the cluster script names its server log";
    // This database logs every statement of every session; the account was made under it.
    const QByteArray marker = "verifier-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    exec(admin.get(), QStringLiteral("SELECT '%1'").arg(QString::fromLatin1(marker)));
    anotherAccount();
    setAccount(admin.get(), account, password + QStringLiteral("2"));

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << qPrintable(log.errorString());
    const QByteArray text = log.readAll();
    ASSERT_TRUE(text.contains(marker)) << "the server logged nothing of this test: the check could not fail";
    EXPECT_FALSE(text.contains("SCRAM-SHA-256$"));
}

} // namespace
