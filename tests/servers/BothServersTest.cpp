// The module's statements on both servers: the embedded reference server and PostgreSQL with
// orafce, holding the same plant. Each test runs the same Oracle SQL through the engine on
// both and compares what comes back. Without a PostgreSQL test cluster they are skipped.

#include "platform/core/DateTime.h"
#include "lookup/SearchRules.h"
#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"
#include "platform/db/ReadSnapshot.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "reports/shipping_mapping/ShippingRun.h"
#include "support/FixturePlant.h"
#include "support/PgTestServer.h"
#include "support/TestServer.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using namespace valto;
using valto::db::Database;
using valto::db::FieldType;
using valto::db::Query;
using valto::testing::PgCluster;
using valto::testing::PgTestServer;
namespace fixture = valto::refserver::fixture;

// Readable values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The column names, then each row as text: dates to the second, numbers without their
// storage type.
QString columnsOf(Query& q)
{
    // The list ends in "=", so a row reads like "U,E=VALTO|1". Because the names are part of the
    // compared text, a column that is renamed or moved on one server fails the test even when the
    // values agree.
    QStringList names;
    for (int i = 0; i < q.fieldCount(); ++i)
        names << q.field(i).fieldName();
    return names.join(QLatin1Char(',')) + QLatin1Char('=');
}


// Needs an open query and leaves it at its end. A result without rows gives an empty list that
// shows no column names either, so callers that compare two results check separately that there is
// something to compare.
QStringList rowsOf(Query& q)
{
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            db::Field& f = q.field(i);
            // Null gets its own mark, so a server that returns an empty text where the other
            // returns null is caught. Oracle treats '' as null, which makes this difference
            // matter.
            if (f.isNull()) {
                cells << QStringLiteral("<null>");
                continue;
            }
            // All three numeric kinds go through the same rounding to 1/86400, one second as a
            // fraction of a day. A time part of 0.99999 is 86399.136 seconds and becomes
            // 86399/86400 on both sides. Plain numbers such as 3.5 come through unchanged, but
            // differences much finer than 0.00001 are not seen.
            switch (f.dataType()) {
            case FieldType::DateTime:
            case FieldType::Float:
            case FieldType::Integer:
                // The reference server types a computed date (trunc(d)) as a number of days;
                // PostgreSQL keeps it a timestamp, to the second.
                cells << QString::number(std::round(f.asFloat() * 86400.0) / 86400.0, 'g', 12);
                break;
            // Any other type is compared as its exact text, with trailing blanks and letter case
            // included.
            default:
                cells << f.asString();
                break;
            }
        }
        rows << columnsOf(q) + cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Holds one pair of servers for the whole suite, while each test opens its own connections through
// servers() and connect(). Whatever a test changes on a server, beyond its own session, is seen by
// the tests after it and has to be put back.
class BothServers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        refserver::install();
        if (!PgCluster::available())
            return;
        // The reference server comes first because the PostgreSQL one is built from it. With no
        // cluster both pointers stay null.
        reference = new refserver::TestServer;
        postgres = new PgTestServer(*reference);
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation, since the PostgreSQL server was given a reference to the
        // other one. Deleting null is harmless, which covers the skipped suite.
        delete postgres;
        delete reference;
        postgres = nullptr;
        reference = nullptr;
    }

    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. The bodies depend on that, because
        // servers() dereferences both pointers without a check.
        if (!postgres)
            GTEST_SKIP() << PgCluster::skipReason().toStdString();
    }

    // What connect() needs to reach one server; the name also labels failures and goes into the
    // database name.
    struct Server {
        const char* name;
        QString driver;
        QStringList params;
        QString rolePassword;
    };
    // The order is fixed: index 0 is the reference server and index 1 is PostgreSQL, and several
    // tests pick them by index. With restricted set, the parameters are those of an account that
    // is allowed company 1 alone, as the handshake test checks.
    static std::vector<Server> servers(bool restricted = false)
    {
        return {{"reference", QStringLiteral("ORACLE"), reference->connectionParams(restricted), reference->rolePassword()},
                {"postgresql", QStringLiteral("POSTGRESQL"), postgres->connectionParams(restricted),
                 postgres->rolePassword()}};
    }

    // An open database on the server with the role on and the company set, as the host does.
    static std::unique_ptr<Database> connect(const Server& s, bool withRole = true)
    {
        auto db = std::make_unique<Database>();
        // A Query finds its database by name, so two connections open at the same time need
        // different names. The counter runs across both servers, giving for example
        // Both_reference_1 and then Both_postgresql_2.
        static int opened = 0;
        db->setDatabaseName(QStringLiteral("Both_%1_%2").arg(QLatin1String(s.name)).arg(++opened));
        db->setDriverName(s.driver);
        db->setParams(s.params);
        db->open();
        // Without the role the session stays as it is right after login, which the tests of the
        // role step need as their starting point.
        if (withRole) {
            // The password is joined into the statement text here. AnyRolePasswordIsAValue covers
            // the form that binds it as a parameter.
            exec(*db, QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + s.rolePassword);
            exec(*db, QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"));
            Query q(db->databaseName());
            q.setSql(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"));
            q.paramByName(QStringLiteral("empresa")).setAsFloat(1);
            q.execSql();
        }
        return db;
    }

    static void exec(Database& db, const QString& sql)
    {
        Query q(db.databaseName());
        q.setSql(sql);
        q.execSql();
    }

    static QStringList select(Database& db, const QString& sql)
    {
        Query q(db.databaseName());
        q.setSql(sql);
        q.open();
        return rowsOf(q);
    }

    // Static, since gtest creates a new fixture object for each test while the servers must
    // outlive them all.
    static inline refserver::TestServer* reference = nullptr;
    static inline PgTestServer* postgres = nullptr;
};

TEST_F(BothServers, TheHandshakeGuardsTheDataTheSameWay)
{
    for (const Server& s : servers()) {
        SCOPED_TRACE(s.name);
        auto db = connect(s, false);
        // Without the role no data table can be read.
        EXPECT_THROW(select(*db, QStringLiteral("select count(*) from VALTO_FIS.EMPRESA")), EDatabaseError);
        // Written as try and catch because the message matters too: it must carry Oracle's code
        // and must not repeat the password that was tried.
        try {
            exec(*db, QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY WRONG1"));
            ADD_FAILURE() << "a wrong role password was accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01979"))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("WRONG1"))) << e.what();
        }
        // Session rows need no role and stay with their session.
        exec(*db, QStringLiteral("insert into valto.valto_session (name, c_value, n_value) values ('*BDE*X', 'v', 1)"));
        // In LIKE the asterisks are ordinary characters and just the percent sign is a wildcard,
        // so '*BDE*%' finds the row named '*BDE*X'.
        EXPECT_EQ(select(*db, QStringLiteral("select c_value from valto.valto_session where name like '*BDE*%'")),
                  QStringList{QStringLiteral("C_VALUE=v")});
        // A second session on the same server, opened while the first is still connected. It has
        // the role and company 1, yet must not see the first session's row, and its role must not
        // open the data tables to the first.
        auto other = connect(s);
        EXPECT_TRUE(select(*other, QStringLiteral("select c_value from valto.valto_session")).isEmpty());
        EXPECT_EQ(select(*other, QStringLiteral("select USER u, VALTO.PKG_VALTO.Get_Empresa e from dual")),
                  QStringList{QStringLiteral("U,E=VALTO|1")});
        EXPECT_EQ(select(*other, QStringLiteral("select codigo_empresa from valto.empresas_permitidas order by 1")),
                  (QStringList{QStringLiteral("CODIGO_EMPRESA=1"), QStringLiteral("CODIGO_EMPRESA=2")}));
        // The role stays with the session that set it.
        EXPECT_THROW(select(*db, QStringLiteral("select count(*) from VALTO_FIS.EMPRESA")), EDatabaseError);
    }
    // The restricted account passes the same handshake but is listed for company 1 alone, where
    // the ordinary account gets 1 and 2.
    for (const Server& s : servers(true)) {
        SCOPED_TRACE(s.name);
        auto db = connect(s);
        EXPECT_EQ(select(*db, QStringLiteral("select codigo_empresa from valto.empresas_permitidas")),
                  QStringList{QStringLiteral("CODIGO_EMPRESA=1")});
    }
}

// What the module's statements rely on, one construct per row.
// The role password is the caller's bound value: whatever it holds works when right, fails
// with the wrong-password message when wrong, and no message holds any piece of it.
TEST_F(BothServers, AnyRolePasswordIsAValue)
{
    // Each entry holds something that would change the statement if it were read as SQL: a
    // parameter colon, a semicolon, comment marks, quotes, brackets or placeholders. Others test a
    // leading digit, letters outside ASCII and length; the last one has 129 characters.
    const QString passwords[] = {
        QStringLiteral("ABC:SECRETTAIL"),         QStringLiteral("AB;CD"),
        QStringLiteral("AB--CD"),                 QStringLiteral("AB/*CD*/"),
        QStringLiteral("it's \"quoted\""),        QStringLiteral("with space ) and ("),
        QStringLiteral("9starts-with-a-digit"),   QStringLiteral("ação çedilha ÑÜ €"),
        QStringLiteral("$1 ?1 :2 %1 \\ \t tab"), QString(128, u'k') + QStringLiteral("Z"),
    };
    const QString role = QString::fromLatin1(refserver::kRoleName);
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        // Changed on both servers through their admin connections before any session is opened.
        // From here on Server::rolePassword no longer matches, which is why connect() is called
        // below without its role step.
        refserver::setRolePassword(reference->admin(), role, password);
        pgserver::setRolePassword(postgres->admin(), role, password);
        // Differs from the right password in the last character alone: "AB;CD" becomes "AB;Cx",
        // and a final x would become y. For the 129-character entry this means that a server
        // comparing just the first 128 characters would accept the wrong one and fail the test.
        QString wrong = password;
        wrong[wrong.size() - 1] = wrong.back() == u'x' ? u'y' : u'x';
        for (const Server& s : servers()) {
            SCOPED_TRACE(s.name);
            auto db = connect(s, false);
            // The same query object runs twice, first with the wrong value and then with the right
            // one. This also shows that a refused password leaves the session usable and the role
            // off.
            Query step(db->databaseName());
            step.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY :role_password"));
            step.paramByName(QStringLiteral("role_password")).setAsString(wrong);
            try {
                step.execSql();
                ADD_FAILURE() << "a wrong role password was accepted";
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("ORA-01979: missing or invalid password for role 'VALTO_USER'"));
                // Looks for every run of four characters, so a message quoting part of the
                // password fails as well. "AB;CD" is searched for as "AB;C" and "B;CD".
                for (qsizetype i = 0; i + 4 <= password.size(); ++i)
                    ASSERT_FALSE(QString::fromUtf8(e.what()).contains(password.mid(i, 4))) << e.what();
            }
            EXPECT_THROW(select(*db, QStringLiteral("select count(*) from VALTO_FIS.EMPRESA")), EDatabaseError);
            step.paramByName(QStringLiteral("role_password")).setAsString(password);
            EXPECT_NO_THROW(step.execSql());
            EXPECT_NO_THROW(select(*db, QStringLiteral("select count(*) from VALTO_FIS.EMPRESA")));
        }
    }
    // The servers are shared by the suite, and connect() in the other tests uses rolePassword(),
    // so the role must have its first password again.
    refserver::setRolePassword(reference->admin(), role, reference->rolePassword());
    pgserver::setRolePassword(postgres->admin(), role, postgres->rolePassword());
}

// The reference server's rows serve as the expected result. The test therefore proves that the two
// servers agree, not that either one matches Oracle by itself.
TEST_F(BothServers, OracleConstructsGiveTheSameRows)
{
    // Constructs on which databases commonly differ. In Oracle 7 / 2 is 3.5, where integer
    // division would give 3; 'a' || null || 'b' is 'ab', where standard SQL gives null; decode
    // treats two nulls as equal. The quoted "A" in the last row must find the alias written as a,
    // although PostgreSQL itself folds unquoted names to lower case.
    const char* const statements[] = {
        "select decode(null, null, 'null matches', 'no') a, decode(2, 1, 'one', 2, 'two') b, decode(3, 1, 'x') c from dual",
        "select nvl(null, 5) a, nvl(3, 5) b, 'a' || null || 'b' c, null || null d, '' e from dual",
        "select to_char(123, '00000000') a, to_char(7, '00000000') || ' - ' || 'Linha' b from dual",
        "select 7 / 2 a, 2 * 3 + 1 b, -(4) c, 10 - -2 d from dual",
        "select trunc(DATE '2024-03-06') + 0.99999 a, trunc(DATE '2024-03-06') + 1 b from dual",
        "select codigo_empresa, razao_social from valto_fis.empresa where codigo_empresa in (1, 2) order by 1",
        "select uf, count(*) over (partition by uf) n from valto_fis.empresa order by uf, codigo_empresa",
        "select codigo_sif from valto_pcp.lote_entrada group by codigo_sif order by codigo_sif",
        "select codigo_sif from valto_pcp.lote_entrada group by codigo_sif order by codigo_sif desc",
        "select codigo_empresa from valto_fis.empresa minus select 1 from dual order by 1",
        "select count(*) n from (select 1 a from dual union all select 2 from dual)",
        "select * from (select 1 a, 'x' b from dual) T order by \"A\" ASC",
    };
    auto ref = connect(servers()[0]);
    auto pg = connect(servers()[1]);
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        const QStringList expected = select(*ref, QString::fromUtf8(sql));
        // Two empty results would compare as equal, so each statement must return at least one
        // row.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(select(*pg, QString::fromUtf8(sql)), expected);
    }
}

TEST_F(BothServers, TheReportStatementsGiveTheSameRows)
{
    auto ref = connect(servers()[0]);
    auto pg = connect(servers()[1]);
    // Runs one report statement with its parameters bound by the report's own bindParameters and
    // returns the rows as text, so both servers get the same SQL and values.
    const auto rows = [](Database& db, const QStringList& sql, const shipping_mapping::ParamValues& values) {
        Query q(db.databaseName());
        q.setSql(sql.join(QLatin1Char('\n')));
        shipping_mapping::bindParameters(q, values);
        q.open();
        return rowsOf(q);
    };
    EXPECT_EQ(rows(*pg, shipping_mapping::qLinhaSql(), {}), rows(*ref, shipping_mapping::qLinhaSql(), {}));
    // The statements run both with and without the break by warehouse, and the piece statement
    // also with each value of bySif.
    for (const bool byWarehouse : {false, true}) {
        shipping_mapping::RunChoice choice;
        choice.startDate = DateTime::fromDate(fixture::firstShippingDay());
        choice.endDate = DateTime::fromDate(fixture::lastShippingDay());
        choice.breakByWarehouse = byWarehouse;
        const QStringList master = rows(*ref, shipping_mapping::qRelatorioSql(), shipping_mapping::masterParameters(choice));
        // Stops the test here, because empty results would make the comparisons below pass without
        // showing anything.
        ASSERT_FALSE(master.isEmpty());
        EXPECT_EQ(rows(*pg, shipping_mapping::qRelatorioSql(), shipping_mapping::masterParameters(choice)), master);
        for (const QDate day : {fixture::firstShippingDay(), fixture::lastShippingDay()}) {
            const auto list = shipping_mapping::listParameters(choice, 0, shipping_mapping::DayRange::of(DateTime::fromDate(day)), true);
            const QStringList sides = rows(*ref, shipping_mapping::qRelatorioItemSql(), list);
            EXPECT_FALSE(sides.isEmpty());
            EXPECT_EQ(rows(*pg, shipping_mapping::qRelatorioItemSql(), list), sides);
        }
        for (const bool bySif : {false, true}) {
            // One piece spanning the whole choice, from the start day to the day after the end
            // day.
            const auto piece = shipping_mapping::pieceParameters(
                choice, {choice.startDate.days(), choice.endDate.days() + 1}, bySif);
            const QStringList both = rows(*ref, shipping_mapping::qRelatorioPecaSql(), piece);
            // A piece returns the sides of the lists together with the master's rows, so it must
            // have more rows than the master alone.
            EXPECT_GT(both.size(), master.size());
            EXPECT_EQ(rows(*pg, shipping_mapping::qRelatorioPecaSql(), piece), both);
        }
    }
}

// The SQL of every statement the embedded server runs while it lives, that reads the shipped
// lots, in the server's own dialect.
class LotReads {
public:
    // Works on the embedded server alone, since it takes the connection's native handle to be
    // SQLite's. The database must be open already and must stay open until this object is gone.
    explicit LotReads(Database& db) : m_native(static_cast<sqlite3*>(db.handle()->native))
    {
        // SQLite keeps one trace callback per connection, so a second LotReads on the same
        // database would replace this one. It holds the address of this object, which is why
        // copying is ruled out.
        sqlite3_trace_v2(m_native, SQLITE_TRACE_STMT, &LotReads::heard, this);
    }
    // Takes the callback off, as SQLite would otherwise call into a destroyed object on the next
    // statement.
    ~LotReads() { sqlite3_trace_v2(m_native, 0, nullptr, nullptr); }
    LotReads(const LotReads&) = delete;
    LotReads& operator=(const LotReads&) = delete;

    const QStringList& statements() const { return m_statements; }

    // Steps of the statement's plan that walk the lots.
    int lotWalks(const QString& sql) const
    {
        // EXPLAIN QUERY PLAN describes the statement without running it, so its parameters can
        // stay unbound.
        sqlite3_stmt* plan = nullptr;
        const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(m_native, text.constData(), int(text.size()), &plan, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_native);
        // Matches the lots' alias as a whole word in a plan step such as "SEARCH IPL USING INDEX
        // ...". Each step that names it counts once, so a statement that reads the lots in two
        // places counts two.
        static const QRegularExpression lots(QStringLiteral("\\bIPL\\b"));
        int walks = 0;
        // Column 3 of a plan row is its description. If the statement could not be prepared, plan
        // is null, the loop is skipped and the result is 0; finalizing null does nothing.
        while (plan && sqlite3_step(plan) == SQLITE_ROW)
            walks += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))).contains(lots);
        sqlite3_finalize(plan);
        return walks;
    }

private:
    // A plain C callback, so the object arrives through the context pointer given at registration.
    // It is called each time a statement starts running, so one that runs twice is listed twice.
    static int heard(unsigned, void* self, void* statement, void*)
    {
        // This is the text with its parameter marks still in place, not their values, so
        // lotWalks() can prepare it again.
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        if (sql.contains(QStringLiteral("item_pedido_lote"), Qt::CaseInsensitive))
            static_cast<LotReads*>(self)->m_statements << sql;
        return 0;
    }

    sqlite3* m_native; // not owned
    QStringList m_statements;
};

// A run reads each piece of days in one statement, which walks the shipped sides once: as
// often as the master statement alone does, though it also returns every side of the lists.
TEST_F(BothServers, EachPieceOfARunWalksTheShippedSidesOnce)
{
    shipping_mapping::RunChoice choice;
    // Starts at the slaughter day so that the run covers enough days to be read in more than one
    // piece, which is checked below.
    choice.startDate = DateTime::fromDate(fixture::slaughterDay());
    choice.endDate = DateTime::fromDate(fixture::lastShippingDay());
    const auto open = [](Database& db, const QStringList& sql, const shipping_mapping::ParamValues& values) {
        Query q(db.databaseName());
        q.sql() = sql;
        shipping_mapping::bindParameters(q, values);
        q.open();
        return q.recordCount();
    };

    // The embedded server: one statement per piece reads the lots, and its plan walks them
    // as often as the master's.
    auto ref = connect(servers()[0]);
    // Set up after connecting and before the run, so that it hears the run's statements and none
    // of the handshake. Being declared after the database, it is also destroyed before it.
    LotReads reads(*ref);
    Query master(ref->databaseName()), lists(ref->databaseName());
    master.sql() = shipping_mapping::qRelatorioSql();
    lists.sql() = shipping_mapping::qRelatorioItemSql();
    int listed = 0;
    shipping_mapping::RunFigures figures;
    {
        shipping_mapping::ShippingRun run(
            {master, lists, shipping_mapping::qRelatorioLinhasSql(), shipping_mapping::qRelatorioPecaSql()}, choice, true);
        // Goes through the run as a report would: for each master row that shows a list, it reads
        // that list to its end and counts the entries.
        for (run.master().first(); !run.master().eof(); run.master().next()) {
            if (!run.listShown())
                continue;
            for (run.lists().first(); !run.lists().eof(); run.lists().next())
                ++listed;
        }
        figures = run.figures();
    }
    EXPECT_GT(figures.piecesRead, 1);
    EXPECT_EQ(figures.listStatements, 0);
    // One statement per piece and nothing more: no separate read for the master, and none for each
    // list.
    EXPECT_EQ(reads.statements().size(), figures.piecesRead);
    // The entries counted from the lists add up to the run's grand total, so reading by pieces
    // lost or repeated none.
    EXPECT_EQ(listed, figures.grandTotal.toInt());
    // Taken before the master runs alone. That run adds exactly one statement, so last() below is
    // the master and first() is still a piece.
    const QString piece = reads.statements().first();
    open(*ref, shipping_mapping::qRelatorioSql(), shipping_mapping::masterParameters(choice));
    ASSERT_EQ(reads.statements().size(), figures.piecesRead + 1);
    EXPECT_EQ(reads.lotWalks(piece), reads.lotWalks(reads.statements().last()));
    // Without this, a pattern that matches no plan step would give 0 on both sides and the
    // comparison above would pass.
    EXPECT_GT(reads.lotWalks(piece), 0);

    // PostgreSQL: the chain's tables, from the shipped lot to the chamber opening and the
    // receiving check, do the same work for one piece as for its master alone.
    auto pg = connect(servers()[1]);
    // The view read below counts the work of the current transaction alone. The snapshot keeps all
    // the reads in one transaction; without it the counts would start again between them.
    const db::ReadSnapshot snapshot(pg->databaseName());
    ASSERT_TRUE(snapshot.held());
    // Adds up scans started and rows fetched over the six tables. The index columns are null for a
    // table without indexes, hence the coalesce.
    const auto tableWork = [&] {
        return select(*pg, QStringLiteral(
            "select sum(seq_scan + seq_tup_read + coalesce(idx_scan, 0) + coalesce(idx_tup_fetch, 0)) w"
            " from pg_stat_xact_user_tables where schemaname = 'sys_data' and relname in ("
            "'valto_ven__item_pedido_lote', 'valto_pcp__lote_entrada', 'valto_pcp__quarteio',"
            " 'valto_pec__registro_abate', 'valto_pec__historico_abertura_camara_item',"
            " 'valto_ven__consistencia_item_recepcao')"));
    };
    // The master and the piece get the same days; otherwise their work could not be compared.
    const shipping_mapping::DayRange days{choice.startDate.days(), choice.endDate.days() + 1};
    // The counters keep growing within the transaction, so each statement's work is the difference
    // between the readings around it. The order of reading, master, reading, piece, reading must
    // stay as it is.
    const QStringList before = tableWork();
    const int masterRows = open(*pg, shipping_mapping::qRelatorioSql(), shipping_mapping::masterParameters(choice, days));
    const QStringList afterMaster = tableWork();
    const int pieceRows = open(*pg, shipping_mapping::qRelatorioPecaSql(), shipping_mapping::pieceParameters(choice, days, true));
    const QStringList afterPiece = tableWork();
    ASSERT_EQ(before.size(), 1);
    // Takes the number after the column name, so "W=1500" gives 1500.
    const auto work = [](const QStringList& row) { return row.value(0).section(QLatin1Char('='), 1).toLongLong(); };
    EXPECT_GT(pieceRows, masterRows);
    EXPECT_GT(work(afterMaster) - work(before), 0);
    // With readings of 0, 500 and 1000, the master and the piece each did 500. If the piece walked
    // the tables a second time for its lists, the last reading would be higher.
    EXPECT_EQ(work(afterPiece) - work(afterMaster), work(afterMaster) - work(before));
}

// The report's own statements, run by an account that skipped the role step, as it could
// type them into its own session: no scan of a plant table starts (PostgreSQL's plan shows
// every one "never executed"), whatever the statement reads.
TEST_F(BothServers, WithoutTheRoleTheReportsStatementsScanNothing)
{
    const auto cluster = pgserver::ClusterAccess::fromEnvironment();
    ASSERT_TRUE(cluster.has_value());
    // Connects directly as the account instead of through connect(), so no role step and no
    // company call takes place. Just the session settings of the dialect layer are applied.
    pgserver::Connection account = pgserver::connect(*cluster, postgres->databaseName(), QStringLiteral("valto"),
                                                     postgres->password());
    pgserver::exec(account.get(), db::dialect::sessionSetup(db::dialect::Target::Postgres));
    shipping_mapping::RunChoice choice;
    choice.startDate = DateTime::fromDate(fixture::firstShippingDay());
    choice.endDate = DateTime::fromDate(fixture::lastShippingDay());
    const auto day = shipping_mapping::DayRange::of(DateTime::fromDate(fixture::firstShippingDay()));
    struct Statement {
        const char* name;
        QStringList sql;
        shipping_mapping::ParamValues values;
    };
    const Statement statements[] = {
        {"lines", shipping_mapping::qLinhaSql(), {}},
        {"master", shipping_mapping::qRelatorioSql(), shipping_mapping::masterParameters(choice)},
        {"master's lines", shipping_mapping::qRelatorioLinhasSql(), shipping_mapping::masterParameters(choice)},
        {"lists", shipping_mapping::qRelatorioItemSql(), shipping_mapping::listParameters(choice, 0, day, true)},
        {"piece", shipping_mapping::qRelatorioPecaSql(), shipping_mapping::pieceParameters(choice, day, true)},
    };
    // Plant tables carry a double underscore in their PostgreSQL names, so "Seq Scan on
    // valto_pcp__quarteio" matches while a scan of a name without one does not.
    static const QRegularExpression scan(QStringLiteral("Scan.* on \\w+__\\w+"));
    int prepared = 0;
    for (const Statement& st : statements) {
        SCOPED_TRACE(st.name);
        const auto program = db::dialect::toPostgres(st.sql.join(u'\n'), db::driver::declaredSchemas());
        // PREPARE takes a single statement, so the translation must not split into several.
        ASSERT_EQ(program.statements.size(), 1u);
        // Typed and bound as the driver binds them.
        QStringList types, values;
        // Types and values are collected in the order of the translated program's parameters,
        // since EXECUTE passes them by position. A name without a value stops the test.
        for (const QString& name : program.paramNames) {
            const auto v = std::find_if(st.values.begin(), st.values.end(), [&](const shipping_mapping::ParamValue& p) {
                return p.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            ASSERT_NE(v, st.values.end()) << qPrintable(name);
            if (v->type == db::FieldType::DateTime) {
                types << QStringLiteral("timestamp");
                // In a Qt date format two single quotes stand for one, so the text comes out
                // already quoted as an SQL literal.
                values << v->value.value<DateTime>().toQDateTime().toString(QStringLiteral("''yyyy-MM-dd HH:mm:ss''"));
            } else {
                // Whatever is neither a date nor text goes as float8, written with 17 digits so
                // that the double is read back unchanged.
                types << (v->type == db::FieldType::Text ? QStringLiteral("text") : QStringLiteral("float8"));
                values << (v->type == db::FieldType::Text ? QLatin1Char('\'') + v->value.toString() + QLatin1Char('\'')
                                                          : QString::number(v->value.toDouble(), 'g', 17));
            }
        }
        // The prepared statements all live on one connection, so each needs its own name:
        // report_1, report_2 and so on.
        const QString name = QStringLiteral("report_%1").arg(++prepared);
        pgserver::exec(account.get(), QStringLiteral("PREPARE %1%2 AS %3")
                                          .arg(name, types.isEmpty() ? QString() : u'(' + types.join(u',') + u')',
                                               program.statements[0].sql));
        // ANALYZE really runs the statement, so "never executed" in the plan reports what happened
        // and not an estimate.
        const pgserver::Result plan(PQexec(account.get(),
            QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) EXECUTE %1%2")
                .arg(name, values.isEmpty() ? QString() : u'(' + values.join(u',') + u')').toUtf8().constData()));
        // The statement has to complete normally without the role; an error here fails the test
        // just as a scan would.
        ASSERT_EQ(PQresultStatus(plan.get()), PGRES_TUPLES_OK) << PQerrorMessage(account.get());
        int scans = 0;
        for (int r = 0; r < PQntuples(plan.get()); ++r) {
            const QString line = QString::fromUtf8(PQgetvalue(plan.get(), r, 0));
            // Such a line means that rows were read and then filtered out. The role check has to
            // stop the scan from starting, not hide its rows afterwards.
            EXPECT_FALSE(line.contains(QLatin1String("Rows Removed"))) << qPrintable(line);
            if (line.contains(scan)) {
                ++scans;
                EXPECT_TRUE(line.contains(QLatin1String("(never executed)"))) << qPrintable(line);
            }
        }
        // Makes sure that the pattern found plant tables in the plan; with none found, the checks
        // in the loop would never have run.
        EXPECT_GT(scans, 0);
    }
}

// A lookup's search on a decimal column, typed as the grid shows it: the same rows on both.
TEST_F(BothServers, DecimalsTypedWithACommaFindTheSameRows)
{
    using namespace valto::lookup;
    // One search as the user enters it, with the IDs that it must find.
    struct Case {
        CaseMode mode;
        const char* operador;
        const char* typed;
        QStringList ids;
    };
    // The data holds 2.5 under ID 1 and 10.75 under ID 2. ">=" with "2,50" must find both, which
    // shows a comparison by value: as text, "10.75" sorts before "2,50" and would be missed. "<"
    // with "10,75" leaves out 10.75 itself.
    const std::vector<Case> cases = {
        {CaseMode::Upper, "Contendo", ",7", {"2"}},     {CaseMode::Identical, "Contendo", ".7", {"2"}},
        {CaseMode::Identical, "=", "2,5", {"1"}},        {CaseMode::Identical, "=", "2.5", {"1"}},
        {CaseMode::Identical, ">=", "2,50", {"1", "2"}}, {CaseMode::Identical, "<", "10,75", {"1"}},
    };
    for (const Server& s : servers()) {
        SCOPED_TRACE(s.name);
        auto db = connect(s);
        Query q(db->databaseName());
        const QStringList wrapped = wrappedStatement(
            QStringLiteral("select 1 as ID, 2.5 as PESO from dual union all select 2, 10.75 from dual"), WrapKind::Plain,
            QStringLiteral("ID"));
        q.sql() = wrapped;
        q.open();   // the column types, as a lookup has them before its first search
        for (const Case& c : cases) {
            // Closed before the SQL changes; in the first round this ends the open that fetched
            // the column types.
            q.close();
            const SearchCondition cond = conditionLine(QStringLiteral("PESO"), c.mode, QString::fromUtf8(c.operador),
                                                       QString::fromUtf8(c.typed), true);
            q.sql() = searchStatement(wrapped, cond.line());
            // The value is bound as text even though the column is decimal, so making the typed
            // form match the number is left to the search rules and the statement.
            q.paramByName(cond.param).setValue(cond.predicate.value, FieldType::Text);
            q.open();
            QStringList ids;
            for (q.first(); !q.eof(); q.next())
                ids << q.fieldByName(QStringLiteral("ID")).asString();
            EXPECT_EQ(ids, c.ids) << c.operador << " " << c.typed;
        }
    }
}

} // namespace
