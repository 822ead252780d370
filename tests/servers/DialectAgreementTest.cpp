// Oracle expressions a lookup may send, each run on the reference server and (with a test
// cluster) on PostgreSQL, and held to Oracle's own answer with its default number format and
// the session's dd/mm/yyyy dates. A refusal is held to the wording the user would read.

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/TypedComparisons.h"
#include "platform/db/Query.h"
#include "platform/refserver/Server.h"
#include "support/PgTestServer.h"
#include "support/TestServer.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

using namespace valto;
using valto::db::Database;
using valto::db::FieldType;
using valto::db::Query;
using valto::testing::PgCluster;
using valto::testing::PgTestServer;

namespace {

// A cell as Oracle gives it; dates as the engine's days, so that a date computed on the
// reference server (a number there) and on PostgreSQL (a timestamp) read alike.
QString day(QDate date, QTime time = QTime(0, 0))
{
    // Twelve significant digits, the same format rendered() uses for DateTime cells, so the
    // expected and the received text can be compared as strings. With five digits before the
    // point, seven remain for the time, which is finer than a second.
    return QString::number(DateTime::fromQDateTime(QDateTime(date, time)).days(), 'g', 12);
}

// The field's declared type picks the branch. A date computed on the reference server arrives as a
// number and takes the numeric branches, so those must write a day count just as the DateTime
// branch does: 45353.5 is "45353.5" by either way.
QString rendered(db::Field& f)
{
    if (f.isNull())
        return QStringLiteral("null");
    const QVariant v = f.value();
    switch (f.dataType()) {
    case FieldType::DateTime:
        // Rounding to the nearest whole second first removes the last-bit noise of a timestamp
        // turned into days. A time of 43200.0000001 seconds becomes 43200, so noon ends in exactly
        // .5.
        return QString::number(std::round(f.asFloat() * 86400.0) / 86400.0, 'g', 12);
    case FieldType::Integer:
    case FieldType::Float:
        // Whole numbers stay in 64-bit form. Through a double, 123456789012345678 would lose its
        // last digits, and the case that expects them would fail.
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        // The shortest text that reads back as the same double hides no error: a decimal 0.1 + 0.2
        // gives "0.3", while a binary sum would show as 0.30000000000000004. Very small values
        // take exponent form, hence the expected "1e-07".
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return f.asString();
    default:
        return f.asString();
    }
}

// Rows one a line, cells separated by '|'.
QString answerText(Query& q)
{
    QStringList rows;
    // An answer with no rows gives an empty string, which differs from a single NULL cell, written
    // "null".
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << rendered(q.field(i));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// A comparison of a quoted text with a numeric column "N" (holding 1) or a date column "D"
// (holding 04/03/2024), typed as the lookups type them.
QString typedComparison(const char* predicate)
{
    // Counting over a one-row table turns the predicate into a value: 1 when it holds, 0 when it
    // is false or NULL. The quoted aliases keep N and D in upper case, as the predicates write
    // them.
    const QString sql = QStringLiteral("select count(*) n from (select 1 \"N\", DATE '2024-03-04' \"D\" from dual) t where ")
                        + QString::fromUtf8(predicate);
    // The callback supplies the column types by exact, case-sensitive name. Another name is
    // Unknown, so a predicate must use "N" or "D" to be tested as a typed comparison.
    return db::dialect::typeQuotedComparisons(sql, [](const QString& name) {
        return name == u"N" ? FieldType::Float : name == u"D" ? FieldType::DateTime : FieldType::Unknown;
    });
}

// The prefix lets rows and refusals share one string, so a case that should be refused also fails
// when the server answers with rows.
const QString kRefused = QStringLiteral("refused: ");

struct Case {
    // Either a whole statement or just a predicate, depending on the sqlOf function given to
    // check().
    const char* sql;
    QString oracle;   // rows as answerText writes them, or kRefused + the user's wording
};

// The servers are started once for the suite, as both tests use them, while each check() opens
// sessions of its own.
class DialectAgreement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        refserver::install();
        reference = new refserver::TestServer;
        // Without a cluster the pointer stays null, servers() leaves PostgreSQL out and the cases
        // still run on the reference server. The reference server has to exist first because
        // PgTestServer is built from it.
        if (PgCluster::available())
            postgres = new PgTestServer(*reference);
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation: the PostgreSQL server was given a reference to the other one.
        delete postgres;
        delete reference;
        postgres = nullptr;
        reference = nullptr;
    }

    struct Server {
        const char* name;
        std::unique_ptr<Database> db;
    };

    // Each server with the role on and the company set, as the host leaves a session.
    static std::vector<Server> servers()
    {
        std::vector<Server> out;
        out.push_back({"reference", open(QStringLiteral("ORACLE"), reference->connectionParams(), reference->rolePassword())});
        if (postgres)
            out.push_back({"postgresql", open(QStringLiteral("POSTGRESQL"), postgres->connectionParams(),
                                              postgres->rolePassword())});
        return out;
    }

    static std::unique_ptr<Database> open(const QString& driver, const QStringList& params, const QString& rolePassword)
    {
        // Queries find their session by database name, and two sessions are open at once in
        // check(), so the counter gives each a different name. It runs on across tests: Dialect_1
        // and Dialect_2 for the first, then Dialect_3 and Dialect_4 when a cluster is present.
        static int opened = 0;
        auto db = std::make_unique<Database>();
        db->setDatabaseName(QStringLiteral("Dialect_%1").arg(++opened));
        db->setDriverName(driver);
        db->setParams(params);
        db->open();
        for (const QString& sql : {QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword,
                                   QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"),
                                   QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(1); END;")}) {
            Query q(db->databaseName());
            q.setSql(sql);
            q.execSql();
        }
        return db;
    }

    // What the server answers, or the wording of its refusal.
    static QString answer(Database& db, const QString& sql)
    {
        Query q(db.databaseName());
        q.setSql(sql);
        // Just the opening is guarded, so a refusal has to arise there to be compared as wording.
        // An error while rows are read leaves this function as an exception and fails the test.
        try {
            q.open();
        } catch (const EDatabaseError& e) {
            // The statement's own text stays out of what a user may be shown.
            EXPECT_FALSE(sql.size() > 12 && e.message().contains(sql)) << e.what();
            // The wording is fetched on the same session that was just refused, so this also
            // requires a failed statement to leave the session usable for the next one.
            Query w(db.databaseName());
            w.setSql(QStringLiteral("select VALTO.PKG_ERRO.MENSAGEM_ERRO(:t) m from dual"));
            // Bound as a parameter because the message may hold quotes, which would break the
            // statement if it were pasted into the text.
            w.paramByName(QStringLiteral("t")).setAsString(e.message());
            w.open();
            return kRefused + w.field(0).asString();
        }
        return answerText(q);
    }

    static void check(const std::vector<Case>& cases, const std::function<QString(const char*)>& sqlOf)
    {
        // One session per server serves the whole list, so session settings changed by one case
        // would carry over to the cases after it.
        std::vector<Server> all = servers();
        for (const Case& c : cases) {
            const QString sql = sqlOf(c.sql);
            // Both servers are held to the written answer, not to each other, so a mistake they
            // share still shows. A mismatch does not stop the loop, and the message names the
            // server and the case as listed, before sqlOf changes it.
            for (Server& s : all)
                EXPECT_EQ(answer(*s.db, sql).toStdString(), c.oracle.toStdString()) << s.name << ": " << c.sql;
        }
    }

    static inline refserver::TestServer* reference = nullptr;
    static inline PgTestServer* postgres = nullptr;
};

// These build on kRefused when the program starts. Within one source file that happens in order of
// definition, so they must stay below it.
const QString kInvalidNumber = kRefused + QStringLiteral("Número inválido.");
const QString kInvalidDate = kRefused + QStringLiteral("Data inválida.");

TEST_F(DialectAgreement, ExpressionsGiveOraclesAnswerOnBothServers)
{
    // Several answers are chosen to expose a difference. round(1.005, 2) is 1.01 only in decimal
    // arithmetic, since the nearest double lies just under 1.005. mod(-7, 3) keeps the dividend's
    // sign and gives -1, and mod(7, 0) gives back 7. trunc(-2.7) goes towards zero to -2, while
    // floor(-1.5) goes down to -2. The day before 01/01/0001 is written with year -1 because QDate
    // has no year 0. Doubled backslashes are C++ escapes, so 'a\\b' reaches the server with one.
    const std::vector<Case> cases = {
        // || ignores NULL; numbers become text in Oracle's shortest form.
        {"select 'a' || null || 'b' c, null || null d, '' || '' e from dual", "ab|null|null"},
        {"select 1 || 2 a, 0.5 || '' b, -0.5 || 'x' c, 100.0 || '' e from dual", "12|.5|-.5x|100"},
        {"select 1e10 || '' a, 7/2 || '' b, 4/2 || '' c from dual", "10000000000|3.5|2"},
        {"select to_char(1234.5) a, to_char(0.5) b, to_char(-0.5) c, to_char(1e21) d, to_char(7) e from dual",
         "1234.5|.5|-.5|1000000000000000000000|7"},
        // decode and nvl: the first result's type decides; NULL matches NULL.
        {"select decode(null, null, 'n', 'x') a, decode(1, '1', 'a', 'b') b, decode('1', 1, 'a', 'b') c from dual",
         "n|a|a"},
        {"select decode(1, 1, 'a', 2) a from dual", "a"},
        {"select decode(2, 1, 'a', 2) a from dual", "2"},
        {"select nvl('x', 1) a from dual", "x"},
        {"select nvl(null, 1) a, nvl(1, null) b from dual", "1|1"},
        {"select nvl(null, 'x') a from dual", "x"},
        // Arithmetic.
        {"select 7 / 2 a, 4 / 2 b, -7 / 2 d from dual", "3.5|2|-3.5"},
        {"select 1 / 0 a from dual", kRefused + QStringLiteral("Divisão por zero.")},
        {"select 0.1 + 0.2 a, case when 0.1 + 0.2 = 0.3 then 1 else 0 end b from dual", "0.3|1"},
        {"select 2 * 3 a, 2.0 * 3 b, 10 - 2.5 c from dual", "6|6|7.5"},
        {"select mod(7, 3) a, mod(-7, 3) b, mod(7, 0) c from dual", "1|-1|7"},
        {"select round(2.5) a, round(-2.5) b, round(1.005, 2) c, trunc(-2.7) d from dual", "3|-3|1.01|-2"},
        {"select greatest(1, null) a, least(1, null) b, greatest(1, 2) c from dual", "null|null|2"},
        {"select power(2, 10) a, abs(-3) b, sign(-2) c, floor(-1.5) d, ceil(1.2) e from dual", "1024|3|-1|-2|2"},
        {"select to_number('1,5') a from dual", kInvalidNumber},
        {"select to_number(' 12 ') a, to_number('1.5') b from dual", "12|1.5"},
        // Dates: a difference of dates is a number of days.
        {"select DATE '2024-03-01' + 1 a, DATE '2024-03-01' - 1 b, DATE '2024-03-01' + 0.5 c from dual",
         day(QDate(2024, 3, 2)) + u'|' + day(QDate(2024, 2, 29)) + u'|' + day(QDate(2024, 3, 1), QTime(12, 0))},
        {"select DATE '2024-03-01' - DATE '2024-02-01' a from dual", "29"},
        {"select nvl(DATE '2024-01-01', sysdate) - DATE '2024-01-01' a from dual", "0"},
        {"select trunc(sysdate) - trunc(sysdate - 3) a from dual", "3"},
        {"select trunc(DATE '2024-03-01' + 0.75) a from dual", day(QDate(2024, 3, 1))},
        {"select add_months(DATE '2024-01-31', 1) a, last_day(DATE '2024-02-10') b from dual",
         day(QDate(2024, 2, 29)) + u'|' + day(QDate(2024, 2, 29))},
        {"select to_char(DATE '2024-03-05', 'DD/MM/YYYY') a, to_char(DATE '2024-03-05' + 0.5, 'HH24:MI:SS') b from dual",
         "05/03/2024|12:00:00"},
        {"select to_date('05/03/2024', 'DD/MM/YYYY') a from dual", day(QDate(2024, 3, 5))},
        {"select to_date('31/02/2024', 'DD/MM/YYYY') a from dual", kInvalidDate},
        {"select to_date('01/01/0001', 'DD/MM/YYYY') - 1 a from dual", day(QDate(-1, 12, 31))},
        // Text.
        {"select substr('abcdef', 0, 2) a, substr('abcdef', -2) b, substr('abc', 5) c, instr('abcabc', 'c') d from dual",
         "ab|ef|null|3"},
        {"select length('') a, length('ção') b, upper('ção') c, lower('ÇÃO') e from dual", "null|3|ÇÃO|ção"},
        {"select lpad('abc', 2) a, rpad('a', 3, '*') b, trim('  x ') c, ltrim('xxa', 'x') d from dual", "ab|a**|x|a"},
        {"select replace('abc', 'b') a, replace('abc', 'b', null) b from dual", "ac|ac"},
        {"select case when '' is null then 1 else 0 end a, case when 'a' = 'a ' then 1 else 0 end b from dual", "1|0"},
        {"select 'it''s' a, 'a\\b' b, 'x--y' c from dual", "it's|a\\b|x--y"},
        // A backslash is an ordinary character of a LIKE pattern.
        {"select count(*) n from dual where 'a\\b' like 'a\\b'", "1"},
        {"select count(*) n from dual where 'aTb' like '%\\T%'", "0"},
        {"select count(*) n from dual where 'a\\' like 'a\\'", "1"},
        {"select count(*) n from dual where 'a_b' like 'a!_b' escape '!'", "1"},
        // NULLs sort last ascending, first descending.
        {"select x from (select 1 x from dual union all select null from dual union all select 2 from dual) order by x",
         "1\n2\nnull"},
        {"select x from (select 1 x from dual union all select null from dual union all select 2 from dual) order by x desc",
         "null\n2\n1"},
        // Whole numbers keep every digit.
        {"select 1e-7 a, 123456789012345678 b, -123456789012345678 c from dual", "1e-07|123456789012345678|-123456789012345678"},
    };
    check(cases, [](const char* sql) { return QString::fromUtf8(sql); });
}

TEST_F(DialectAgreement, QuotedValuesComparedWithTypedColumnsConvertAsOracleDoes)
{
    // '04/03/24' is a valid date in the year 24 under a yyyy mask, hence 0 and not a refusal. An
    // empty text is NULL, so its comparison counts nothing. LIKE works on the column's text, so
    // '04/03%' matches the date in dd/mm/yyyy form. NaN is valid numeric input to PostgreSQL
    // itself, so its refusal has to come from the conversion.
    const std::vector<Case> cases = {
        {"\"N\" = '1'", "1"},          {"\"N\" = '01'", "1"},      {"\"N\" = ' 1 '", "1"},
        {"\"N\" = '1.0'", "1"},        {"\"N\" = '+1'", "1"},      {"\"N\" = '1e0'", "1"},
        {"\"N\" <> '1'", "0"},         {"\"N\" = ''", "0"},        {"\"N\" LIKE '1%'", "1"},
        {"\"N\" = '1,0'", kInvalidNumber},
        {"\"N\" = 'abc'", kInvalidNumber},
        {"\"N\" < 'NaN'", kInvalidNumber},
        {"\"N\" > 'NaN'", kInvalidNumber},
        {"\"N\" < 'Infinity'", kInvalidNumber},
        {"\"N\" = '0x1'", kInvalidNumber},
        {"\"D\" = '04/03/2024'", "1"}, {"\"D\" = '4/3/2024'", "1"}, {"\"D\" = '04/03/24'", "0"},
        {"\"D\" >= '31/03/2024'", "0"}, {"\"D\" < '01/01/1900'", "0"}, {"\"D\" LIKE '04/03%'", "1"},
        {"\"D\" = '31/02/2024'", kInvalidDate},
        {"\"D\" = '2024-03-04'", kInvalidDate},
    };
    // typedComparison wraps the predicate in its statement and types it before either server sees
    // it, so both get the same rewritten text.
    check(cases, typedComparison);
}

} // namespace
