// What only the reference server has of the contract, exercised on raw SQLite connections
// opened the way the engine's driver opens them (initializeConnection is what the driver's
// initializer runs). What both servers share: tests/servers/ServerContractTest.cpp.

#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/db/SqliteDriver.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"
#include "support/TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>
#include <variant>

using namespace valto;
using namespace valto::refserver;

namespace {

// The first column of the first row as text ("<null>" for NULL), or the error text.
struct Outcome {
    // False only when the statement raised EDatabaseError; a NULL or an empty result still counts
    // as success, and text then holds a marker such as "<no row>".
    bool ok;
    QString text;
};

// Turns both refusal and success into a value, so a test can compare them side by side. Only
// EDatabaseError is caught; any other exception leaves the helper and fails the test.
Outcome scalar(sqlite3* db, const QString& sqlText)
{
    try {
        // The statement is constructed inside the try because a refusal can come up while the SQL
        // is being prepared, before there is a row to step to.
        db::sqlite::Statement st(db, sqlText);
        if (!st.step())
            return {true, QStringLiteral("<no row>")};
        return {true, st.isNull(0) ? QStringLiteral("<null>") : st.text(0)};
    } catch (const EDatabaseError& e) {
        return {false, e.message()};
    }
}

// GoogleTest builds a new fixture for each test, so accounts, rows or file damage left by one test
// don't reach the next. The connections are locals of the test bodies and close before the server
// member is destroyed.
class ServerTest : public ::testing::Test {
protected:
    // Logs on but takes no role, which is the state the refusal tests start from. A failed logon
    // leaves as an exception.
    db::sqlite::OwnedConnection connect(const QString& user, const QString& password)
    {
        db::sqlite::OwnedConnection c = db::sqlite::open(server.databasePath(), false);
        initializeConnection(c.get(), user, password);
        return c;
    }
    // The role belongs to the connection that asked for it: a session from connect() open at the
    // same time stays without it.
    db::sqlite::OwnedConnection connectWithRole(const QString& user, const QString& password)
    {
        db::sqlite::OwnedConnection c = connect(user, password);
        // The password is spliced into a quoted SQL literal; that works because role passwords
        // consist of capitals and digits, which SettingsFileIsPrivateAndMatchesTheServer checks.
        db::sqlite::exec(c.get(), QStringLiteral("SELECT sys__set_role('VALTO_USER', '%1')").arg(server.rolePassword()));
        return c;
    }
    db::sqlite::OwnedConnection main() { return connectWithRole(server.userName(), server.password()); }

    TestServer server;
};

TEST_F(ServerTest, LogonChecksAccountAndPassword)
{
    struct Case {
        QString user, password;
        bool accepted;
    };
    // The refused rows vary the account or the password, and the loop expects the same message
    // from them, so the reply doesn't tell an unknown account from a wrong password.
    const Case cases[] = {
        {server.userName(), server.password(), true},
        {server.userName().toLower(), server.password(), true},   // account names ignore case
        {server.userName(), server.password().toLower(), false},  // passwords do not
        {server.userName(), QString(), false},
        {server.userName(), server.restrictedPassword(), false},  // another account's password
        {QStringLiteral("NOBODY"), server.password(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // Opened outside the try, so a failure to open the file fails the test instead of passing
        // for a refused logon.
        db::sqlite::OwnedConnection db = db::sqlite::open(server.databasePath(), false);
        try {
            initializeConnection(db.get(), c.user, c.password);
            // Reached only when the logon went through, so a row that should have been refused
            // fails here; the catch branch checks the opposite mistake.
            EXPECT_TRUE(c.accepted);
            // The session reports the account in capitals even when the logon was typed in small
            // letters. scalar() swallows its own database errors, so the catch below sees just
            // those of the logon.
            EXPECT_EQ(scalar(db.get(), QStringLiteral("SELECT user()")).text, c.user.toUpper());
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(c.accepted);
            EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
            // Every string contains the empty string, so the row with no password would fail this
            // check by itself. It searches for the character \x01 instead, which the expected
            // message does not have.
            EXPECT_FALSE(e.message().contains(c.password.isEmpty() ? QStringLiteral("\x01") : c.password));
        }
    }
}

TEST_F(ServerTest, PasswordsAreStoredOnlyAsSaltedHashes)
{
    // Searching the raw bytes of the file covers whatever table or page a password might have
    // landed in, not just the hash column.
    const QByteArray file = [&] {
        QFile f(server.databasePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(file.contains(server.password().toUtf8()));
    EXPECT_FALSE(file.contains(server.rolePassword().toUtf8()));
    // Same password, two accounts: different salts give different hashes.
    setAccount(server.admin(), QStringLiteral("A1"), QStringLiteral("SAME"));
    setAccount(server.admin(), QStringLiteral("A2"), QStringLiteral("SAME"));
    // Without a salt, both accounts would hold the same hash and the distinct count would be 1.
    EXPECT_EQ(scalar(server.admin(), QStringLiteral("SELECT count(DISTINCT hash) FROM sys__conta WHERE usuario IN ('A1','A2')")).text,
              QStringLiteral("2"));
}

// Walks one connection through the states in order: no role, a failed attempt, an unknown role,
// then the right password. The same query is refused before the grant and answered after it.
TEST_F(ServerTest, DataTablesNeedTheRoleAndSecretsStayHidden)
{
    db::sqlite::OwnedConnection db = connect(server.userName(), server.password());
    const QString read = QStringLiteral("SELECT count(*) FROM valto_pcp__linha_producao");
    EXPECT_FALSE(scalar(db.get(), read).ok);

    const Outcome wrong = scalar(db.get(), QStringLiteral("SELECT sys__set_role('VALTO_USER', 'WRONG')"));
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.text, QStringLiteral("ORA-01979: missing or invalid password for role 'VALTO_USER'"));
    // A failed attempt must leave the session as it was, still without the role.
    EXPECT_FALSE(scalar(db.get(), read).ok);

    const Outcome unknown = scalar(db.get(), QStringLiteral("SELECT sys__set_role('DBA', 'X')"));
    EXPECT_EQ(unknown.text, QStringLiteral("ORA-01924: role 'DBA' not granted or does not exist"));

    // The role name is given in small letters here, so this also shows that its case is ignored.
    EXPECT_TRUE(scalar(db.get(), QStringLiteral("SELECT sys__set_role('valto_user', '%1')").arg(server.rolePassword())).ok);
    EXPECT_EQ(scalar(db.get(), read).text, QStringLiteral("4"));
    // Holding the role opens the plant's data but not the tables of accounts and roles, neither
    // for reading nor, as the DELETE shows, for writing.
    EXPECT_FALSE(scalar(db.get(), QStringLiteral("SELECT count(*) FROM sys__conta")).ok);
    EXPECT_FALSE(scalar(db.get(), QStringLiteral("SELECT count(*) FROM sys__papel")).ok);
    EXPECT_FALSE(scalar(db.get(), QStringLiteral("DELETE FROM sys__papel")).ok);
}





// SQLite's names ignore case and quoting, and the authorizer hears a name as written: every
// spelling of a data table, read for a column or for none, needs the role; the secrets never open.
TEST_F(ServerTest, EverySpellingOfAProtectedTableIsRefusedWithoutTheRole)
{
    const char* const spellings[] = {
        "valto_pec__registro_abate", "VALTO_PEC__REGISTRO_ABATE", "Valto_Pec__Registro_Abate",
        "\"VALTO_PEC__REGISTRO_ABATE\"", "[valto_pec__REGISTRO_ABATE]", "`VALTO_pec__registro_abate`",
        "main.VALTO_PEC__REGISTRO_ABATE", "MAIN.\"valto_pec__registro_abate\"",
    };
    const char* const secrets[] = {"SYS__CONTA", "\"SYS__PAPEL\"", "Sys__Conta", "main.SYS__papel"};
    db::sqlite::OwnedConnection db = connect(server.userName(), server.password());
    db::sqlite::OwnedConnection role = main();
    for (const char* table : spellings) {
        // Two of the forms name no column at the outer level and one reads through a sub-query.
        // For a table read without any column, SQLite calls the authorizer with an empty column
        // name, so a check tied to column names would miss it. Eight spellings by four forms make
        // 32 statements.
        for (const char* form : {"SELECT count(*) n FROM %1", "SELECT max(sequencia_abate) FROM %1",
                                 "SELECT 1 FROM %1 LIMIT 1", "SELECT count(*) FROM (SELECT 1 FROM %1)"}) {
            const QString sql = QString::fromLatin1(form).arg(QString::fromLatin1(table));
            SCOPED_TRACE(qPrintable(sql));
            EXPECT_FALSE(scalar(db.get(), sql).ok);
            // The same text has to work with the role; otherwise a misspelt table or a syntax
            // error would pass for a refusal above.
            EXPECT_TRUE(scalar(role.get(), sql).ok);
        }
    }
    for (const char* table : secrets) {
        const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table));
        SCOPED_TRACE(qPrintable(sql));
        EXPECT_FALSE(scalar(db.get(), sql).ok);
        EXPECT_FALSE(scalar(role.get(), sql).ok);
    }
}

// Recording a failed posting's inconsistencies copies plant data: the role's right, as every
// other read of it.
TEST_F(ServerTest, InconsistencyRoutinesNeedTheRole)
{
    db::sqlite::OwnedConnection db = connect(server.userName(), server.password());
    for (const char* routine : {"valto_fis__pkg_inconsistencia_contabil__grava_inconsistencia()",
                                "valto_fis__pkg_inconsistencia_contabil__zera_inconsistencia()"}) {
        SCOPED_TRACE(routine);
        const Outcome refused = scalar(db.get(), QStringLiteral("SELECT %1").arg(QString::fromLatin1(routine)));
        EXPECT_FALSE(refused.ok);
        // The exact text matters: a routine that was not registered would fail too, but with
        // another message.
        EXPECT_EQ(refused.text, QStringLiteral("ORA-01031: insufficient privileges"));
        db::sqlite::OwnedConnection role = main();
        EXPECT_TRUE(scalar(role.get(), QStringLiteral("SELECT %1").arg(QString::fromLatin1(routine))).ok);
    }
}

TEST_F(ServerTest, ErrorWordingPatternsMayLeaveOutAnyText)
{
    // Another server's row shape: '%' stands for any text between the parts, in order.
    server.exec(QStringLiteral("INSERT INTO valto__mensagem_erro (id, padrao, mensagem)"
                               " VALUES (0, 'relation \"%\" does not exist', 'Tabela ou visão inexistente.')"));
    struct Case {
        const char* raw;
        const char* wording;
    };
    // In the first row '%' takes in valto_pcp.nao_existe; the second shows that case is ignored.
    // The third has the same parts in the wrong order, so it falls back to the general wording
    // followed by the raw text. The fourth lacks the word "relation", so its wording can't come
    // from the row inserted above.
    const Case cases[] = {
        {"relation \"valto_pcp.nao_existe\" does not exist", "Tabela ou visão inexistente."},
        {"RELATION \"X\" DOES NOT EXIST", "Tabela ou visão inexistente."},
        {"does not exist: relation \"x\"", "Erro não previsto pelo sistema:\ndoes not exist: relation \"x\""},
        {"no such table: valto__x", "Tabela ou visão inexistente."},
    };
    db::sqlite::OwnedConnection db = main();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(errorWording(db.get(), QString::fromUtf8(c.raw)), QString::fromUtf8(c.wording));
    }
}


TEST_F(ServerTest, SettingsFileIsPrivateAndMatchesTheServer)
{
    const QFileDevice::Permissions perms = QFile::permissions(server.settingsPath());
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The masked value must be zero, so a single bit for group or others is enough to fail.
    EXPECT_FALSE(perms & others);
    QSettings ini(server.settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("database/server_name")).toString(), server.databasePath());
    EXPECT_EQ(ini.value(QStringLiteral("database/user_name")).toString(), server.userName());
    EXPECT_EQ(ini.value(QStringLiteral("database/password")).toString(), server.password());
    EXPECT_EQ(ini.value(QStringLiteral("database/role_password")).toString(), server.rolePassword());
    // One letter plus 28 letters or digits make 29. The length is checked apart from the pattern
    // because '$' also matches before a final line break, which would let 30 characters through.
    EXPECT_EQ(server.rolePassword().size(), 29);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][A-Z0-9]{28}$")).match(server.rolePassword()).hasMatch());
}

TEST_F(ServerTest, SessionSetupKeepsTheEnginesTemporaryViews)
{
    // The driver defines dual before the server's initializer moves temporary data to memory.
    db::sqlite::OwnedConnection c = db::sqlite::open(server.databasePath(), false);
    // The order is the point of the test: SQLite drops the existing temporary tables and views
    // when temp_store changes, so dual, defined first, has to survive the initializer that
    // follows.
    db::sqlite::installDialect(c.get(), {{QStringLiteral("USER NAME=") + server.userName()}});
    initializeConnection(c.get(), server.userName(), server.password());
    EXPECT_EQ(scalar(c.get(), QStringLiteral("SELECT dummy FROM dual")).text, QStringLiteral("X"));
    // 2 is SQLite's value for MEMORY, so the setting did change and dual was not kept merely by
    // leaving it alone.
    EXPECT_EQ(scalar(c.get(), QStringLiteral("PRAGMA temp_store")).text, QStringLiteral("2"));
    // No dual in the main schema means the row read above came from the temporary view, and that
    // nothing was written to the shared file.
    EXPECT_EQ(scalar(c.get(), QStringLiteral("SELECT count(*) FROM main.sqlite_schema WHERE name = 'dual'")).text,
              QStringLiteral("0"));
}

TEST_F(ServerTest, DatabaseCutShortUnderARunningQueryIsAnErrorNotASignal)
{
    {
        // Writes about 3 MB (3000 rows of 1000 bytes), far more than the 4096 bytes left later.
        // The checkpoint moves it from the write-ahead log into the main file and empties the log,
        // so the rows can't be served from there. The block closes the writer before the reader
        // starts.
        db::sqlite::OwnedConnection writer = db::sqlite::open(server.databasePath(), false);
        db::sqlite::exec(writer.get(), QStringLiteral(
            "CREATE TABLE filler (x BLOB); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO filler SELECT randomblob(1000) FROM n; PRAGMA wal_checkpoint(TRUNCATE);"));
    }
    db::sqlite::OwnedConnection c = connect(server.userName(), server.password());
    sqlite3_set_authorizer(c.get(), nullptr, nullptr);   // the filler table is no part of the schema
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c.get(), "SELECT length(x) FROM filler", -1, &raw, nullptr), SQLITE_OK);
    // Declared after the connection and so destroyed before it: the statement is finalized while
    // its connection is still open.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    // Fetching one row first puts the query in mid-run when the file shrinks.
    ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    // Another process replaces or truncates the file: a memory-mapped read would die of SIGBUS.
    ASSERT_TRUE(QFile::resize(server.databasePath(), 4096));
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st.get());
    // Which error code comes back is left open; only a normal end of the rows is wrong. A signal
    // would kill the test process before this line.
    EXPECT_NE(rc, SQLITE_DONE) << "all rows read from a file cut to one page";
}

TEST(ReferenceDatabase, RefusesToOverwriteAnExistingFile)
{
    TestServer server(TestServer::Content::Empty);
    EXPECT_THROW(createReferenceDatabase(server.databasePath(), QStringLiteral("X"), {}), EInvalidArgument);
}

// Planner statistics: on a plant of a million shipped sides (the movement tables' figures as
// ANALYZE reports them there) a classification walk still starts from the shipping date and
// checks the cold-chamber classification before it looks up any dimension table.
TEST(ReferenceDatabase, LargePlantWalksReachTheClassificationBeforeTheDimensions)
{
    TestServer server;
    db::sqlite::OwnedConnection db = db::sqlite::open(server.databasePath(), false);
    // In a stat entry the first number is the row count and the next ones are the average rows
    // matching the first one, two or more key columns: '354799 2112 2 1' means 354799 rows, about
    // 2112 per value of the first column and 2 per pair. ANALYZE on sqlite_schema makes the
    // connection reload these figures without recomputing them from the small test tables.
    db::sqlite::exec(db.get(), QStringLiteral(R"SQL(
UPDATE sqlite_stat1 SET stat = CASE idx
    WHEN 'ix_item_pedido_lote_data' THEN '1138797 2 1'
    WHEN 'ix_lote_entrada_item_pedido' THEN '1234963 1 1 1 1 1 1'
    WHEN 'ix_lote_entrada_caixa' THEN '1234963 1 1'
    WHEN 'ix_lote_entrada_recepcao' THEN '1234963 26 1 1 1 1 1'
    WHEN 'ix_quarteio_lote' THEN '1201750 1 1 1 1'
    WHEN 'ix_quarteio_registro' THEN '1201750 6 3'
    WHEN 'ix_abertura_item_registro' THEN '354799 2 1 1 1'
    WHEN 'valto_pec__historico_abertura_camara_item' THEN '354799 2112 2 1'
    ELSE stat END;
UPDATE sqlite_stat1 SET stat = '201600' WHERE tbl = 'valto_pec__registro_abate';
ANALYZE sqlite_schema;)SQL"));
    // EXPLAIN QUERY PLAN yields the plan without running the query, so the three parameters can
    // stay unbound and the tables need not really hold a million rows.
    db::sqlite::Statement plan(db.get(), QStringLiteral(R"SQL(EXPLAIN QUERY PLAN
SELECT EMP.sif, LP.descricao, R.sequencia_abate, F.referencia_rastreabilidade, A.nome
  FROM valto_pec__registro_abate R, valto_pcp__quarteio Q, valto_pcp__lote_entrada LQ,
       valto_pcp__lote_entrada L, valto_ven__item_pedido_lote IPL, valto_ven__produto PR
       LEFT OUTER JOIN (SELECT CP.sequencial_produto, PRF.codigo_material
                          FROM valto_ven__composicao_rastreabilidade CP, valto_ven__produto PRD,
                               valto_ven__produto PRF
                         WHERE PRD.sequencial_produto = CP.sequencial_produto
                           AND PRF.sequencial_produto = CP.sequencial_produto_filho
                           AND PRD.romaneio_composicao = 0) C
         ON C.sequencial_produto = PR.sequencial_produto,
       valto_mat__material M, valto_pcp__familia_materia_prima FMP, valto_pcp__familia F,
       valto_pec__historico_abertura_camara H, valto_pec__historico_abertura_camara_item HI,
       valto_pcp__linha_producao LP, valto_fis__empresa EMP, valto_mat__almoxarifado A
 WHERE R.id_registro_abate = Q.id_registro_abate AND Q.id_lote_entrada = LQ.id_lote_entrada
   AND LQ.numero_caixa = L.numero_caixa AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
   AND L.sequencial_produto = PR.sequencial_produto
   AND M.codigo_material = coalesce(C.codigo_material, PR.codigo_material)
   AND M.codigo_material = FMP.codigo_material AND FMP.id_familia = F.id_familia
   AND R.id_registro_abate = HI.id_registro_abate
   AND HI.id_historico_abertura_camara = H.id_historico_abertura_camara AND HI.banda = Q.banda
   AND Q.id_linha_producao = LP.id_linha_producao AND LP.codigo_empresa = R.codigo_empresa
   AND LP.codigo_empresa = EMP.codigo_empresa AND L.codigo_almoxarifado = A.codigo_almoxarifado
   AND LP.codigo_empresa = A.codigo_empresa AND F.referencia_rastreabilidade IN (1, 2, 3)
   AND LP.codigo_empresa IN (SELECT codigo_empresa FROM valto__usuario_empresa WHERE usuario = ?3)
   AND IPL.data_movimentacao BETWEEN ?1 AND ?2
   AND H.maturacao = 1 AND HI.resultado_classificacao = 'EX')SQL"));
    QStringList steps;
    while (plan.step()) {
        // Column 3 is the readable step. "SEARCH IPL USING INDEX ..." gives the alias IPL as its
        // second word; lines such as those announcing a materialised sub-query are skipped. Steps
        // come from the outermost loop inwards, so list order is join order.
        const QString detail = plan.text(3);
        if (detail.startsWith(QLatin1String("SEARCH ")) || detail.startsWith(QLatin1String("SCAN ")))
            steps << detail.section(QLatin1Char(' '), 1, 1);
    }
    // The composition sub-query is materialised first; the walk proper follows it.
    const qsizetype start = steps.indexOf(QStringLiteral("IPL"));
    ASSERT_GE(start, 0) << steps.join(QLatin1Char(',')).toStdString();
    const QStringList walk = steps.mid(start);
    EXPECT_EQ(walk.first(), QStringLiteral("IPL"));
    const qsizetype classification = walk.indexOf(QStringLiteral("HI"));
    ASSERT_GE(classification, 0);
    // A dimension missing from the walk has index -1 and fails as well. With the walk
    // IPL,L,LQ,Q,R,HI, for instance, HI is at 5 and these aliases must be at 6 or later. LP and H
    // are not in the list, so their place is free.
    for (const char* dimension : {"PR", "M", "FMP", "F", "EMP", "A", "C"})
        EXPECT_GT(walk.indexOf(QLatin1String(dimension)), classification)
            << dimension << " in " << walk.join(QLatin1Char(',')).toStdString();
}

} // namespace
