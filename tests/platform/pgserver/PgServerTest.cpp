// What only the PostgreSQL server has of the contract, exercised on raw libpq sessions of the
// accounts (what both servers share: tests/servers/ServerContractTest.cpp). Needs a
// running cluster (scripts/pg-cluster.sh start DIR; eval "$(scripts/pg-cluster.sh env DIR)");
// without VALTO_PG_HOST every test is skipped. Each run makes its own database and login roles
// with unique names and drops them at the end.

#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/pgserver/Server.h"
#include "platform/refserver/Server.h"
#include "platform/schema/Schema.h"
#include "support/PgCluster.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace valto;
using namespace valto::pgserver;

namespace {

// What one statement gave: the first column of the first row ("<null>", "<no row>") or the
// error's message and SQLSTATE. A null QString parameter is SQL NULL.
struct Outcome {
    bool ok = false;
    QString text;
    QString state;
};

Outcome run(PGconn* c, const QString& sql, const QStringList& params = {})
{
    std::vector<QByteArray> utf8;
    std::vector<const char*> values;
    utf8.reserve(params.size());
    for (const QString& p : params) {
        utf8.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : utf8.back().constData());
    }
    const Result r(PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                                nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK)
        return {true, QStringLiteral("<no row>"), {}};
    if (status != PGRES_TUPLES_OK)
        return {false, errorMessage(c, r.get()), sqlState(r.get())};
    if (PQntuples(r.get()) == 0)
        return {true, QStringLiteral("<no row>"), {}};
    if (PQgetisnull(r.get(), 0, 0))
        return {true, QStringLiteral("<null>"), {}};
    return {true, QString::fromUtf8(PQgetvalue(r.get(), 0, 0)), {}};
}

// Every row of a result, columns joined by '|', rows by ';'.
QString rows(PGconn* c, const QString& sql)
{
    const Result r = execParams(c, sql);
    QStringList out;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        QStringList cells;
        for (int col = 0; col < PQnfields(r.get()); ++col)
            cells << (PQgetisnull(r.get(), row, col) ? QStringLiteral("<null>")
                                                     : QString::fromUtf8(PQgetvalue(r.get(), row, col)));
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}


QString uniqueSuffix()
{
    return QStringLiteral("%1x%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::system()->bounded(1 << 30), 0, 36);
}

// One database per run, shared by the tests: schema, the fixture plant copied from a
// reference database, role VALTO_USER and two accounts (companies 1+2 and 1).
struct Cluster {
    ClusterAccess access;
    QString database;
    QString user;             // as the settings spell it: upper case
    QString restrictedUser;
    QString password = refserver::generatePassword(16);
    QString restrictedPassword = refserver::generatePassword(16);
    QString rolePassword = refserver::generatePassword(29);
    Connection admin;
    std::unique_ptr<refserver::TestServer> source;
};

Cluster* g_cluster = nullptr;
std::optional<QString> g_setupError;

class PgServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::optional<ClusterAccess> access = ClusterAccess::fromEnvironment();
        if (!access)
            return;
        auto cluster = std::make_unique<Cluster>();
        cluster->access = *access;
        const QString suffix = uniqueSuffix();
        cluster->database = QStringLiteral("valto_test_%1").arg(suffix);
        cluster->user = QStringLiteral("T%1_VALTO").arg(suffix).toUpper();
        cluster->restrictedUser = QStringLiteral("T%1_CONSULTA").arg(suffix).toUpper();
        try {
            cluster->source = std::make_unique<refserver::TestServer>();
            // What COPY's text format must escape, and a fractional number.
            cluster->source->exec(QStringLiteral(
                "UPDATE valto_mat__material SET descricao = 'Tab\there, back\\slash' || char(10) || 'line'"
                " WHERE codigo_material = (SELECT min(codigo_material) FROM valto_mat__material);"
                "UPDATE valto_pcp__lote_entrada SET peso = 123.456"
                " WHERE id_lote_entrada = (SELECT min(id_lote_entrada) FROM valto_pcp__lote_entrada);"));
            const QList<schema::Account> accounts = {
                {cluster->user, cluster->password, {1, 2}},
                {cluster->restrictedUser, cluster->restrictedPassword, {1}},
            };
            cluster->admin = createPlantDatabase(cluster->access, cluster->database, cluster->rolePassword, accounts,
                                                 cluster->source->admin());
            g_cluster = cluster.release();
        } catch (const Exception& e) {
            g_setupError = e.message().isEmpty() ? QStringLiteral("(no message)") : e.message();
            // The database went with the failure; login roles are the cluster's.
            try {
                Connection server = connectAdmin(cluster->access, QStringLiteral("postgres"));
                dropAccount(server.get(), cluster->user);
                dropAccount(server.get(), cluster->restrictedUser);
            } catch (const Exception&) {
            }
        }
    }

    static void TearDownTestSuite()
    {
        if (!g_cluster)
            return;
        std::unique_ptr<Cluster> cluster(g_cluster);
        g_cluster = nullptr;
        dropAccount(cluster->admin.get(), cluster->user);
        dropAccount(cluster->admin.get(), cluster->restrictedUser);
        cluster->admin.reset();
        dropDatabase(cluster->access, cluster->database);
    }

    void SetUp() override
    {
        if (g_setupError)
            FAIL() << "setting up the test database: " << qPrintable(*g_setupError);
        if (!g_cluster)
            GTEST_SKIP() << qPrintable(valto::testing::PgCluster::skipReason());
    }

    PGconn* admin() { return g_cluster->admin.get(); }

    // A session of an account as the driver opens it.
    Connection login(bool restricted = false)
    {
        Connection c = connect(g_cluster->access, g_cluster->database,
                               restricted ? g_cluster->restrictedUser.toLower() : g_cluster->user.toLower(),
                               restricted ? g_cluster->restrictedPassword : g_cluster->password);
        exec(c.get(), QStringLiteral("SET search_path = oracle, pg_catalog, public"));
        return c;
    }
    Connection loginWithRole(bool restricted = false)
    {
        Connection c = login(restricted);
        execParams(c.get(), QStringLiteral("SELECT sys.set_role('VALTO_USER', $1::text)"), {g_cluster->rolePassword});
        return c;
    }
};

TEST_F(PgServerTest, DataTablesAnswerOnlyAfterTheRolePasswordInThatSession)
{
    Connection a = login();
    // Before the role every data table yields no rows, whatever it holds (the driver turns
    // that into ORA-01031 before the statement runs).
    for (const QString& table : schema::tableNames()) {
        SCOPED_TRACE(qPrintable(table));
        EXPECT_EQ(run(a.get(), QStringLiteral("SELECT count(*) FROM %1").arg(table.toLower())).text, QStringLiteral("0"));
    }
    EXPECT_EQ(run(a.get(), QStringLiteral("SELECT count(*) FROM valto.empresas_permitidas")).text, QStringLiteral("0"));

    struct Attempt {
        const char* role;
        const char* password;   // nullptr: the right one
        const char* message;
        const char* state;
    };
    const Attempt refused[] = {
        {"VALTO_USER", "WRONG", "ORA-01979: missing or invalid password for role 'VALTO_USER'", "28P01"},
        {"VALTO_USER", "", "ORA-01979: missing or invalid password for role 'VALTO_USER'", "28P01"},
        {"DBA", nullptr, "ORA-01924: role 'DBA' not granted or does not exist", "42501"},
    };
    for (const Attempt& t : refused) {
        SCOPED_TRACE(t.message);
        const QString password = t.password ? QString::fromUtf8(t.password) : g_cluster->rolePassword;
        const Outcome o = run(a.get(), QStringLiteral("SELECT sys.set_role($1::text, $2::text)"),
                                 {QString::fromUtf8(t.role), password});
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.text, QString::fromUtf8(t.message));
        EXPECT_EQ(o.state, QString::fromUtf8(t.state));
        EXPECT_EQ(run(a.get(), QStringLiteral("SELECT count(*) FROM valto_pcp.linha_producao")).text, QStringLiteral("0"));
    }

    // Role names ignore case, as Oracle's do.
    const Outcome enabled = run(a.get(), QStringLiteral("SELECT sys.set_role($1::text, $2::text)"),
                                {QStringLiteral(" valto_user "), g_cluster->rolePassword});
    EXPECT_TRUE(enabled.ok) << qPrintable(enabled.text);
    EXPECT_EQ(run(a.get(), QStringLiteral("SELECT count(*) FROM valto_pcp.linha_producao")).text, QStringLiteral("4"));

    // Another session of the same account has not given the password.
    Connection b = login();
    EXPECT_EQ(run(b.get(), QStringLiteral("SELECT count(*) FROM valto_pcp.linha_producao")).text, QStringLiteral("0"));
    EXPECT_EQ(run(b.get(), QStringLiteral("SELECT sys.session_state()")).text, QStringLiteral("role=0;nls=0;empresa="));
}

TEST_F(PgServerTest, RoleCheckLeavesThePlannersRowEstimatesAlone)
{
    // Join order follows these estimates: a check that looked selective would skew them.
    Connection a = loginWithRole();
    auto estimate = [](PGconn* c) {
        const QString plan = run(c, QStringLiteral("EXPLAIN SELECT * FROM valto_pcp.quarteio")).text;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("rows=(\\d+)")).match(plan);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    const double unchecked = estimate(admin());
    ASSERT_GT(unchecked, 10);
    EXPECT_GT(estimate(a.get()), 0.9 * unchecked);
}

TEST_F(PgServerTest, AccountsCannotReachSecretsSessionMarksOrWrites)
{
    Connection a = loginWithRole();
    const char* const denied[] = {
        "SELECT count(*) FROM sys.papel",
        "SELECT count(*) FROM sys.role_session",
        "SELECT count(*) FROM sys.session_row",
        "INSERT INTO sys.role_session (pid, started) VALUES (pg_backend_pid(), now())",
        "SELECT rolpassword FROM pg_catalog.pg_authid",
        "DELETE FROM valto_pcp.linha_producao",
        "UPDATE valto.server_clock SET offset_days = 10",
        "INSERT INTO valto.usuario_empresa (usuario, codigo_empresa) VALUES (sys.user_name(), 3)",
        "SELECT count(*) FROM sys_data.valto_pcp__linha_producao",
        // The session rows are the routines' to write.
        "INSERT INTO valto.valto_session (name, c_value, n_value) VALUES ('a', 'b', 1)",
        "UPDATE valto.valto_session SET c_value = 'x'",
        "DELETE FROM valto_fis.inconsistencia_contabilizacao",
        "SELECT sys_crypto.gen_salt('bf')",
        // The server never logs this account's bound values (the role password among them).
        "SET log_parameter_max_length = -1",
    };
    for (const char* sql : denied) {
        SCOPED_TRACE(sql);
        const Outcome o = run(a.get(), QString::fromUtf8(sql));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.state, QStringLiteral("42501")) << qPrintable(o.text);
    }
    EXPECT_EQ(run(a.get(), QStringLiteral("SHOW log_parameter_max_length")).text, QStringLiteral("0"));
    EXPECT_EQ(run(a.get(), QStringLiteral("SHOW log_parameter_max_length_on_error")).text, QStringLiteral("0"));
    // The role's password is kept only as a salted hash.
    const QString stored = run(admin(), QStringLiteral("SELECT hash FROM sys.papel WHERE papel = 'VALTO_USER'")).text;
    EXPECT_TRUE(stored.startsWith(QLatin1String("$2a$"))) << qPrintable(stored);
    EXPECT_FALSE(stored.contains(g_cluster->rolePassword));

    // A superuser is no account: its password is not the module's to change.
    EXPECT_THROW(setAccount(admin(), g_cluster->access.adminUser, QStringLiteral("X")), EInvalidArgument);
    EXPECT_THROW(createDatabase(g_cluster->access, g_cluster->database), EInvalidArgument);
}



// Session rows per session: the contract's (tests/servers/ServerContractTest.cpp). Here
// PostgreSQL's own keeping of them: rows keyed by the backend's pid outlive their session
// until a session next enables the role.
TEST_F(PgServerTest, RowsOfAnEndedSessionAreClearedWhenTheRoleIsNextEnabled)
{
    Connection a = login();
    Connection b = login();
    execParams(a.get(), QStringLiteral("SELECT valto.valto_session__insert($1, $2, $3)"),
               {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1"), QStringLiteral("1")});

    // The rows of an ended session are cleared when a session next enables the role.
    const QString pidA = run(a.get(), QStringLiteral("SELECT pg_backend_pid()")).text;
    a.reset();
    for (int i = 0; i < 50 && run(admin(), QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1::int"),
                                  {pidA}).text != QLatin1String("0"); ++i)
        QThread::msleep(20);
    execParams(b.get(), QStringLiteral("SELECT sys.set_role('VALTO_USER', $1::text)"), {g_cluster->rolePassword});
    EXPECT_EQ(run(admin(), QStringLiteral("SELECT count(*) FROM sys.session_row WHERE pid = $1::int"), {pidA}).text,
              QStringLiteral("0"));
}



// The wording of raw texts is the contract's (tests/servers/ServerContractTest.cpp); here the
// server's own errors, as raised, find their rows.
TEST_F(PgServerTest, ErrorWordingOfTheServersOwnRaisedTexts)
{
    Connection a = login();
    const QString word = QStringLiteral("SELECT valto.pkg_erro__mensagem_erro($1::text)");
    const struct {
        const char* sql;
        const char* wording;
    } raised[] = {
        {"SELECT * FROM valto_pcp.nao_existe", "Tabela ou visão inexistente."},
        {"SELECT count(*) FROM sys.papel", "Usuário sem permissão para executar esta operação."},
        {"SELECT 1 / 0", "Divisão por zero."},
    };
    for (const auto& r : raised) {
        SCOPED_TRACE(r.sql);
        const Outcome failure = run(a.get(), QString::fromUtf8(r.sql));
        ASSERT_FALSE(failure.ok);
        EXPECT_EQ(run(a.get(), word, {failure.text}).text, QString::fromUtf8(r.wording));
    }
}

TEST_F(PgServerTest, CopiedPlantHasTheSourcesRows)
{
    sqlite3* source = g_cluster->source->admin();
    for (const QString& table : schema::dataTableNames()) {
        SCOPED_TRACE(qPrintable(table));
        const QString sqliteName = table.toLower().replace(QLatin1Char('.'), QLatin1String("__"));
        db::sqlite::Statement count(source, QStringLiteral("SELECT count(*) FROM %1").arg(sqliteName));
        ASSERT_TRUE(count.step());
        EXPECT_EQ(run(admin(), QStringLiteral("SELECT count(*) FROM %1").arg(table.toLower())).text,
                  QString::number(count.integer(0)));
    }
    EXPECT_GT(run(admin(), QStringLiteral("SELECT count(*) FROM valto_pcp.quarteio")).text.toInt(), 0);

    // Dates to the second, every shipping row.
    QStringList expected;
    db::sqlite::Statement dates(source, QStringLiteral(
        "SELECT id_item_pedido_lote, data_movimentacao FROM valto_ven__item_pedido_lote ORDER BY 1"));
    while (dates.step())
        expected << QStringLiteral("%1|%2").arg(dates.integer(0)).arg(
            DateTime(dates.real(1)).toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(rows(admin(), QStringLiteral("SELECT id_item_pedido_lote, data_movimentacao FROM valto_ven.item_pedido_lote ORDER BY 1")),
              expected.join(QLatin1Char(';')));

    // Logos byte for byte, and a company without one.
    db::sqlite::Statement logos(source, QStringLiteral("SELECT codigo_empresa, logotipo FROM valto_fis__empresa ORDER BY 1"));
    QStringList logoDigests;
    while (logos.step())
        logoDigests << QStringLiteral("%1|%2").arg(logos.integer(0)).arg(
            logos.isNull(1) ? QStringLiteral("<null>")
                            : QString::fromLatin1(QCryptographicHash::hash(logos.blob(1), QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(rows(admin(), QStringLiteral("SELECT codigo_empresa, md5(logotipo) FROM valto_fis.empresa ORDER BY 1")),
              logoDigests.join(QLatin1Char(';')));
    EXPECT_TRUE(logoDigests.join(QLatin1Char(';')).contains(QLatin1String("<null>")));

    // Text with accents and fractional numbers survive the copy.
    EXPECT_EQ(run(admin(), QStringLiteral("SELECT razao_social FROM valto_fis.empresa WHERE codigo_empresa = 2")).text,
              QStringLiteral("Frigorífico São João S.A."));
    db::sqlite::Statement text(source, QStringLiteral(
        "SELECT codigo_material, descricao FROM valto_mat__material ORDER BY 1 LIMIT 1"));
    ASSERT_TRUE(text.step());
    EXPECT_TRUE(text.text(1).contains(QLatin1Char('\t')));
    EXPECT_EQ(run(admin(), QStringLiteral("SELECT descricao FROM valto_mat.material WHERE codigo_material = $1::int"),
                  {QString::number(text.integer(0))}).text,
              text.text(1));
    db::sqlite::Statement weight(source, QStringLiteral(
        "SELECT id_lote_entrada, peso FROM valto_pcp__lote_entrada WHERE peso IS NOT NULL ORDER BY 1 LIMIT 1"));
    ASSERT_TRUE(weight.step());
    EXPECT_EQ(run(admin(), QStringLiteral("SELECT peso FROM valto_pcp.lote_entrada WHERE id_lote_entrada = $1::int"),
                  {QString::number(weight.integer(0))}).text.toDouble(),
              weight.real(1));
}

TEST_F(PgServerTest, PlantWithBrokenReferencesIsRefusedAndLeavesNoDatabase)
{
    // SQLite leaves foreign keys unchecked by default; the copy checks them all.
    refserver::TestServer source(refserver::TestServer::Content::Empty);
    source.exec(QStringLiteral(
        "INSERT INTO valto_fis__empresa (codigo_empresa, razao_social) VALUES (1, 'A');"
        "INSERT INTO valto_pcp__linha_producao (id_linha_producao, descricao, codigo_empresa) VALUES (1, 'L', 1);"
        "INSERT INTO valto_pcp__quarteio (id_quarteio, id_registro_abate, banda, id_lote_entrada, id_linha_producao)"
        " VALUES (1, 999, 1, 999, 1);"));
    const QString name = QStringLiteral("valto_test_%1").arg(uniqueSuffix());
    try {
        createPlantDatabase(g_cluster->access, name, QStringLiteral("X"), {}, source.admin());
        ADD_FAILURE() << "a plant with orphan rows was copied";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("violates foreign key constraint"))) << qPrintable(e.message());
    }
    EXPECT_EQ(run(admin(), QStringLiteral("SELECT count(*) FROM pg_catalog.pg_database WHERE datname = $1"), {name}).text,
              QStringLiteral("0"));
    // The copied plant keeps its keys checked.
    const Outcome orphan = run(admin(), QStringLiteral(
        "INSERT INTO valto_pcp.quarteio (id_quarteio, id_registro_abate, banda, id_lote_entrada, id_linha_producao)"
        " VALUES (-1, -1, 1, -1, 10)"));
    EXPECT_EQ(orphan.state, QStringLiteral("23503")) << qPrintable(orphan.text);
}

} // namespace
