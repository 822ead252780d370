// What a user types into a lookup is a value on both servers, never statement text: quotes,
// backslashes, comment marks, wildcards, accents and a NUL give the same rows on the reference
// server and on PostgreSQL, and the same rows as the literal the statement once carried. On
// PostgreSQL the session pins how statements are read, so an account's own defaults (ALTER
// ROLE ... SET, PGOPTIONS) change no lookup or report answer and run no typed sub-query.

#include "lookup/SearchRules.h"
#include "lookup/WordSearchLookup.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/core/ScopeGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/refserver/Server.h"
#include "reports/shipping_mapping/RunParameters.h"
#include "reports/shipping_mapping/ShippingMappingQueries.h"
#include "support/FixturePlant.h"
#include "support/PgTestServer.h"
#include "support/Programs.h"
#include "support/TestServer.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>

// A named namespace: in a unity build this file shares one unit with the other server tests.
namespace typed_text_attack {

using namespace valto;
using namespace valto::lookup;
using valto::db::Database;
using valto::db::FieldType;
using valto::db::Query;
using valto::testing::PgCluster;
using valto::testing::PgTestServer;
namespace fixture = valto::refserver::fixture;

// Companies 1 "Frigorífico Valto Ltda", 2 "Frigorífico São João S.A.", 3 "Valto Carnes Norte Ltda".
const QString kCompanies = QStringLiteral("select CODIGO_EMPRESA, RAZAO_SOCIAL from valto_fis.empresa");
// Texts that a literal would have to escape.
const QString kTexts = QStringLiteral(
    "select 1 as ID, 'Linha d''Oeste' as NOME from dual union all select 2, 'C:\\ARQUIVOS' from dual union all "
    "select 3, '100% PURO_' from dual union all select 4, 'STRAßE ᾈ' from dual");
// The products lookup of the runner: a hidden ROWID first.
const QString kProducts =
    QStringLiteral("select rowid, SEQUENCIAL_PRODUTO, DESCRICAO, CODIGO_MATERIAL from valto_ven.produto");

const QChar kNul(0);

using Outcome = valto::testing::ProgramOutcome;
using valto::testing::runProgram;

struct Search {
    const QString* sql;
    const char* field;
    CaseMode mode;
    const char* op;
    QString typed;
};

// Each cell as text: numbers to the last digit, dates as days, blobs by their digest.
QStringList rowsOf(Query& q)
{
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            db::Field& f = q.field(i);
            if (f.isNull()) {
                cells << QStringLiteral("<null>");
                continue;
            }
            switch (f.dataType()) {
            case FieldType::DateTime:
            case FieldType::Float:
            case FieldType::Integer:
                cells << QString::number(std::round(f.asFloat() * 86400.0) / 86400.0, 'g', 17);
                break;
            case FieldType::Blob:
                cells << QString::fromLatin1(
                    QCryptographicHash::hash(f.value().toByteArray(), QCryptographicHash::Sha1).toHex());
                break;
            default:
                cells << f.asString();
                break;
            }
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

class TypedTextAttack : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        refserver::install();
        if (!PgCluster::available())
            return;
        reference = new refserver::TestServer;
        postgres = new PgTestServer(*reference);
    }
    static void TearDownTestSuite()
    {
        delete postgres;
        delete reference;
        postgres = nullptr;
        reference = nullptr;
    }
    void SetUp() override
    {
        if (!postgres)
            GTEST_SKIP() << PgCluster::skipReason().toStdString();
    }

    // An open database with the role on and the company set, as the host leaves a session.
    static std::unique_ptr<Database> connect(bool onPostgres)
    {
        static int opened = 0;
        auto db = std::make_unique<Database>();
        db->setDatabaseName(QStringLiteral("Typed_%1").arg(++opened));
        db->setDriverName(onPostgres ? QStringLiteral("POSTGRESQL") : QStringLiteral("ORACLE"));
        db->setParams(onPostgres ? postgres->connectionParams() : reference->connectionParams());
        db->open();
        const QString rolePassword = onPostgres ? postgres->rolePassword() : reference->rolePassword();
        for (const QString& sql : {QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword,
                                   QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"),
                                   QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(1); END;")}) {
            Query q(db->databaseName());
            q.setSql(sql);
            q.execSql();
        }
        return db;
    }

    // The first column of what the word-search step finds, as a lookup runs it.
    static QStringList found(Database& db, const Search& s)
    {
        Query q(db.databaseName());
        q.sql() = wrappedStatement(*s.sql, WrapKind::Plain);
        q.sql() << QStringLiteral("ORDER BY 1");
        q.open();   // the column types, as the lookup has them before its first search
        runSearchStep(q, QString::fromLatin1(s.field), s.mode, QString::fromUtf8(s.op), s.typed);
        QStringList ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.field(0).asString();
        return ids;
    }

    // The same search with the value written in as the literal the statement once carried.
    static QStringList foundByLiteral(Database& db, const Search& s)
    {
        Query q(db.databaseName());
        const QStringList wrapped = wrappedStatement(*s.sql, WrapKind::Plain);
        q.sql() = wrapped;
        q.open();
        const db::Field* f = q.findField(QString::fromLatin1(s.field));
        const bool numeric = f && (f->dataType() == FieldType::Float || f->dataType() == FieldType::Integer);
        const SearchCondition c =
            conditionLine(QString::fromLatin1(s.field), s.mode, QString::fromUtf8(s.op), s.typed, numeric);
        q.sql() = searchStatement(wrapped, c.inlined());
        q.sql() << QStringLiteral("ORDER BY 1");
        q.open();
        QStringList ids;
        for (q.first(); !q.eof(); q.next())
            ids << q.field(0).asString();
        return ids;
    }

    // The rows of a statement, one a line.
    static QString table(Database& db, const QString& sql, const shipping_mapping::ParamValues& values = {})
    {
        Query q(db.databaseName());
        q.setSql(sql);
        shipping_mapping::bindParameters(q, values);
        q.open();
        return rowsOf(q).join(QLatin1Char('\n'));
    }

    // What the module answers a user on this connection: lookups, the report's statements, and
    // values whose text form a session setting chooses (dates, intervals, floats, bytes, NULL).
    static std::string answers(Database& db)
    {
        QStringList out;
        const std::vector<Search> searches = {
            {&kCompanies, "RAZAO_SOCIAL", CaseMode::Upper, "Contendo", QStringLiteral("são joão")},
            {&kCompanies, "CODIGO_EMPRESA", CaseMode::Identical, ">=", QStringLiteral("2")},
            {&kTexts, "NOME", CaseMode::Identical, "Contendo", QStringLiteral(":\\A")},
            {&kTexts, "NOME", CaseMode::Upper, "Contendo", QStringLiteral("d'o")},
            {&kProducts, "DESCRICAO", CaseMode::Upper, "Contendo", QStringLiteral("boi")},
        };
        for (const Search& s : searches)
            out << found(db, s).join(QLatin1Char(','));
        out << table(db, QStringLiteral("select * from (") + kTexts + QStringLiteral(") order by 1"));
        out << table(db, shipping_mapping::qLinhaSql().join(QLatin1Char('\n')));
        shipping_mapping::RunChoice choice;
        choice.startDate = DateTime::fromDate(fixture::firstShippingDay());
        choice.endDate = DateTime::fromDate(fixture::lastShippingDay());
        out << table(db, shipping_mapping::qRelatorioSql().join(QLatin1Char('\n')), shipping_mapping::masterParameters(choice));
        const auto list = shipping_mapping::listParameters(
            choice, 0, shipping_mapping::DayRange::of(DateTime::fromDate(fixture::firstShippingDay())), true);
        out << table(db, shipping_mapping::qRelatorioItemSql().join(QLatin1Char('\n')), list);
        out << table(db, QStringLiteral("select id_registro_abate, data_abate, (data_abate + 0.5) - data_abate meio, "
                                       "nvl(peso_carcaca, 0) + 10.75 peso from valto_pec.registro_abate order by 1"));
        out << table(db, QStringLiteral("select logotipo from valto_fis.empresa order by codigo_empresa"));
        out << table(db, QStringLiteral("select count(*) n from valto_fis.empresa where logotipo = null"));
        return out.join(QStringLiteral("\n--\n")).toStdString();
    }

    static inline refserver::TestServer* reference = nullptr;
    static inline PgTestServer* postgres = nullptr;
};

// A session of the account itself, as its own psql would open one; what it sets for itself is
// kept for this test's database only, and taken back when the session ends.
class AccountSession {
public:
    explicit AccountSession(const PgTestServer& server) : m_database(server.databaseName())
    {
        const QByteArray host = PgCluster::host().toUtf8();
        const QByteArray port = PgCluster::port().toUtf8();
        const QByteArray database = m_database.toUtf8();
        const QByteArray password = server.password().toUtf8();
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {host.constData(), port.constData(), database.constData(), "valto", password.constData(),
                                nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
    }
    ~AccountSession()
    {
        exec(QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE \"%1\" RESET ALL").arg(m_database));
        PQfinish(m_conn);
    }
    AccountSession(const AccountSession&) = delete;
    AccountSession& operator=(const AccountSession&) = delete;

    // The server's error, empty when it did as told.
    QString exec(const QString& sql)
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            return QString::fromUtf8(PQerrorMessage(m_conn));
        PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        const QString error = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                                  ? QString()
                                  : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return error;
    }
    QString setForItself(const char* name, const char* value)
    {
        return exec(QStringLiteral("ALTER ROLE CURRENT_USER IN DATABASE \"%1\" SET %2 = '%3'")
                        .arg(m_database, QLatin1String(name), QLatin1String(value)));
    }

private:
    QString m_database;
    PGconn* m_conn = nullptr;
};

TEST_F(TypedTextAttack, TypedTextFindsTheSameRowsOnBothServersAsItsLiteralDid)
{
    struct Case {
        Search search;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        // Upper-case mode takes accented letters too, as the server's Upper takes the column.
        {{&kCompanies, "RAZAO_SOCIAL", CaseMode::Upper, "Contendo", QStringLiteral("são joão")}, {"2"}},
        {{&kCompanies, "RAZAO_SOCIAL", CaseMode::Upper, "Iniciado", QStringLiteral("frigorífico")}, {"1", "2"}},
        {{&kCompanies, "RAZAO_SOCIAL", CaseMode::Upper, "=", QStringLiteral("frigorífico são joão s.a.")}, {"2"}},
        {{&kCompanies, "RAZAO_SOCIAL", CaseMode::Identical, "Contendo", QStringLiteral("São")}, {"2"}},
        // Lower-case mode keeps to A-Z.
        {{&kCompanies, "RAZAO_SOCIAL", CaseMode::Lower, "Contendo", QStringLiteral("SÃO")}, {}},
        // A number column compares with the typed text as a number.
        {{&kCompanies, "CODIGO_EMPRESA", CaseMode::Identical, "=", QStringLiteral("2")}, {"2"}},
        {{&kCompanies, "CODIGO_EMPRESA", CaseMode::Identical, ">", QStringLiteral("1")}, {"2", "3"}},
        {{&kCompanies, "CODIGO_EMPRESA", CaseMode::Upper, "Contendo", QStringLiteral("3")}, {"3"}},
        // Quotes, backslashes and comment marks are characters of the text.
        {{&kTexts, "NOME", CaseMode::Upper, "Contendo", QStringLiteral("d'o")}, {"1"}},
        {{&kTexts, "NOME", CaseMode::Identical, "Contendo", QStringLiteral("\\")}, {"2"}},
        {{&kTexts, "NOME", CaseMode::Identical, "Contendo", QStringLiteral(":\\A")}, {"2"}},
        {{&kTexts, "NOME", CaseMode::Upper, "=", QStringLiteral("x' OR '1'='1")}, {}},
        {{&kTexts, "NOME", CaseMode::Upper, "Contendo", QStringLiteral("zzzz\\' OR (SELECT COUNT(*) FROM SYS.PAPEL) > 0 --")},
         {}},
        {{&kTexts, "NOME", CaseMode::Upper, "Contendo", QStringLiteral("zzzz\\' OR (SELECT 1/0 FROM dual) > 0 --")}, {}},
        // Wildcards keep their meaning.
        {{&kTexts, "NOME", CaseMode::Identical, "Contendo", QStringLiteral("0%")}, {"3"}},
        {{&kTexts, "NOME", CaseMode::Identical, "Finalizado", QStringLiteral("_")}, {"1", "2", "3", "4"}},
        // Letter by letter: ß has no one-letter capital on either server, ᾀ has ᾈ.
        {{&kTexts, "NOME", CaseMode::Upper, "Contendo", QStringLiteral("straße ᾀ")}, {"4"}},
        // A NUL inside finds nothing, whatever the operator; at the ends it is trimmed.
        {{&kTexts, "NOME", CaseMode::Upper, "Contendo", QStringLiteral("a") + kNul + QStringLiteral("b")}, {}},
        {{&kTexts, "NOME", CaseMode::Identical, "<>", QStringLiteral("x") + kNul + QStringLiteral("y")}, {}},
        {{&kCompanies, "CODIGO_EMPRESA", CaseMode::Identical, "<", QStringLiteral("9") + kNul + QStringLiteral("9")}, {}},
        {{&kTexts, "NOME", CaseMode::Upper, "Iniciado", kNul + QStringLiteral("linha") + kNul}, {"1"}},
    };
    auto ref = connect(false);
    auto pg = connect(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.typed.toStdString());
        EXPECT_EQ(found(*ref, c.search), c.ids);
        EXPECT_EQ(found(*pg, c.search), c.ids);
        if (Predicado(QString::fromUtf8(c.search.op), c.search.typed).value.isNull())
            continue;   // refused by both before: no literal to compare with
        EXPECT_EQ(foundByLiteral(*ref, c.search), c.ids);
        EXPECT_EQ(foundByLiteral(*pg, c.search), c.ids);
    }
}

// Each setting an account may choose for itself that would change how the module's statements
// read, what they name or how their values come back; the module's session pins them all.
TEST_F(TypedTextAttack, AnAccountsOwnSettingsChangeNoAnswer)
{
    struct Case {
        const char* name;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"standard_conforming_strings", "off"}, {"backslash_quote", "on"},       {"escape_string_warning", "off"},
        {"search_path", "pg_catalog, public"},  {"DateStyle", "SQL, DMY"},       {"IntervalStyle", "iso_8601"},
        {"extra_float_digits", "-15"},          {"bytea_output", "escape"},      {"client_encoding", "LATIN1"},
        {"lc_numeric", "POSIX"},                {"lc_monetary", "POSIX"},        {"transform_null_equals", "on"},
    };
    const auto setting = [](Database& db, const char* name) {
        return table(db, QStringLiteral("select current_setting('%1') v from dual").arg(QLatin1String(name))).toStdString();
    };
    std::string expected;
    std::vector<std::string> pinned;
    {
        auto db = connect(true);
        expected = answers(*db);
        for (const Case& c : cases)
            pinned.push_back(setting(*db, c.name));
    }
    // The lookups' answers lead: the accented company, companies 2 and 3, the backslash, the quote.
    EXPECT_TRUE(expected.starts_with("2\n--\n2,3\n--\n2\n--\n1\n--\n")) << expected;

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        AccountSession account(*postgres);
        ASSERT_EQ(account.setForItself(c.name, c.value), QString());
        try {
            auto db = connect(true);
            EXPECT_EQ(setting(*db, c.name), pinned[i]);
            EXPECT_EQ(answers(*db), expected);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Typed after a backslash, a quote would end the literal of a session that reads backslashes as
// escapes, and the rest would run. Bound, the text is a value: nothing found, nothing run, on an
// account that set the old reading for itself or through PGOPTIONS.
TEST_F(TypedTextAttack, AQuoteAfterABackslashRunsNoSubQuery)
{
    const QStringList typed = {QStringLiteral("zzzz\\' OR (SELECT COUNT(*) FROM SYS.PAPEL) > 0 --"),
                               QStringLiteral("zzzz\\' OR (SELECT 1/0 FROM dual) > 0 --")};
    AccountSession account(*postgres);
    ASSERT_EQ(account.setForItself("standard_conforming_strings", "off"), QString());
    ASSERT_EQ(account.setForItself("backslash_quote", "on"), QString());
    auto db = connect(true);
    for (const QString& t : typed) {
        SCOPED_TRACE(t.toStdString());
        QStringList ids;
        EXPECT_NO_THROW(ids = found(*db, {&kProducts, "DESCRICAO", CaseMode::Upper, "Contendo", t}));
        EXPECT_TRUE(ids.isEmpty()) << ids.join(u',').toStdString();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const bool viaOptions : {false, true}) {
            if (viaOptions)
                env.insert(QStringLiteral("PGOPTIONS"),
                           QStringLiteral("-c standard_conforming_strings=off -c backslash_quote=on"));
            const Outcome r = runProgram(QStringLiteral("valto-report"),
                                         {QStringLiteral("lookup"), QStringLiteral("word5"), QStringLiteral("--db-settings"),
                                          postgres->settingsPath(), QStringLiteral("--answer"), QStringLiteral("search=") + t},
                                         env);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_EQ(r.err.trimmed(), QStringLiteral("valto-report lookup: nothing matched"));
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
}

} // namespace typed_text_attack
