// The server contract both servers keep (platform/refserver/Server.h, platform/pgserver/Server.h),
// exercised once, on raw sessions of each: the reference server on SQLite connections opened
// as the engine's driver opens them, PostgreSQL on libpq sessions of the test cluster. Without
// a PostgreSQL test cluster the PostgreSQL half is skipped. What only one server has is
// tested in that server's own folder (tests/platform/refserver, tests/platform/pgserver).

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "platform/schema/Schema.h"
#include "support/PgCluster.h"
#include "support/PgTestServer.h"
#include "support/TestServer.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>

using namespace valto;
using valto::testing::PgCluster;
using valto::testing::PgTestServer;

// A namespace of its own: the unity build compiles this file together with its neighbours.
namespace server_contract {

// What one statement gave: the first column of the first row ("<null>", "<no row>"), or the
// error's message.
struct Outcome {
    // Also true for a statement that succeeded without giving a row; the text is then "<no row>".
    bool ok = false;
    // NULL is spelled out as "<null>", which keeps it apart from an empty string.
    QString text;
};

// One session of an account, as the driver opens it, speaking the contract. Statements are
// written as PostgreSQL spells the contract (schema.name, parameters $1, $2, ... in order,
// each bound as text; a null QString is SQL NULL); the reference server takes them with its
// schema joiner.
class Session {
public:
    // Tests own sessions through unique_ptr<Session>, so the derived destructor, which closes the
    // connection, has to be reached through the base.
    virtual ~Session() = default;
    // A database error comes back as an Outcome with ok false. rows() and columns() have no such
    // catch and let the exception through.
    virtual Outcome run(const QString& sql, const QStringList& params = {}) = 0;
    // Every row: columns joined by '|', rows by ';'.
    virtual QString rows(const QString& sql) = 0;
    virtual QStringList columns(const QString& sql) = 0;
    virtual QString userName() = 0;
    virtual DateTime sysdate() = 0;
    // Days, fractions allowed, added to the server's own shift: with the server at 0.125, a
    // session at -1 reads 0.875 day behind the local clock.
    virtual void setSessionClockOffset(double days) = 0;
    // The session's recorded inconsistencies by chave, as rows() gives them, dates to the second.
    virtual QString inconsistencies() = 0;

    // run() for a statement that must succeed.
    void exec(const QString& sql, const QStringList& params = {})
    {
        // Turning the failure into an exception stops the test at the broken step, instead of
        // letting later expectations fail for an unrelated reason.
        const Outcome o = run(sql, params);
        if (!o.ok)
            throw EDatabaseError(o.text);
    }
};

// A server holding the fixture plant, with its administration.
class Server {
public:
    virtual ~Server() = default;
    // A session of the account VALTO (companies 1 and 2) or CONSULTA (company 1).
    virtual std::unique_ptr<Session> login(bool restricted = false) = 0;
    // The password that sys.set_role expects for VALTO_USER; it is separate from the account
    // passwords login() uses.
    virtual QString rolePassword() const = 0;
    // Shifts SYSDATE for the whole server, sessions already open included. 0.125 is three hours.
    virtual void setClockOffset(double days) = 0;
    // Puts a row on the server's side only; a session sees it after calling grava_inconsistencia,
    // which records the staged rows for that session.
    virtual void stageInconsistency(const schema::Inconsistency& row) = 0;
    virtual void clearStagedInconsistencies() = 0;
    // The step of SYSDATE in seconds: 0 when it is the local clock's own.
    virtual double sysdateStep() const = 0;
};

// The same shape as PostgreSQL's text of a timestamp without fractions, such as 2024-03-05
// 08:30:15, so one expected string serves both servers.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// ---- the reference server --------------------------------------------------------------

class ReferenceSession : public Session {
public:
    ReferenceSession(const QString& databasePath, const QString& user, const QString& password)
        : m_db(db::sqlite::open(databasePath, false))
    {
        // Logs the account in on the fresh connection, so it has to come before the first
        // statement. If it throws, the member already built closes the connection.
        refserver::initializeConnection(m_db.get(), user, password);
    }

    // Steps once, which is enough to run a function called through SELECT. Preparing and stepping
    // both sit inside the try, so a syntax error and an error raised by a function come back the
    // same way.
    Outcome run(const QString& sql, const QStringList& params) override
    {
        try {
            db::sqlite::Statement st = prepare(sql, params);
            if (!st.step())
                return {true, QStringLiteral("<no row>")};
            return {true, cell(st, 0)};
        } catch (const EDatabaseError& e) {
            return {false, e.message()};
        }
    }
    QString rows(const QString& sql) override
    {
        db::sqlite::Statement st = prepare(sql, {});
        QStringList out;
        while (st.step()) {
            QStringList cells;
            for (int col = 0; col < st.columnCount(); ++col)
                cells << cell(st, col);
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(';'));
    }
    // The names are known once the statement is prepared, so the query is not stepped and an empty
    // table still gives its columns.
    QStringList columns(const QString& sql) override
    {
        db::sqlite::Statement st = prepare(sql, {});
        QStringList names;
        for (int col = 0; col < st.columnCount(); ++col)
            names << QString::fromUtf8(sqlite3_column_name(st.get(), col));
        return names;
    }
    QString userName() override { return run(QStringLiteral("SELECT user()"), {}).text; }
    DateTime sysdate() override
    {
        // The value is a number of days, which DateTime takes as it is, so no text has to be
        // parsed and no precision is lost.
        db::sqlite::Statement st(m_db.get(), QStringLiteral("SELECT sysdate()"));
        return DateTime(st.step() ? st.real(0) : 0.0);
    }
    void setSessionClockOffset(double days) override { refserver::setSessionClockOffset(m_db.get(), days); }
    QString inconsistencies() override
    {
        // DATE is a number of days here.
        db::sqlite::Statement st(m_db.get(), QStringLiteral(
            "SELECT codigo_empresa, data, chave, especie, documento, descricao_erro"
            " FROM valto_fis__inconsistencia_contabilizacao ORDER BY chave"));
        // Only the date needs its own treatment: rows() would give the bare number of days, so it
        // is formatted here and the other columns go through cell().
        QStringList out;
        while (st.step())
            out << QStringList{cell(st, 0), DateTime(st.real(1)).toQDateTime().toString(kDateFormat), cell(st, 2),
                               cell(st, 3), cell(st, 4), cell(st, 5)}
                       .join(QLatin1Char('|'));
        return out.join(QLatin1Char(';'));
    }

private:
    db::sqlite::Statement prepare(const QString& sql, const QStringList& params)
    {
        // Turns the dotted names into SQLite's, as in valto_fis.inconsistencia_contabilizacao to
        // valto_fis__inconsistencia_contabilizacao, so the tests can write one SQL text for both
        // servers.
        db::sqlite::Statement st(m_db.get(), schema::toSqliteNames(sql));
        // SQLite treats $1 and $2 as named parameters and numbers them by first appearance.
        // Binding by position is right only because statements use them in the order $1, $2, $3.
        for (int i = 0; i < params.size(); ++i) {
            // QString() is null and becomes SQL NULL; an empty but non-null string is bound as
            // empty text.
            if (params[i].isNull())
                st.bindNull(i + 1);
            else
                st.bind(i + 1, params[i]);
        }
        return st;
    }
    static QString cell(const db::sqlite::Statement& st, int col)
    {
        return st.isNull(col) ? QStringLiteral("<null>") : st.text(col);
    }

    // The statements made on this connection are locals of the methods and are finalized before
    // the session can close it.
    db::sqlite::OwnedConnection m_db;
};

class ReferenceServer : public Server {
public:
    std::unique_ptr<Session> login(bool restricted) override
    {
        // A new connection to the same database file for each call, so two logins are separate
        // sessions over shared data.
        return std::make_unique<ReferenceSession>(m_server.databasePath(),
                                                  restricted ? m_server.restrictedUserName() : m_server.userName(),
                                                  restricted ? m_server.restrictedPassword() : m_server.password());
    }
    QString rolePassword() const override { return m_server.rolePassword(); }
    void setClockOffset(double days) override { m_server.setClockOffset(days); }
    void stageInconsistency(const schema::Inconsistency& row) override { m_server.stageInconsistency(row); }
    void clearStagedInconsistencies() override { m_server.clearStagedInconsistencies(); }
    double sysdateStep() const override { return 0; }

private:
    refserver::TestServer m_server;
};

// ---- PostgreSQL ------------------------------------------------------------------------

class PostgresSession : public Session {
public:
    // Account names arrive in upper case and are lowered for the PostgreSQL role; sys.user_name()
    // is still expected to answer VALTO.
    PostgresSession(const pgserver::ClusterAccess& cluster, const QString& database, const QString& user,
                    const QString& password)
        : m_c(pgserver::connect(cluster, database, user.toLower(), password))
    {
        // Unqualified names are looked up in the oracle schema first. PostgreSQL searches
        // pg_catalog ahead of the path unless the path names it, so it is listed explicitly to put
        // it second.
        pgserver::exec(m_c.get(), QStringLiteral("SET search_path = oracle, pg_catalog, public"));
    }

    Outcome run(const QString& sql, const QStringList& params) override
    {
        try {
            const pgserver::Result r = pgserver::execParams(m_c.get(), sql, params);
            // A statement that returns no result set and a query without rows both count as "<no
            // row>"; failures arrive as EDatabaseError and are handled below.
            if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0)
                return {true, QStringLiteral("<no row>")};
            return {true, cell(r.get(), 0, 0)};
        } catch (const EDatabaseError& e) {
            return {false, e.message()};
        }
    }
    QString rows(const QString& sql) override
    {
        const pgserver::Result r = pgserver::execParams(m_c.get(), sql);
        QStringList out;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            QStringList cells;
            for (int col = 0; col < PQnfields(r.get()); ++col)
                cells << cell(r.get(), row, col);
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char(';'));
    }
    QStringList columns(const QString& sql) override
    {
        // Unlike the reference session, this runs the query to learn its columns; a result with no
        // rows still carries their names.
        const pgserver::Result r = pgserver::execParams(m_c.get(), sql);
        QStringList names;
        for (int col = 0; col < PQnfields(r.get()); ++col)
            names << QString::fromUtf8(PQfname(r.get(), col));
        return names;
    }
    QString userName() override { return run(QStringLiteral("SELECT sys.user_name()"), {}).text; }
    DateTime sysdate() override
    {
        QString text = run(QStringLiteral("SELECT sys.sysdate()::text"), {}).text;
        // Qt's ISO format wants a T between date and time, where PostgreSQL writes a space:
        // 2024-03-05 08:30:15 becomes 2024-03-05T08:30:15.
        text.replace(QLatin1Char(' '), QLatin1Char('T'));
        return DateTime::fromQDateTime(QDateTime::fromString(text, Qt::ISODateWithMs));
    }
    void setSessionClockOffset(double days) override
    {
        // Seventeen significant digits bring a double back unchanged. Parameters travel as text,
        // so the cast tells PostgreSQL which type to read.
        exec(QStringLiteral("SELECT sys.set_session_clock_offset($1::double precision)"), {QString::number(days, 'g', 17)});
    }
    QString inconsistencies() override
    {
        // The server's own text of the date already has the expected shape, so rows() is enough
        // here.
        return rows(QStringLiteral("SELECT codigo_empresa, data, chave, especie, documento, descricao_erro"
                                   " FROM valto_fis.inconsistencia_contabilizacao ORDER BY chave"));
    }

private:
    static QString cell(const PGresult* r, int row, int col)
    {
        // PQgetvalue gives an empty string for NULL as well, so NULL has to be asked for
        // separately.
        return PQgetisnull(r, row, col) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(r, row, col));
    }

    pgserver::Connection m_c;
};

class PostgresServer : public Server {
public:
    // The access is dereferenced without a check, so a cluster must be configured; SetUp builds
    // this object only after PgCluster::available() has said so.
    PostgresServer() : m_cluster(*pgserver::ClusterAccess::fromEnvironment()), m_server(m_source) {}

    std::unique_ptr<Session> login(bool restricted) override
    {
        return std::make_unique<PostgresSession>(m_cluster, m_server.databaseName(),
                                                 restricted ? QStringLiteral("CONSULTA") : QStringLiteral("VALTO"),
                                                 restricted ? m_server.restrictedPassword() : m_server.password());
    }
    QString rolePassword() const override { return m_server.rolePassword(); }
    // Goes through the administrator's connection, as staging does, because it concerns the server
    // and not one session.
    void setClockOffset(double days) override { pgserver::setClockOffset(m_server.admin(), days); }
    void stageInconsistency(const schema::Inconsistency& row) override
    {
        pgserver::stageInconsistency(m_server.admin(), row);
    }
    void clearStagedInconsistencies() override { pgserver::clearStagedInconsistencies(m_server.admin()); }
    // timestamp(0)
    double sysdateStep() const override { return 1; }

private:
    pgserver::ClusterAccess m_cluster;
    // The plant that m_server is built from. Members are initialized in declaration order, so it
    // has to stay above m_server.
    refserver::TestServer m_source;
    PgTestServer m_server;
};

// ---- the suite -------------------------------------------------------------------------

enum class Kind { Reference, Postgres };

// Becomes the last part of the test's name, as in
// BothServers/ServerContract.SysdateIsTheShiftedServerClock/Postgres. googletest accepts letters,
// digits and underscores there, and the names must differ.
std::string kindName(const ::testing::TestParamInfo<Kind>& info)
{
    return info.param == Kind::Reference ? "Reference" : "Postgres";
}

// Tests of one kind share a server, so what they change on it (clock shift, staged rows) lasts
// into the next test. A test therefore sets the server state it depends on, while session state
// starts fresh with each login.
class ServerContract : public ::testing::TestWithParam<Kind> {
protected:
    // One server of each kind for the whole suite: a PostgreSQL plant takes a while to copy.
    static void SetUpTestSuite() { refserver::install(); }
    // Shuts the servers down with the suite instead of leaving them to the destruction of statics
    // at program exit.
    static void TearDownTestSuite()
    {
        reference.reset();
        postgres.reset();
    }

    void SetUp() override
    {
        if (GetParam() == Kind::Reference) {
            // Built by the first test that needs it and kept for the others; a run filtered to one
            // kind does not build the other's server.
            if (!reference)
                reference = std::make_unique<ReferenceServer>();
            // Leaves before the cluster check, so the reference half runs on machines without
            // PostgreSQL.
            return;
        }
        if (!PgCluster::available())
            GTEST_SKIP() << PgCluster::skipReason().toStdString();
        if (!postgres)
            postgres = std::make_unique<PostgresServer>();
    }

    // Counts on SetUp having filled the pointer. When SetUp skips, the test body is not run, so
    // the empty PostgreSQL pointer is not dereferenced.
    Server& server() { return GetParam() == Kind::Reference ? *reference : *postgres; }

    // SYSDATE of the session lies within the local clock around the call shifted by offsetDays,
    // give or take the server's step.
    void expectSysdate(Session& session, double offsetDays)
    {
        // Seconds to days, the unit of the other values: a step of 1 second is 1/86400, about
        // 0.0000116 day.
        const double step = server().sysdateStep() / 86400.0;
        // The local clock is read on both sides of the call, so the allowed range grows with the
        // time the call takes and a slow server does not fail the test.
        const double before = DateTime::now().days();
        const double got = session.sysdate().days();
        const double after = DateTime::now().days();
        EXPECT_GE(got, before + offsetDays - step);
        EXPECT_LE(got, after + offsetDays + step);
    }

    // Held in statics because googletest makes a new fixture object for every test.
    static inline std::unique_ptr<Server> reference;
    static inline std::unique_ptr<Server> postgres;
};

TEST_P(ServerContract, SysdateIsTheShiftedServerClock)
{
    // The server is shared, so the shift is set and not assumed to be zero.
    server().setClockOffset(0);
    std::unique_ptr<Session> a = server().login();
    std::unique_ptr<Session> b = server().login();
    expectSysdate(*a, 0);
    // Session a is already open here, so the next check shows that the server's shift reaches
    // running sessions and not just new logins.
    server().setClockOffset(0.125);
    expectSysdate(*a, 0.125);
    // A session's own shift adds to the server's and stays in that session.
    b->setSessionClockOffset(-1);
    // 0.125 - 1 is -0.875, so b must read 21 hours behind the local clock while a stays 3 hours
    // ahead.
    expectSysdate(*b, 0.125 - 1);
    expectSysdate(*a, 0.125);
    // Put back for the tests that follow on the same server.
    server().setClockOffset(0);
    // Whole seconds are promised only where the step is a second. The reference server's step is
    // 0, so its milliseconds may be anything.
    if (server().sysdateStep() >= 1) {
        EXPECT_EQ(a->sysdate().toQDateTime().time().msec(), 0);
    }
}

// One table for both servers: the wording rules are the shared schema's (both servers load
// them), PostgreSQL adds rows for its own texts.
TEST_P(ServerContract, ErrorWordingOfRawTexts)
{
    struct Case {
        const char* raw;
        const char* wording;
        bool postgresOnly = false;   // a text only PostgreSQL raises, worded by its own rows
    };
    // Known codes and texts get a fixed wording. ORA-20001 and ORA-20005 keep their own message,
    // cut before ORA-06512 whether a line break or a space precedes it. Unknown texts keep their
    // first line behind the standard heading, and blank ones get a sentence of their own.
    const Case cases[] = {
        {"ORA-00001: unique constraint (VALTO.PK_X) violated", "Registro já cadastrado. Verifique os dados informados."},
        {"UNIQUE constraint failed: valto_fis__empresa.codigo_empresa", "Registro já cadastrado. Verifique os dados informados."},
        {"ORA-01017: invalid username/password; logon denied", "Usuário ou senha do banco de dados inválidos."},
        {"ORA-20001: Lote bloqueado para expedição\nORA-06512: at line 3", "Lote bloqueado para expedição"},
        {"ORA-20005: Pedido cancelado ORA-06512: at \"VALTO.PKG\"", "Pedido cancelado"},
        {"ORA-01979: x", "Senha da função de acesso ao sistema inválida. Contate o administrador."},
        {"ORA-01979: missing or invalid password for role 'VALTO_USER'",
         "Senha da função de acesso ao sistema inválida. Contate o administrador."},
        {"function valto.nao_existe() does not exist", "Erro não previsto pelo sistema:\nfunction valto.nao_existe() does not exist"},
        {"Something odd happened\nsecond line", "Erro não previsto pelo sistema:\nSomething odd happened"},
        {"Something odd happened\r\nsecond line", "Erro não previsto pelo sistema:\nSomething odd happened"},
        {"   ", "Ocorreu um erro sem descrição."},
        {" \n ", "Ocorreu um erro sem descrição."},
        {"relation \"valto_pcp.nao_existe\" does not exist", "Tabela ou visão inexistente.", true},
        {"column \"nao_existe\" does not exist", "Coluna inexistente.", true},
        {"column \"nome\" of relation \"almoxarifado\" does not exist", "Coluna inexistente.", true},
        {"duplicate key value violates unique constraint \"empresa_pkey\"",
         "Registro já cadastrado. Verifique os dados informados.", true},
        {"canceling statement due to lock timeout", "Registro em uso por outro usuário. Tente novamente.", true},
        {"terminating connection due to administrator command",
         "Conexão com o banco de dados perdida. Entre novamente no sistema.", true},
        {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally",
         "Conexão com o banco de dados perdida. Entre novamente no sistema.", true},
        {"null value in column \"nome\" of relation \"almoxarifado\" violates not-null constraint",
         "Campo obrigatório não informado.", true},
        {"invalid input syntax for type integer: \"abc\"", "Número inválido.", true},
    };
    // Before the role: the error being worded may be the role's own.
    std::unique_ptr<Session> a = server().login();
    // The raw text is bound as a parameter, so its quotes and line breaks need no escaping.
    const QString word = QStringLiteral("SELECT valto.pkg_erro__mensagem_erro($1)");
    for (const Case& c : cases) {
        if (c.postgresOnly && GetParam() != Kind::Postgres)
            continue;
        SCOPED_TRACE(c.raw);
        // If the call itself failed, text would hold that error and the comparison would show it,
        // so ok is not checked separately.
        EXPECT_EQ(a->run(word, {QString::fromUtf8(c.raw)}).text, QString::fromUtf8(c.wording));
    }
    // NULL is worded like a blank text; it stands outside the table because a Case holds a C
    // string.
    EXPECT_EQ(a->run(word, {QString()}).text, QStringLiteral("Ocorreu um erro sem descrição."));
}

TEST_P(ServerContract, RecordedInconsistenciesArePerSessionAndNeedTheRole)
{
    // Staged rows live on the shared server, so any left by another test would be recorded too.
    server().clearStagedInconsistencies();
    // Odd minutes and seconds, so that a date cut to the day or the minute would show.
    const DateTime day = DateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15)));
    // Staged in the order 4242, 7, 11 but expected as 7, 11, 4242: this tells a numeric sort of
    // chave from the staging order and from a text sort, which would give 11, 4242, 7.
    server().stageInconsistency({1, day, 4242, QStringLiteral("NF"), QStringLiteral("12345"), QStringLiteral("Conta contábil sem vínculo")});
    server().stageInconsistency({2, day, 7, QStringLiteral("CTE"), QStringLiteral("9"), QStringLiteral("Centro de custo inativo")});
    // Three hundred characters, expected back at full length, so a description cut on its way into
    // the session's table would be noticed.
    server().stageInconsistency({2, day, 11, QStringLiteral("CT-E"), QStringLiteral("456"), QString(300, QLatin1Char('x'))});

    std::unique_ptr<Session> a = server().login();
    std::unique_ptr<Session> b = server().login();
    const QString grava = QStringLiteral("SELECT valto_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    const QString zera = QStringLiteral("SELECT valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    // Staging alone must show nothing in a session; the rows appear once that session records
    // them.
    EXPECT_EQ(a->inconsistencies(), QString());
    // Recording copies plant data: the role's right.
    for (const QString& routine : {grava, zera}) {
        // Both routines are tried before the role is taken, and the refusal must carry the same
        // Oracle code on either server.
        const Outcome refused = a->run(routine);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.text.contains(QLatin1String("ORA-01031"))) << qPrintable(refused.text);
    }
    // Both sessions take the role, so when b is later found empty the reason is that it has
    // recorded nothing, not that it lacks the right.
    for (Session* s : {a.get(), b.get()})
        s->exec(QStringLiteral("SELECT sys.set_role('VALTO_USER', $1)"), {server().rolePassword()});
    a->exec(grava);
    // SELECT * pins the names of the columns and their order, which callers reading by position
    // depend on.
    EXPECT_EQ(a->columns(QStringLiteral("SELECT * FROM valto_fis.inconsistencia_contabilizacao")),
              (QStringList{QStringLiteral("codigo_empresa"), QStringLiteral("data"), QStringLiteral("chave"),
                           QStringLiteral("especie"), QStringLiteral("documento"), QStringLiteral("descricao_erro")}));
    EXPECT_EQ(a->inconsistencies(), QStringLiteral("2|2024-03-05 08:30:15|7|CTE|9|Centro de custo inativo;"
                                                   "2|2024-03-05 08:30:15|11|CT-E|456|")
                                        + QString(300, QLatin1Char('x'))
                                        + QStringLiteral(";1|2024-03-05 08:30:15|4242|NF|12345|Conta contábil sem vínculo"));
    EXPECT_EQ(b->inconsistencies(), QString());

    // Now b has its own three rows. Emptying a's must leave them in place, which the count below
    // checks.
    b->exec(grava);
    a->exec(zera);
    EXPECT_EQ(a->inconsistencies(), QString());
    // Not count(*): on its session tables the reference server asks for the role there.
    EXPECT_EQ(b->run(QStringLiteral("SELECT count(chave) FROM valto_fis.inconsistencia_contabilizacao")).text,
              QStringLiteral("3"));

    // Nothing staged: nothing recorded.
    server().clearStagedInconsistencies();
    // Session a was emptied above, so any row found now would have come from this call.
    a->exec(grava);
    EXPECT_EQ(a->inconsistencies(), QString());
}

TEST_P(ServerContract, CompanyAndNlsMarksArePerSession)
{
    std::unique_ptr<Session> a = server().login();
    std::unique_ptr<Session> b = server().login();
    const QString get = QStringLiteral("SELECT valto.pkg_valto__get_empresa()");
    const QString set = QStringLiteral("SELECT valto.pkg_valto__set_empresa($1)");
    const QString state = QStringLiteral("SELECT sys.session_state()");
    // A session that has chosen no company answers NULL, and the state shows nothing after
    // "empresa=".
    EXPECT_EQ(a->run(get).text, QStringLiteral("<null>"));
    EXPECT_EQ(a->run(state).text, QStringLiteral("role=0;nls=0;empresa="));
    struct Case {
        QString value;     // null QString: SQL NULL
        const char* got;
        const char* state;
    };
    // Zero, a negative number and NULL all clear the company. Each stands after a value that was
    // kept (1.5, 7, 8), so the clearing has something to remove; a call that did nothing would
    // leave the old value and fail.
    const Case cases[] = {
        {QStringLiteral("2"), "2", "role=0;nls=0;empresa=2"},
        {QStringLiteral("1.5"), "1.5", "role=0;nls=0;empresa=1.5"},
        {QStringLiteral("0"), "<null>", "role=0;nls=0;empresa="},
        {QStringLiteral("7"), "7", "role=0;nls=0;empresa=7"},
        {QStringLiteral("-3"), "<null>", "role=0;nls=0;empresa="},
        {QStringLiteral("8"), "8", "role=0;nls=0;empresa=8"},
        {QString(), "<null>", "role=0;nls=0;empresa="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.value.isNull() ? QStringLiteral("null") : c.value));
        // Clearing is not an error: the call must succeed even for the values that are not kept.
        ASSERT_TRUE(a->run(set, {c.value}).ok);
        EXPECT_EQ(a->run(get).text, QString::fromUtf8(c.got));
        EXPECT_EQ(a->run(state).text, QString::fromUtf8(c.state));
    }
    // The last case left the company empty, so one is set again to show that taking the role and
    // setting the NLS parameters leave it alone.
    a->exec(set, {QStringLiteral("2")});
    a->exec(QStringLiteral("SELECT sys.set_role('VALTO_USER', $1)"), {server().rolePassword()});
    EXPECT_EQ(a->run(state).text, QStringLiteral("role=1;nls=0;empresa=2"));
    a->exec(QStringLiteral("SELECT valto.set_nls_parameters()"));
    EXPECT_EQ(a->run(state).text, QStringLiteral("role=1;nls=1;empresa=2"));
    // Session b was open all along and has set nothing, so its marks must still be the initial
    // ones.
    EXPECT_EQ(b->run(get).text, QStringLiteral("<null>"));
    EXPECT_EQ(b->run(state).text, QStringLiteral("role=0;nls=0;empresa="));
    // Text that is no number must fail and not pass as a cleared company. Just the failure is
    // checked, not its wording.
    EXPECT_FALSE(a->run(QStringLiteral("SELECT valto.pkg_valto__set_empresa('abc')")).ok);
}

TEST_P(ServerContract, UserNameAndPermittedCompaniesFollowTheAccount)
{
    std::unique_ptr<Session> full = server().login();
    std::unique_ptr<Session> restricted = server().login(true);
    // Both accounts take the same role, so the difference in companies below comes from the
    // account alone.
    for (Session* s : {full.get(), restricted.get()})
        s->exec(QStringLiteral("SELECT sys.set_role('VALTO_USER', $1)"), {server().rolePassword()});
    EXPECT_EQ(full->userName(), QStringLiteral("VALTO"));
    EXPECT_EQ(restricted->userName(), QStringLiteral("CONSULTA"));
    // The query names no account or company; the view itself narrows the rows to those of the
    // session's user.
    const QString q = QStringLiteral("SELECT codigo_empresa FROM valto.empresas_permitidas ORDER BY 1");
    EXPECT_EQ(full->rows(q), QStringLiteral("1;2"));
    EXPECT_EQ(restricted->rows(q), QStringLiteral("1"));
    EXPECT_EQ(full->columns(QStringLiteral("SELECT * FROM valto.empresas_permitidas")),
              QStringList{QStringLiteral("codigo_empresa")});
}

TEST_P(ServerContract, SessionRowsBelongToTheirSession)
{
    std::unique_ptr<Session> a = server().login();
    std::unique_ptr<Session> b = server().login();
    // Parameters are the name, the text value and the numeric value, in the order of the table's
    // columns.
    const QString insert = QStringLiteral("SELECT valto.valto_session__insert($1, $2, $3)");
    a->exec(insert, {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1"), QStringLiteral("1")});
    // The null QString leaves n_value NULL, which rows() shows as "<null>".
    a->exec(insert, {QStringLiteral("USUARIO"), QStringLiteral("ANA"), QString()});
    // The same name as in a's session with other values: the two must neither clash nor overwrite
    // each other.
    b->exec(insert, {QStringLiteral("USUARIO"), QStringLiteral("BIA"), QStringLiteral("2.5")});

    const QString all = QStringLiteral("SELECT * FROM valto.valto_session ORDER BY name");
    EXPECT_EQ(a->columns(all), (QStringList{QStringLiteral("name"), QStringLiteral("c_value"), QStringLiteral("n_value")}));
    EXPECT_EQ(a->rows(all), QStringLiteral("*BDE*LANGUAGE|1|1;USUARIO|ANA|<null>"));
    EXPECT_EQ(b->rows(all), QStringLiteral("USUARIO|BIA|2.5"));
    EXPECT_EQ(a->run(QStringLiteral("SELECT count(name) FROM valto.valto_session")).text, QStringLiteral("2"));

    // Writes reach only the writer's own rows; LIKE takes the pattern as Oracle does.
    b->exec(QStringLiteral("SELECT valto.valto_session__delete('USU%')"));
    // Session a also has a USUARIO row matching 'USU%', so its survival shows that the delete
    // stayed within b.
    EXPECT_EQ(a->rows(all), QStringLiteral("*BDE*LANGUAGE|1|1;USUARIO|ANA|<null>"));
    EXPECT_EQ(b->rows(all), QString());
    // Lower case must not match *BDE*LANGUAGE, so both rows stay. SQLite's own LIKE ignores the
    // case of ASCII letters by default, which makes this a real difference to guard.
    a->exec(QStringLiteral("SELECT valto.valto_session__delete('*bde*%')"));
    EXPECT_EQ(a->run(QStringLiteral("SELECT count(name) FROM valto.valto_session")).text, QStringLiteral("2"));
    // A NULL pattern removes all of the session's rows, where a plain LIKE NULL would match none.
    a->exec(QStringLiteral("SELECT valto.valto_session__delete(NULL)"));
    EXPECT_EQ(a->rows(all), QString());
}

// Runs each TEST_P above once per kind, with kindName supplying the ending of the name.
INSTANTIATE_TEST_SUITE_P(BothServers, ServerContract, ::testing::Values(Kind::Reference, Kind::Postgres), kindName);

} // namespace server_contract
