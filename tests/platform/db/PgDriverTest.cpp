/*
 * Exercises the PostgreSQL driver through Database and Query against a real server, and skips its
 * tests when none is available. Each test has a database of its own and two ways into it: the
 * fixture's exec and the queries run on the session of db, the driver under test, while
 * server->exec runs on a separate session that can lock tables or end the first one. The tests
 * cover bound values and field types, error texts and codes, transactions and snapshots, shared
 * handles, and lost or refused connections.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/ReadSnapshot.h"
#include "support/PgCluster.h"

#include <QDate>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <libpq-fe.h>

using namespace valto::db;
using valto::testing::PgCluster;
using valto::testing::PgTestDatabase;

namespace {

class PgDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so server stays null
        // in a skipped test.
        if (!PgCluster::available())
            GTEST_SKIP() << PgCluster::skipReason().toStdString();
        server = std::make_unique<PgTestDatabase>(QStringLiteral("valto_drv"));
        // Has to be there before the tests run, since several of them select from dual, which
        // plain PostgreSQL does not have.
        server->exec(QStringLiteral("CREATE EXTENSION orafce"));
        // Only configured here. A test that cares about the moment of connection calls db.open
        // itself; in the others the first query connects.
        db.setDatabaseName(QStringLiteral("Pg_Base"));
        db.setDriverName(QStringLiteral("POSTGRESQL"));
        db.setParams(server->adminParams());
    }

    // Runs on the session of db, unlike server->exec. Temporary tables and open transactions
    // belong to one session, so the two cannot stand in for each other.
    void exec(const QString& sql)
    {
        Query q(db.databaseName());
        q.setSql(sql);
        q.execSql();
    }

    // Members are destroyed in reverse order, so db goes before the test database it is connected
    // to.
    std::unique_ptr<PgTestDatabase> server;
    Database db;
};

TEST_F(PgDriver, ValuesTravelBoundAndComeBackInTheEnginesTypes)
{
    // The two numeric columns differ in scale: n2 has decimals and must come back as Float, n0 has
    // none and must come back as Integer.
    exec(QStringLiteral("create table t (i integer, n2 numeric(10,2), n0 numeric(12,0), f double precision, "
                        "d timestamp(0), s varchar(40), b bytea)"));
    Query ins(db.databaseName());
    ins.setSql(QStringLiteral("insert into t values (:i, :n2, :n0, :f, :d, :s, :b)"));
    const valto::DateTime when(valto::DateTime::fromDate(QDate(2024, 3, 6)).days() + 0.5);   // noon
    ins.paramByName(QStringLiteral("i")).setAsInteger(42);
    ins.paramByName(QStringLiteral("n2")).setAsFloat(12.25);
    ins.paramByName(QStringLiteral("n0")).setAsFloat(7);
    ins.paramByName(QStringLiteral("f")).setAsFloat(0.1);
    ins.paramByName(QStringLiteral("d")).setAsDateTime(when);
    // The quote and the semicolon would break the statement if the value were pasted into it;
    // bound, it comes back unchanged.
    ins.paramByName(QStringLiteral("s")).setAsString(QStringLiteral("O'Brien; drop table t"));
    // The length is given because the first byte is zero, at which a plain C string would end.
    ins.paramByName(QStringLiteral("b")).setValue(QByteArray("\x00\x01\xff", 3), FieldType::Blob);
    ins.execSql();
    // An empty text is NULL, as on the reference server; a cleared parameter keeps its type.
    ins.paramByName(QStringLiteral("s")).setAsString(QString());
    ins.paramByName(QStringLiteral("d")).clear();
    // The parameters not touched since the first run keep their values, so the second row differs
    // only in s and d.
    ins.execSql();

    Query q(db.databaseName());
    // PostgreSQL sorts NULL last in ascending order, so the filled row comes first and the one
    // with the NULLs second. The quoted alias keeps its mixed case, while the other columns are
    // looked up in capitals.
    q.setSql(QStringLiteral("select i, n2, n0, f, d, s, b, count(*) over () \"Total\", 1.5 * i half from t order by s"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("I")).dataType(), FieldType::Integer);
    EXPECT_EQ(q.fieldByName(QStringLiteral("N2")).dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName(QStringLiteral("N0")).dataType(), FieldType::Integer);
    EXPECT_EQ(q.fieldByName(QStringLiteral("D")).dataType(), FieldType::DateTime);
    EXPECT_EQ(q.fieldByName(QStringLiteral("B")).dataType(), FieldType::Blob);
    EXPECT_EQ(q.fieldByName(QStringLiteral("Total")).dataType(), FieldType::Integer);
    // The product 1.5 * i has no declared scale, unlike the columns, and counts as Float.
    EXPECT_EQ(q.fieldByName(QStringLiteral("HALF")).dataType(), FieldType::Float);
    EXPECT_EQ(q.fieldByName(QStringLiteral("I")).asInteger(), 42);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("N2")).asFloat(), 12.25);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("F")).asFloat(), 0.1);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("D")).asDateTime().days(), when.days());
    EXPECT_EQ(q.fieldByName(QStringLiteral("S")).asString(), QStringLiteral("O'Brien; drop table t"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("B")).value().toByteArray(), QByteArray("\x00\x01\xff", 3));
    q.next();
    EXPECT_TRUE(q.fieldByName(QStringLiteral("S")).isNull());
    EXPECT_TRUE(q.fieldByName(QStringLiteral("D")).isNull());
}

TEST_F(PgDriver, ServerErrorsKeepTheirWordsAndStateButNotTheStatement)
{
    Query q(db.databaseName());
    // The literal serves as a marker: if it turns up in the message, the statement text has leaked
    // into it.
    q.setSql(QStringLiteral("select 'S3CRET' from valto_nowhere"));
    try {
        q.open();
        FAIL() << "a missing table was read";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("does not exist"))) << e.what();
        // 42P01 is the SQLSTATE for an undefined table, kept beside the server's words so that the
        // kind of error can be told whatever language they are in.
        EXPECT_TRUE(e.message().contains(QStringLiteral("42P01"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("S3CRET"))) << e.what();
    }
}

// A text parameter would end at a NUL on its way to the server, which would then compare or
// store the part before it; the server's text cannot hold one, so the value is refused whole.
TEST_F(PgDriver, ATextWithANulIsRefusedRatherThanCut)
{
    Query q(db.databaseName());
    // If the text were cut at the NUL, :t would arrive as 'a', the condition would hold and the
    // count would be 1 instead of an error.
    q.setSql(QStringLiteral("select count(*) n from dual where 'a' = :t"));
    q.paramByName(QStringLiteral("t")).setAsString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    try {
        q.open();
        FAIL() << "matched " << q.field(0).asString().toStdString() << " rows on the part before the NUL";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("0x00"))) << e.what();
    }
    // The session goes on.
    q.paramByName(QStringLiteral("t")).setAsString(QStringLiteral("a"));
    // The same Query is used again, so a refused value must leave neither the query nor its
    // connection unusable.
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_F(PgDriver, BlocksAreAtomic)
{
    exec(QStringLiteral("create table t (a integer primary key)"));
    Query q(db.databaseName());
    // The second insert breaks the primary key. The first one succeeded on its own, so a count of
    // 0 afterwards shows that it was undone together with the block.
    q.setSql(QStringLiteral("BEGIN INSERT INTO t VALUES (1); INSERT INTO t VALUES (1); END;"));
    EXPECT_THROW(q.execSql(), valto::EDatabaseError);
    q.setSql(QStringLiteral("select count(*) n from t"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 0);
}

TEST_F(PgDriver, AReadSnapshotReadsTheDataAsItStoodAndLeavesAnotherTransactionAlone)
{
    db.open();
    exec(QStringLiteral("create table t (a integer)"));
    exec(QStringLiteral("insert into t values (1)"));
    // A second Database with its own connection, so that its insert comes from outside the
    // snapshot's session.
    Database writer;
    writer.setDatabaseName(QStringLiteral("Pg_Writer"));
    writer.setDriverName(QStringLiteral("POSTGRESQL"));
    writer.setParams(server->adminParams());
    writer.open();
    const auto rows = [this] {
        Query q(db.databaseName());
        q.setSql(QStringLiteral("select count(*) n from t"));
        q.open();
        return q.fieldByName(QStringLiteral("N")).asInteger();
    };
    {
        const ReadSnapshot snapshot(db);
        EXPECT_TRUE(snapshot.held());
        Query insert(writer.databaseName());
        insert.setSql(QStringLiteral("insert into t values (2)"));
        insert.execSql();
        // This is the first read under the snapshot, and it comes after the writer's insert.
        // PostgreSQL fixes a repeatable-read view at the first query and not at BEGIN, so a count
        // of 1 shows that the view was already fixed when the constructor returned. It stands
        // before the refused insert because a failed statement leaves a PostgreSQL transaction
        // unable to read until it is rolled back.
        EXPECT_EQ(rows(), 1);
        // Read only: the run writes nothing under it.
        EXPECT_THROW(exec(QStringLiteral("insert into t values (9)")), valto::EDatabaseError);
    }
    // With the snapshot gone, the writer's row shows. The count is 2 and not 3 because the insert
    // of 9 was refused.
    EXPECT_EQ(rows(), 2);

    // A transaction someone else opened on the session is neither joined nor ended.
    auto* raw = static_cast<PGconn*>(db.handle()->native);
    // Sent straight through libpq, so that the transaction is opened without the Database object
    // being asked. PQexec returns a result the caller must free, hence the PQclear around each
    // call.
    PQclear(PQexec(raw, "BEGIN"));
    PQclear(PQexec(raw, "insert into t values (3)"));
    {
        const ReadSnapshot snapshot(db);
        // A snapshot that finds a transaction open reports that it holds nothing, so callers have
        // to ask held before relying on a fixed view.
        EXPECT_FALSE(snapshot.held());
    }
    // Asked after the snapshot's destructor has run: the transaction must still be open. The
    // rollback then removes row 3, which brings the count back to 2.
    EXPECT_EQ(PQtransactionStatus(raw), PQTRANS_INTRANS);
    PQclear(PQexec(raw, "ROLLBACK"));
    EXPECT_EQ(rows(), 2);
}

TEST_F(PgDriver, AHandleCarriesTheConnectionToAnotherDatabaseObject)
{
    db.open();
    ConnectionHandle* h = db.handle();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->driver, "POSTGRESQL");
    // A temporary table is visible to its own session alone, which makes it proof of which session
    // a query runs on.
    exec(QStringLiteral("create temporary table mine (a integer)"));
    exec(QStringLiteral("insert into mine values (7)"));

    Database other;
    other.setDatabaseName(QStringLiteral("Pg_Other"));
    // No driver name or parameters are set on other; the handle brings the live session. As a
    // local, other is destroyed before db, from which the handle came.
    other.attachHandle(h);
    Query q(other.databaseName());
    q.setSql(QStringLiteral("select a from mine"));
    q.open();   // a temporary table: only the same session sees it
    EXPECT_EQ(q.fieldByName(QStringLiteral("A")).asInteger(), 7);
}

TEST_F(PgDriver, AServerThatIsNotThereIsNamedAtOnce)
{
    Database down;
    down.setDatabaseName(QStringLiteral("Pg_Down"));
    down.setDriverName(QStringLiteral("POSTGRESQL"));
    // Nothing is expected to listen on port 1, so the host itself answers but the connection is
    // refused.
    down.setParams({QStringLiteral("SERVER NAME=valto"), QStringLiteral("HOST NAME=") + PgCluster::host(),
                    QStringLiteral("PORT=1"), QStringLiteral("USER NAME=valto"), QStringLiteral("PASSWORD=x")});
    QElapsedTimer clock;
    clock.start();
    try {
        down.open();
        FAIL() << "connected to a server that is not running";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot connect to the PostgreSQL server"))) << e.what();
        EXPECT_TRUE(e.message().contains(PgCluster::host())) << e.what();
        // The message names the host for whoever has to fix the setting, but must not repeat the
        // connection parameters, where the password stands.
        EXPECT_FALSE(e.message().contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)) << e.what();
    }
}

TEST_F(PgDriver, AWrongPasswordIsOraclesLogonDenial)
{
    Database bad;
    bad.setDatabaseName(QStringLiteral("Pg_Bad"));
    bad.setDriverName(QStringLiteral("POSTGRESQL"));
    // Database and user are the right ones, so the password alone can cause the refusal.
    bad.setParams(PgCluster::connectionParams(server->name(), PgCluster::adminName(), QStringLiteral("wrong")));
    try {
        bad.open();
        FAIL() << "a wrong password was accepted";
    } catch (const valto::EDatabaseError& e) {
        // Oracle's number for a refused logon is ORA-01017, so code written for Oracle's errors
        // recognizes this one.
        EXPECT_EQ(e.code(), 1017) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("wrong"))) << e.what();
    }
}

TEST_F(PgDriver, ADroppedSessionFailsItsStatementThenComesBackSetUpAgain)
{
    int setUps = 0;
    // Counts the runs of the set-up hook: one for the first connection and, further down, one more
    // for the connection that replaces it.
    db.setAfterConnect([&](Database&) { ++setUps; });
    db.open();
    ASSERT_EQ(setUps, 1);
    Query pid(db.databaseName());
    pid.setSql(QStringLiteral("select pg_backend_pid() p from dual"));
    pid.open();
    const qint64 first = pid.fieldByName(QStringLiteral("P")).asInteger();
    // Closed so that the next open sends the statement again instead of keeping the rows it has.
    pid.close();
    // Sent from the server's own session, so the one that is ended is the session of db.
    server->exec(QStringLiteral("select pg_terminate_backend(%1)").arg(first));

    try {
        pid.open();
        FAIL() << "a statement on a dropped session succeeded";
    } catch (const valto::EDatabaseError& e) {
        // Oracle's number for a lost connection is ORA-03113. The statement that meets the dropped
        // session fails and is not silently repeated, because work done earlier on that session
        // may be gone.
        EXPECT_EQ(e.code(), 3113) << e.what();
    }
    pid.open();
    // A different backend process proves a new session, and a count of two below proves that the
    // hook prepared it as it did the first.
    EXPECT_NE(pid.fieldByName(QStringLiteral("P")).asInteger(), first);
    EXPECT_EQ(setUps, 2);
}

TEST_F(PgDriver, AStatementWaitingOnALockGivesUpAfterTheSetting)
{
    exec(QStringLiteral("create table t (a integer)"));
    QStringList params = server->adminParams();
    params << QStringLiteral("LOCK TIMEOUT=200");
    // The exec above has already connected db with the old parameters. It is closed so that the
    // next query connects with the lock setting.
    db.close();
    db.setParams(params);
    // The lock lasts until its transaction ends, so begin must come first and on the same session
    // as the lock.
    server->exec(QStringLiteral("begin"));
    server->exec(QStringLiteral("lock table t in access exclusive mode"));
    Query q(db.databaseName());
    // Access exclusive is the one lock mode that also blocks a plain select, so a read is enough
    // to make the driver wait.
    q.setSql(QStringLiteral("select count(*) from t"));
    try {
        q.open();
        FAIL() << "read through an exclusive lock";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("lock timeout"))) << e.what();
        // 55P03 is the SQLSTATE for a lock that could not be obtained; a cancelled statement would
        // carry another one.
        EXPECT_TRUE(e.message().contains(QStringLiteral("55P03"))) << e.what();
    }
    // Ends the transaction that holds the lock, so that nothing is left waiting on the table when
    // the fixture is taken down.
    server->exec(QStringLiteral("rollback"));
}

} // namespace
