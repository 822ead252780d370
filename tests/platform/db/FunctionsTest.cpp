/*
 * Evaluates SQL expressions on the Test_Base connection and compares each outcome with the one an
 * Oracle server gives. Most tests hand an expression to scalar, which wraps it in a one-row select
 * from dual and returns the single cell, or to text, which turns that cell into a string. Engine
 * errors pass through these helpers unchanged, so tests of refused input catch EDatabaseError
 * around the call. Tests that need their own table or a whole statement build a Query on the same
 * connection instead.
 */
#include "TempDatabase.h"

#include "platform/core/Exception.h"

using namespace valto::db;

namespace {

class Functions : public ::testing::Test {
protected:
    // The expression is pasted into the statement, so it must be complete SQL with its own quotes.
    // The row count is checked with EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    QVariant scalar(const QString& expr)
    {
        Query q(QStringLiteral("Test_Base"));
        q.setSql(QStringLiteral("select ") + expr + QStringLiteral(" v from dual"));
        q.open();
        EXPECT_EQ(q.recordCount(), 1);
        return q.valueAt(0, 0);
    }
    // A NULL comes out as an empty string here, so tests that must tell NULL apart call scalar and
    // ask isNull.
    QString text(const QString& expr) { return scalar(expr).toString(); }

    // GoogleTest builds a new fixture for each test, so t exists before the test body starts and
    // goes after it ends. Tables made through t.exec are visible to queries on Test_Base.
    TempDatabase t;
};

TEST_F(Functions, OracleBuiltinsGiveServerResults)
{
    // The widths follow from the format: '00000000' has eight digits plus a place for the sign, so
    // 123 gives a blank and 00000123, and -123 puts its minus there. Five digits cannot hold
    // 123456789, which gives six '#'. For substr, position 0 counts as 1, a negative one counts
    // from the end, and an empty result is NULL.
    const struct {
        const char* expr;
        const char* expected;   // "<null>" for NULL
    } cases[] = {
        {"decode(1, 1, 'A', 'B')", "A"},
        {"decode(2, 1, 'A', 'B')", "B"},
        {"decode(2, 1, 'A')", "<null>"},
        {"decode(null, null, 'both null', 'x')", "both null"},
        {"decode(1.0, 1, 'num', 'x')", "num"},
        {"decode('1', 1, 'converted', 'x')", "converted"},
        {"nvl(null, 'b')", "b"},
        {"nvl('', 'b')", "b"},
        {"nvl('a', 'b')", "a"},
        {"to_char(123, '00000000')", " 00000123"},
        {"to_char(-123, '00000000')", "-00000123"},
        {"to_char(123456789, '00000')", "######"},
        {"to_char(1234.5, 'FM9,990.00')", "1,234.50"},
        {"to_char(5, '999')", "   5"},
        {"to_char(0.5)", ".5"},
        {"to_char(12)", "12"},
        {"to_char(DATE '2024-03-05' + 0.5, 'DD/MM/YYYY HH24:MI:SS')", "05/03/2024 12:00:00"},
        {"substr('abcdef', 2, 3)", "bcd"},
        {"substr('abcdef', 0, 2)", "ab"},
        {"substr('abcdef', -2)", "ef"},
        {"substr('abcdef', 10)", "<null>"},
        {"substr('abc', 2, 0)", "<null>"},
        {"upper('frigorífico são joão')", "FRIGORÍFICO SÃO JOÃO"},
        {"lower('ÇÃO')", "ção"},
        // Letter by letter, as Oracle and PostgreSQL map them: no capital spells two letters.
        {"upper('straße ﬁo ǆ ǰ 𐐨 ᾀ ᾳ')", "STRAßE ﬁO Ǆ ǰ 𐐀 ᾈ ᾼ"},
        {"lower('İ Ǆ Σ')", "i ǆ σ"},
        {"'a' || null || 'b'", "ab"},
        {"null || ''", "<null>"},
        {"12 || 'A'", "12A"},
        {"lpad('7', 3, '0')", "007"},
        {"mod(7, 3)", "1"},
    };
    for (const auto& c : cases) {
        // The cases hold accented letters and characters outside the 16-bit range, so they must be
        // decoded as UTF-8; Latin-1 would split them into wrong letters.
        const QVariant v = scalar(QString::fromUtf8(c.expr));
        // NULL is tested before the conversion, since toString would make it look like an empty
        // text.
        const QString got = v.isNull() ? QStringLiteral("<null>") : v.toString();
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.expr;
    }
}

TEST_F(Functions, TruncOfDatesAndNumbers)
{
    // d is a whole day number, so d + 0.75 is 18:00 on 5 March 2024. The 'f' format writes it
    // without an exponent, and six decimals hold .75 exactly.
    const double d = valto::DateTime::fromDate(QDate(2024, 3, 5)).days();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("trunc(%1)").arg(d + 0.75, 0, 'f', 6)).toDouble(), d);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("trunc(%1, 'MM')").arg(d + 0.75, 0, 'f', 6)).toDouble(),
                     valto::DateTime::fromDate(QDate(2024, 3, 1)).days());
    // Truncation goes towards zero: rounding down would give -2 here, and rounding to nearest
    // would give 1.79 on the next line.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("trunc(-1.7)")).toDouble(), -1.0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("trunc(1.789, 2)")).toDouble(), 1.78);
    EXPECT_TRUE(scalar(QStringLiteral("trunc(null)")).isNull());
    EXPECT_THROW(scalar(QStringLiteral("trunc(1, 'XX')")), valto::EDatabaseError);
}

TEST_F(Functions, EmptyStringIsNullAndLikeIsCaseSensitive)
{
    EXPECT_EQ(scalar(QStringLiteral("case when '' is null then 1 else 0 end")).toLongLong(), 1);
    EXPECT_EQ(scalar(QStringLiteral("case when 'ABC' like 'a%' then 1 else 0 end")).toLongLong(), 0);
    EXPECT_EQ(scalar(QStringLiteral("case when 'ABC' like 'A%' then 1 else 0 end")).toLongLong(), 1);
    // The asterisks stand for themselves. If they matched any run of letters, 'A*BDE*' in the next
    // case would match too.
    EXPECT_EQ(scalar(QStringLiteral("case when '*BDE*X' like '*BDE*%' then 1 else 0 end")).toLongLong(), 1);
    EXPECT_EQ(scalar(QStringLiteral("case when 'A*BDE*' like '*BDE*%' then 1 else 0 end")).toLongLong(), 0);
}

TEST_F(Functions, DoubleQuotedNamesAreAlwaysIdentifiers)
{
    // Read as a text literal, this would give DUMMY; read as a column, it gives the X stored in
    // dual.
    EXPECT_EQ(text(QStringLiteral("\"DUMMY\"")), QStringLiteral("X"));
    Query q(QStringLiteral("Test_Base"));
    // Some engines, SQLite among them, can take an unknown double-quoted name for a text. The sort
    // would then be by a constant and the misspelt column would go unnoticed.
    q.setSql(QStringLiteral("select dummy from dual order by \"NO_SUCH_COLUMN\""));
    EXPECT_THROW(q.open(), valto::EDatabaseError);
}

TEST_F(Functions, DivisionIsExactAndByZeroIsAnError)
{
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("5 / 2")).toDouble(), 2.5);
    EXPECT_EQ(scalar(QStringLiteral("6 / 2")).toLongLong(), 3);
    // Caught by hand rather than with EXPECT_THROW, because the message and the code are both
    // compared.
    try {
        scalar(QStringLiteral("1 / 0"));
        FAIL() << "division by zero accepted";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01476: divisor is equal to zero"));
        EXPECT_EQ(e.code(), 1476);
    }
}

TEST_F(Functions, ArithmeticOnTextThatIsNoNumberIsAnError)
{
    // The bad text stands on the left, on the right, under a unary minus and inside parentheses,
    // so each operand position has to check it.
    for (const char* expr : {"'a' + 1", "1 - 'a'", "'a' * 2", "-'a'", "'x' / 2", "2 * (3 + 'b')"}) {
        try {
            scalar(QString::fromUtf8(expr));
            ADD_FAILURE() << "accepted: " << expr;
        } catch (const valto::EDatabaseError& e) {
            EXPECT_EQ(e.code(), 1722) << expr << " -> " << e.what();
        }
    }
    // Text that reads as a number is converted, blanks around it included: ' 5 ' + 1 is 6. An
    // empty text is NULL, so '' * 2 is NULL and not an error.
    const struct {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"' 5 ' + 1", "6"}, {"'2.5' * 2", "5"}, {"7 - 10", "-3"}, {"-(3)", "-3"}, {"1 + null", "<null>"},
        {"'' * 2", "<null>"},
    };
    for (const auto& c : cases) {
        const QVariant v = scalar(QString::fromUtf8(c.expr));
        EXPECT_EQ(v.isNull() ? QStringLiteral("<null>") : v.toString(), QString::fromUtf8(c.expected)) << c.expr;
    }
    EXPECT_EQ(scalar(QStringLiteral("2 * 3")).typeId(), QMetaType::LongLong);
    // Past the integer range the result is approximate, never wrapped around.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("9223372036854775807 + 1")).toDouble(), 9223372036854775808.0);
    // The inner subtraction gives the smallest 64-bit integer, -9223372036854775808. Its negation
    // does not fit that type, so the result has to become a double.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("-(-9223372036854775807 - 1)")).toDouble(), 9223372036854775808.0);
}

TEST_F(Functions, SysdateAndUserComeFromTheConnection)
{
    const double before = valto::DateTime::now().days();
    const double now = scalar(QStringLiteral("sysdate")).toDouble();
    // Day numbers count in days, so the tolerance of 2.0 / 86400.0 is two seconds.
    EXPECT_NEAR(now, before, 2.0 / 86400.0);
    EXPECT_EQ(text(QStringLiteral("user")), QStringLiteral("VALTO_APP"));
}

TEST_F(Functions, AnalyticCountAndPartitionedSum)
{
    t.exec(QStringLiteral("create table s (g text, n integer)"));
    t.exec(QStringLiteral("insert into s values ('a', 1), ('a', 2), ('b', 5)"));
    Query q(QStringLiteral("Test_Base"));
    // The sort puts ('a', 1) first and ('b', 5) last. Each row carries the total of 3 rows, while
    // part is 1 + 2 = 3 for 'a' and 5 for 'b'.
    q.setSql(QStringLiteral("select g, count(*) over () total, sum(n) over (partition by g) part from s order by g, n"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.valueAt(0, 1).toLongLong(), 3);
    EXPECT_EQ(q.valueAt(0, 2).toLongLong(), 3);
    EXPECT_EQ(q.valueAt(2, 2).toLongLong(), 5);
}

// A day number past Oracle's dates is the server's error in every date function, as on Oracle.
TEST_F(Functions, DateFunctionsRefuseDayNumbersPastOraclesDates)
{
    for (const char* expr : {"to_char(1e300, 'DD/MM/YYYY')", "trunc(-1e300, 'MM')", "add_months(1e300, 1)",
                             "last_day(9e18)", "to_char(3000000, 'YYYY')"}) {
        SCOPED_TRACE(expr);
        try {
            scalar(QString::fromLatin1(expr));
            ADD_FAILURE() << "gave a date";
        } catch (const valto::EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(u"ORA-01841")) << e.message().toStdString();
        }
    }
    // The last day accepted: 2958465 is 31/12/9999, so 3000000 above lies 41535 days beyond it.
    EXPECT_EQ(text(QStringLiteral("to_char(2958465, 'DD/MM/YYYY')")), QStringLiteral("31/12/9999"));
}

} // namespace
