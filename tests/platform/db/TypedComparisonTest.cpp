#include "TempDatabase.h"

#include "platform/core/Exception.h"
#include "platform/db/TypedComparisons.h"

#include <QDate>

#include <optional>

using namespace valto::db;

namespace {

// A column compared with a quoted text converts as the server converts, whatever the engine
// stores: the column types come from the query's own fields.
class TypedComparisonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.exec(QStringLiteral("create table valto_pcp__linha (id integer, descricao varchar2(60), peso number(10,2), "
                              "data date)"));
        const double first = valto::DateTime::fromDate(QDate(2024, 3, 1)).days();
        t.exec(QStringLiteral("insert into valto_pcp.linha (id, descricao, peso, data) values "
                              "(1, 'Abate', 10.5, %1), (2, 'Desossa', 3, %2), (3, null, null, null)")
                   .arg(first, 0, 'f', 2)
                   .arg(first + 0.25, 0, 'f', 2));
    }

    // The lookups' shape: the statement as a derived table, then a condition on its columns;
    // boundText, when given, is the value of the condition's text parameter :v.
    QList<int> ids(const QString& condition, const std::optional<QString>& boundText = std::nullopt)
    {
        Query q(QStringLiteral("Test_Base"));
        q.sql() << QStringLiteral("SELECT * FROM (")
                << QStringLiteral("select id, descricao, peso, id * 2 as dobro, data from valto_pcp.linha")
                << QStringLiteral(")") << QStringLiteral("/* Clausula WHERE */")
                << QStringLiteral("/* Clausula ORDER BY */") << QStringLiteral("ORDER BY \"ID\"");
        q.open();   // the fields and their types are known from here on
        q.sql().insert(4, condition);
        if (boundText)
            q.paramByName(QStringLiteral("v")).setAsString(*boundText);
        q.open();
        QList<int> out;
        for (q.first(); !q.eof(); q.next())
            out << int(q.fieldByName(QStringLiteral("ID")).asInteger());
        return out;
    }

    TempDatabase t;
};

TEST_F(TypedComparisonTest, QuotedLiteralsCompareByTheColumnsType)
{
    struct Case {
        const char* condition;
        QList<int> expected;
    };
    const std::vector<Case> cases = {
        // Numbers: a computed column has no type the engine could apply by itself.
        {"WHERE \"DOBRO\" = '4' ", {2}},
        {"WHERE \"DOBRO\" > '3' ", {2, 3}},
        {"WHERE \"PESO\" <= '10.5' ", {1, 2}},
        {"WHERE \"DOBRO\" LIKE '%4%' ", {2}},
        {"WHERE Upper(\"DOBRO\") LIKE '6%' ", {3}},
        {"WHERE \"PESO\" LIKE '10%' ", {1}},
        // Dates in the session's format; a time of day makes a date unequal to midnight.
        {"WHERE \"DATA\" = '01/03/2024' ", {1}},
        {"WHERE \"DATA\" < '02/03/2024' ", {1, 2}},
        {"WHERE \"DATA\" <> '01/03/2024' ", {2}},
        {"WHERE \"DATA\" LIKE '01/03%' ", {1, 2}},
        {"WHERE Upper(\"DATA\") LIKE '%/03/2024' ", {1, 2}},
        {"WHERE \"DATA\" NOT LIKE '02/%' ", {1, 2}},
        // Text stays text.
        {"WHERE \"DESCRICAO\" = 'Abate' ", {1}},
        {"WHERE Upper(\"DESCRICAO\") LIKE '%SOS%' ", {2}},
        {"WHERE \"DESCRICAO\" < 'B' ", {1}},
    };
    for (const Case& c : cases) {
        const QString literal = QString::fromUtf8(c.condition);
        EXPECT_EQ(ids(literal), c.expected) << c.condition;
        // The same text bound as a parameter converts alike.
        const qsizetype open = literal.indexOf(u'\'');
        const qsizetype close = literal.lastIndexOf(u'\'');
        const QString bound = literal.left(open) + QStringLiteral(":v") + literal.mid(close + 1);
        EXPECT_EQ(ids(bound, literal.mid(open + 1, close - open - 1)), c.expected) << bound.toStdString();
    }
}

TEST_F(TypedComparisonTest, TextThatIsNoDateOrNumberIsTheServersError)
{
    EXPECT_THROW(ids(QStringLiteral("WHERE \"DATA\" = 'ontem' ")), valto::EDatabaseError);
    EXPECT_THROW(ids(QStringLiteral("WHERE \"DOBRO\" = 'x' ")), valto::EDatabaseError);
}

TEST(TypeQuotedComparisons, WritesTheConversionsOnlyWhereTheyApply)
{
    auto typeOf = [](const QString& name) {
        if (name == u"N" || name == u"A\"B")
            return FieldType::Float;
        if (name == u"D")
            return FieldType::DateTime;
        return FieldType::Unknown;
    };
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"where \"N\" = '1'", "where \"N\" = TO_NUMBER('1')"},
        {"where T.\"D\" >= 'x''y'", "where T.\"D\" >= TO_DATE('x''y', 'DD/MM/YYYY')"},
        {"where \"A\"\"B\" LIKE '%1%'", "where TO_CHAR(\"A\"\"B\") LIKE '%1%'"},
        {"where lower( \"D\" ) = 'a'", "where lower( TO_CHAR(\"D\", 'DD/MM/YYYY') ) = 'a'"},
        {"where \"T\" = '1' and \"N\" = 2 and '1' = \"N\"", "where \"T\" = '1' and \"N\" = 2 and '1' = \"N\""},
        {"select '\"N\" = ''1''' from dual", "select '\"N\" = ''1''' from dual"},
        {"where \"N\" = '1", "where \"N\" = '1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dialect::typeQuotedComparisons(QString::fromUtf8(c.in), typeOf), QString::fromUtf8(c.out)) << c.in;

    // A bound parameter converts when it carries text, and only then.
    auto isText = [](const QString& name) { return name.compare(u"t", Qt::CaseInsensitive) == 0; };
    const std::vector<Case> binds = {
        {"where \"N\" = :T", "where \"N\" = TO_NUMBER(:T)"},
        {"where \"D\" <> :t", "where \"D\" <> TO_DATE(:t, 'DD/MM/YYYY')"},
        {"where \"N\" = :other and \"D\" = :1", "where \"N\" = :other and \"D\" = :1"},
        {"where Upper(\"N\") LIKE :t", "where Upper(TO_CHAR(\"N\")) LIKE :t"},
    };
    for (const Case& c : binds)
        EXPECT_EQ(dialect::typeQuotedComparisons(QString::fromUtf8(c.in), typeOf, isText), QString::fromUtf8(c.out))
            << c.in;
}

} // namespace
