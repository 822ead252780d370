/*
 * Tests the database layer on temporary SQLite files: looking up databases by alias, opening and
 * closing them, sharing a host's connection through a handle, and holding a read snapshot. Queries
 * find their database by name, so a test links the two only through the alias. Connection
 * initializers add server-like behaviour to the connections that ask for it, and the snapshot test
 * uses a second raw SQLite connection as a competing writer.
 */
#include "TempDatabase.h"

#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/ReadSnapshot.h"
#include "platform/db/SqliteDriver.h"

#include <QFile>
#include <sqlite3.h>

using namespace valto::db;

namespace {

// Stands in for a server account check: connections whose parameters ask for it get a role
// function that refuses a wrong password, or are refused outright.
void installTestServer()
{
    // Two tests call this; the flag keeps the second call from registering the same initializer
    // again.
    static bool done = false;
    if (done)
        return;
    done = true;
    sqlite::addConnectionInitializer([](sqlite3* db, const sqlite::ConnectionInfo& info) {
        // Connections without this parameter are left as they are, so the other tests in the
        // program do not notice the initializer.
        if (info.param(QStringLiteral("TEST SERVER")).isEmpty())
            return;
        // Throwing from an initializer is how a connection gets refused; the error surfaces from
        // open().
        if (info.param(QStringLiteral("PASSWORD")) == u"wrong")
            throw valto::EDatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);
        sqlite3_create_function_v2(
            db, "sys__set_role", 2, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value** argv) {
                // SQLite returns a null pointer for an SQL NULL, so the pointer is tested before
                // it is compared.
                const auto* pw = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
                if (pw && QByteArray(pw) == "RIGHT")
                    sqlite3_result_int(ctx, 1);
                else
                    sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role 'VALTO_USER'", -1);
            },
            nullptr, nullptr, nullptr);
    });
}

TEST(Database, AliasAndParameterLookups)
{
    TempDatabase t(QStringLiteral("Data_Base"));
    EXPECT_EQ(Database::findByName(QStringLiteral("data_base")), &t.db);
    EXPECT_EQ(Database::findByName(QStringLiteral("DATA_BASE")), &t.db);
    EXPECT_EQ(Database::findByName(QStringLiteral("other")), nullptr);

    // Line ends are mixed on purpose and LANGUAGE appears twice in different case. Splitting keeps
    // all five lines, duplicate included, and a lookup takes the first match, 2 and not 3.
    t.db.setParamsText(QStringLiteral("LANGUAGE=2\r\nSERVER NAME=") + t.path
                       + QStringLiteral("\r\nlanguage=3\r\nDEFAULT COMPANY=\nCREATE=TRUE"));
    EXPECT_EQ(t.db.params().size(), 5);
    EXPECT_EQ(t.db.paramValue(QStringLiteral("Language")), QStringLiteral("2"));
    // An empty value and a missing name both read as an empty string, so paramValue alone cannot
    // tell them apart.
    EXPECT_EQ(t.db.paramValue(QStringLiteral("DEFAULT COMPANY")), QString());
    EXPECT_EQ(t.db.paramValue(QStringLiteral("MISSING")), QString());
}

TEST(Database, OwnConnectionRunsAfterConnectOnceAndIsRefusedChanges)
{
    TempDatabase t;
    int connects = 0;
    t.db.setAfterConnect([&](Database& db) {
        // The callback runs once the connection is usable, so code in it may already query the
        // database.
        ++connects;
        EXPECT_TRUE(db.connected());
    });
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select 1 x from dual"));
    q.open();                       // opening a dataset opens the database
    EXPECT_TRUE(t.db.connected());
    Query q2(QStringLiteral("Test_Base"));
    q2.setSql(QStringLiteral("select 2 x from dual"));
    q2.open();
    // The second query joins the open connection, so the callback is not run again.
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(t.db.dataSetCount(), 2);

    try {
        t.db.setParams({QStringLiteral("SERVER NAME=x")});
        // Without this line the test would pass silently if setParams stopped throwing.
        FAIL() << "params changed on an open database";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on an open database"));
    }

    t.db.closeDataSets();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(q2.active());
    EXPECT_EQ(t.db.dataSetCount(), 0);
    EXPECT_TRUE(t.db.connected());   // kept open while no dataset uses it
    t.db.close();
    EXPECT_FALSE(t.db.connected());
    // The query kept its SQL through the close; opening it reconnects the database, which counts
    // as a new connect.
    q.open();
    EXPECT_EQ(connects, 2);
}

TEST(Database, MissingFileIsAnErrorAndNeverCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.db"));
    Database db;
    db.setDatabaseName(QStringLiteral("Absent"));
    // SQLite can create a missing file when opening it, which would turn a mistyped path into an
    // empty database. Opening must fail here and leave nothing on disk.
    db.setParams({QStringLiteral("SERVER NAME=") + path});
    EXPECT_THROW(db.open(), valto::EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(db.connected());
}

TEST(Database, AttachedHandleSharesTheHostConnection)
{
    // The host's database, with per-connection state of its own.
    TempDatabase host(QStringLiteral("Host_Base"));
    host.db.open();
    // A temp table is visible only on the connection that created it, so reading 42 through the
    // module later proves that the connection is shared and not opened anew.
    host.exec(QStringLiteral("create temp table sessao (empresa integer)"));
    host.exec(QStringLiteral("insert into sessao values (42)"));
    ConnectionHandle* h = host.db.handle();
    ASSERT_NE(h, nullptr);

    Database module;
    module.setDatabaseName(QStringLiteral("Module_Base"));
    int connects = 0;
    module.setAfterConnect([&](Database&) { ++connects; });
    module.attachHandle(h);
    EXPECT_TRUE(module.connected());
    EXPECT_EQ(module.handle(), h);

    Query q(QStringLiteral("module_base"));
    q.setSql(QStringLiteral("select empresa, user u from sessao"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 42);
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("VALTO_APP"));

    try {
        module.setParams({QStringLiteral("LANGUAGE=1")});
        FAIL() << "params changed with a handle attached";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on an open database"));
    }

    // Detaching closes the queries that ran on the handle and unlocks the parameters, which were
    // refused while it was attached.
    module.detachHandle();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(module.connected());
    module.setParams({QStringLiteral("LANGUAGE=1")});
    module.attachHandle(h);
    // Two attachments and still zero: the callback belongs to connections the object opens itself,
    // not to borrowed ones.
    EXPECT_EQ(connects, 0);

    // Forgetting the handle leaves the host's connection working.
    module.close();
    Query hostQuery(QStringLiteral("Host_Base"));
    hostQuery.setSql(QStringLiteral("select empresa from sessao"));
    hostQuery.open();
    EXPECT_EQ(hostQuery.field(0).asInteger(), 42);

    // A null handle is accepted and simply leaves the database unconnected.
    module.attachHandle(nullptr);
    EXPECT_FALSE(module.connected());
}

TEST(Database, ForeignSessionsAndBadHandlesAreRefused)
{
    // The host's database lives in a named session while the module's stays in the default one; a
    // handle may not cross between them.
    Session other(QStringLiteral("Other"));
    TempDatabase host(QStringLiteral("Other_Base"), other);
    host.db.open();

    Database module;
    try {
        module.attachHandle(host.db.handle());
        FAIL() << "handle of another session attached";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'Other'"))) << e.what();
    }
    EXPECT_FALSE(module.connected());

    // A zero-filled handle must be recognised as invalid and refused with an error before anything
    // is run on it.
    ConnectionHandle bogus{};
    EXPECT_THROW(module.attachHandle(&bogus), valto::EDatabaseError);
    EXPECT_FALSE(module.connected());
}

TEST(Database, InitializersCanRefuseTheConnection)
{
    installTestServer();
    TempDatabase t;
    t.db.setParams(t.db.params() << QStringLiteral("TEST SERVER=1") << QStringLiteral("PASSWORD=wrong"));
    try {
        t.db.open();
        FAIL() << "refused connection opened";
    } catch (const valto::EDatabaseError& e) {
        // The initializer's own error code arrives unchanged, so callers can tell a refused logon
        // from other failures.
        EXPECT_EQ(e.code(), 1017);
    }
    EXPECT_FALSE(t.db.connected());
}

TEST(Database, SetRoleErrorsNeverShowThePassword)
{
    installTestServer();
    TempDatabase t;
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY TOPSECRET123"));
    try {
        q.execSql();   // no role function on this connection
        FAIL() << "SET ROLE ran without the server's role check";
    } catch (const valto::EDatabaseError& e) {
        // The statement text contains the password, so an error that quoted the failing SQL would
        // reveal it.
        EXPECT_FALSE(e.message().contains(QStringLiteral("TOPSECRET123"))) << e.what();
    }

    // Parameters can be changed only on a closed database, and initializers act when a connection
    // is made. The next execSql reopens it, this time with the role function.
    t.db.close();
    t.db.setParams(t.db.params() << QStringLiteral("TEST SERVER=1"));
    try {
        q.execSql();
        FAIL() << "wrong role password accepted";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01979: missing or invalid password for role 'VALTO_USER'"));
        // SQLite passes on only the message of a failed function, so the number has to be taken
        // from its ORA-01979 prefix.
        EXPECT_EQ(e.code(), 1979);
    }
    q.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY RIGHT"));
    EXPECT_NO_THROW(q.execSql());
}

} // namespace

namespace {

// Counts through the alias, so it reads on the same connection that the snapshot is held on.
qint64 rowsOf(const QString& alias)
{
    Query q(alias);
    q.setSql(QStringLiteral("select count(*) n from t"));
    q.open();
    return q.fieldByName(QStringLiteral("N")).asInteger();
}

} // namespace

TEST(ReadSnapshot, ReadsTheDataAsItStoodAndLeavesAnotherTransactionAlone)
{
    TempDatabase t;
    t.db.open();
    t.exec(QStringLiteral("create table t (a integer)"));
    t.exec(QStringLiteral("insert into t values (1)"));
    auto* own = static_cast<sqlite3*>(t.db.handle()->native);
    // WAL lets a reader keep its old view while another connection commits, which the first part
    // of this test depends on.
    ASSERT_EQ(sqlite3_exec(own, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3* writer = nullptr;
    // A separate connection is needed because changes made on the snapshot's own connection would
    // be visible to it at once.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(t.path).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Captures the pointer by reference, since writer is closed and reopened further down and the
    // lambda must use the new connection.
    const auto write = [&writer](const char* sql) { return sqlite3_exec(writer, sql, nullptr, nullptr, nullptr); };
    {
        const ReadSnapshot snapshot(t.db);
        EXPECT_TRUE(snapshot.held());
        // In WAL the reader holds up no writer.
        EXPECT_EQ(write("insert into t values (2)"), SQLITE_OK);
        // A plain BEGIN in SQLite fixes no view until the first read. The insert came before this
        // count, so seeing one row shows that the snapshot had already read when it was
        // constructed.
        EXPECT_EQ(rowsOf(t.db.databaseName()), 1);
    }
    EXPECT_EQ(rowsOf(t.db.databaseName()), 2);

    // A transaction someone else opened on the connection is neither joined nor ended.
    ASSERT_EQ(sqlite3_exec(own, "BEGIN; insert into t values (3)", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const ReadSnapshot snapshot(t.db);
        EXPECT_FALSE(snapshot.held());
    }
    // Zero means that a transaction is still open: destroying a snapshot that holds nothing must
    // not commit or roll back the other one.
    EXPECT_EQ(sqlite3_get_autocommit(own), 0);
    ASSERT_EQ(sqlite3_exec(own, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    // Row 3 went with the rollback, so the count is still two; had the snapshot committed, it
    // would be three.
    EXPECT_EQ(rowsOf(t.db.databaseName()), 2);

    // In a rollback journal a held reader would fail every writer's commit: nothing is held.
    // (Leaving WAL takes the only connection to the file.)
    sqlite3_close_v2(writer);
    ASSERT_EQ(sqlite3_exec(own, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(t.path).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    {
        const ReadSnapshot snapshot(t.db);
        EXPECT_FALSE(snapshot.held());
        // The commit goes through while the snapshot object is alive, which it could not if a read
        // lock were held.
        EXPECT_EQ(write("insert into t values (4)"), SQLITE_OK);
    }
    sqlite3_close_v2(writer);
}
