/*
 * Runs the query class against a fresh SQLite file holding a three-row table and checks what a
 * caller sees: parameters, fields, navigation, cached edits, blocks, errors and statement reuse.
 * Each query names its database by alias, takes its parameters from its SQL text, needs a value
 * for each of them, and fetches its rows on open. The SQL is written in the server's dialect and
 * rewritten before SQLite runs it, so many expectations cover the rewriting as well. The last test
 * uses no fixture and checks only that a large report statement survives that rewriting.
 */
#include "TempDatabase.h"

#include "platform/core/Exception.h"
#include "platform/core/StatementClock.h"
#include "platform/db/ConnectionHandle.h"

#include <sqlite3.h>

using namespace valto::db;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts from the same three rows and
// may change or delete them freely.
class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The table is created as valto_pcp__linha but queried as valto_pcp.linha: the rewriting
        // turns a schema prefix into part of a plain table name.
        t.exec(QStringLiteral("create table valto_pcp__linha (id integer, descricao varchar2(60), peso number(10,2), "
                              "data date, foto blob)"));
        // Dates are day numbers: 45352 is 1 March 2024 and the added .25 is a quarter of a day,
        // 06:00. Row 3 has nothing but its id, for the null checks, and several tests rely on the
        // count of three.
        t.exec(QStringLiteral("insert into valto_pcp.linha (id, descricao, peso, data) values "
                              "(1, 'Abate', 10.5, 45352.0), (2, 'Desossa', 3, 45352.25), (3, null, null, null)"));
    }
    TempDatabase t;
};

TEST_F(QueryTest, OneValuePerParameterNameInAnyCase)
{
    // The alias is spelled here in another case than the one the database was given.
    Query q(QStringLiteral("test_base"));
    // :ID and :id are one parameter, and ':id' inside quotes is plain text. With the value 1 the
    // condition accepts id 1 and id 1 + 1, hence two rows.
    q.sql() << QStringLiteral("select id from valto_pcp.linha")
            << QStringLiteral(" where id = :ID or (id = :id + 1 and ':id' = ':id')");
    ASSERT_EQ(q.paramCount(), 1);
    q.paramByName(QStringLiteral("Id")).setAsInteger(1);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_THROW(q.paramByName(QStringLiteral("other")), valto::EDatabaseError);
}

TEST_F(QueryTest, NumericNamesAndUnassignedParameters)
{
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select descricao from valto_pcp.linha where id = :1"));
    // Opening must fail before a value is given, and the message names the parameter. The same
    // query object must then open normally once the value is set.
    try {
        q.open();
        FAIL() << "opened without a parameter value";
    } catch (const valto::EDatabaseError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No value for parameter '1'"));
    }
    q.paramByName(QStringLiteral("1")).setAsFloat(2.0);
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("descricao")).asString(), QStringLiteral("Desossa"));

    // An empty text binds as NULL, as the server reads it.
    q.close();
    // The condition does not depend on the row, so the count is 3 if the parameter arrives as NULL
    // and 0 if it arrives as an empty string.
    q.setSql(QStringLiteral("select count(*) n from valto_pcp.linha where :p is null"));
    q.paramByName(QStringLiteral("p")).setAsString(QString());
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 3);
}

TEST_F(QueryTest, ChangingTheSqlClosesAndKeepsValuesOfRemainingParameters)
{
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select id from valto_pcp.linha where id >= :a"));
    q.paramByName(QStringLiteral("a")).setAsInteger(2);
    q.open();
    ASSERT_TRUE(q.active());
    // The database counts its open queries, so this number shows whether the query has registered
    // itself and, after the edit below, left again.
    EXPECT_EQ(t.db.dataSetCount(), 1);

    // No setter is called here: changing the list itself has to close the query and read the
    // parameters again. :a keeps its 2 and :B is new, so with b = 2 the range 2 to 2 leaves a
    // single row.
    q.sql().append(QStringLiteral(" and id <= :B"));   // edited in place
    EXPECT_FALSE(q.active());
    EXPECT_EQ(t.db.dataSetCount(), 0);
    ASSERT_EQ(q.paramCount(), 2);
    q.paramByName(QStringLiteral("b")).setAsInteger(2);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);
}

TEST_F(QueryTest, FieldsCarryServerNamesTypesAndModuleFormats)
{
    Query q(QStringLiteral("Test_Base"));
    // Unquoted names come back in upper case, as the server reports them, while the quoted "Data"
    // keeps its spelling. DATA and Data hold the same value, so a lookup that ignores case gives
    // the same result whichever it finds.
    q.setSql(QStringLiteral("select id, descricao, peso, data, foto, trunc(data) dia, data \"Data\" "
                            "from valto_pcp.linha order by id"));
    // SQLite gives no declared type for an expression such as trunc(data), so the type of DIA is
    // declared before the open.
    q.declareField(QStringLiteral("DIA"), FieldType::DateTime);
    q.open();
    ASSERT_EQ(q.fieldCount(), 7);
    const struct {
        const char* name;
        FieldType type;
    } expected[] = {{"ID", FieldType::Integer}, {"DESCRICAO", FieldType::Text}, {"PESO", FieldType::Float},
                    {"DATA", FieldType::DateTime}, {"FOTO", FieldType::Blob}, {"DIA", FieldType::DateTime},
                    {"Data", FieldType::DateTime}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(q.field(i).fieldName(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(q.field(i).dataType(), expected[i].type) << expected[i].name;
    }
    Field& peso = q.fieldByName(QStringLiteral("peso"));
    EXPECT_DOUBLE_EQ(peso.asFloat(), 10.5);
    // The default text uses a decimal comma. The format set below is written with a point for
    // decimals, yet its output has the comma too: 10.5 becomes 10,50.
    EXPECT_EQ(peso.displayText(), QStringLiteral("10,5"));
    peso.setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(peso.displayText(), QStringLiteral("10,50"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("DATA")).displayText(), QStringLiteral("01/03/2024"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("data")).asDateTime().date(), QDate(2024, 3, 1));
    EXPECT_EQ(q.fieldByName(QStringLiteral("id")).asString(), QStringLiteral("1"));

    q.next();
    // The time is shown only when there is one: the first row, at midnight, gave the date alone.
    // DIA drops the quarter day, 45352.25 to 45352.
    EXPECT_EQ(q.fieldByName(QStringLiteral("DATA")).displayText(), QStringLiteral("01/03/2024 06:00:00"));
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("DIA")).asFloat(), 45352.0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("peso")).value().typeId(), QMetaType::Double);   // 3 stored as integer

    q.next();
    Field& desc = q.fieldByName(QStringLiteral("descricao"));
    // A null reads as an empty text or as 0.0 without an error, so only isNull() tells it from a
    // real empty value or zero.
    EXPECT_TRUE(desc.isNull());
    EXPECT_EQ(desc.asString(), QString());
    EXPECT_EQ(q.fieldByName(QStringLiteral("peso")).asFloat(), 0.0);
    EXPECT_THROW(q.fieldByName(QStringLiteral("missing")), valto::EDatabaseError);
}

TEST_F(QueryTest, NavigationOverFetchedRows)
{
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select id from valto_pcp.linha order by id"));
    // A closed query reports eof, so a loop that tests eof first does nothing on it, whereas a
    // move throws.
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.next(), valto::EDatabaseError);
    int afterOpen = 0;
    // The handler runs when the rows are already fetched, so it can read the record count.
    q.setAfterOpen([&](Query& self) { afterOpen = self.recordCount(); });
    q.open();
    EXPECT_EQ(afterOpen, 3);
    QList<qint64> ids;
    for (q.first(); !q.eof(); q.next())
        ids << q.fieldByName(QStringLiteral("id")).asInteger();
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    // Record numbers start at 0. The loop's last next() found no further row and left the position
    // on row 2 with eof set; setRecNo() then clears that mark.
    EXPECT_EQ(q.recNo(), 2);
    q.setRecNo(1);
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 2);
    // valueAt() takes row and column and needs no move. A row past the end gives an invalid value
    // here, while setRecNo() with the same number throws.
    EXPECT_EQ(q.valueAt(2, 0).toLongLong(), 3);
    EXPECT_FALSE(q.valueAt(3, 0).isValid());
    EXPECT_THROW(q.setRecNo(3), valto::EDatabaseError);

    q.close();
    q.setSql(QStringLiteral("select id from valto_pcp.linha where id > 100"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    // With no rows there is no position, so the record number is -1, but the fields exist and read
    // as null.
    EXPECT_EQ(q.recNo(), -1);
    EXPECT_TRUE(q.field(0).isNull());
}

// A statement that returns two sets of rows, one after the other, becomes two queries.
TEST_F(QueryTest, RowsOfOneResultAreCopiedIntoAnotherQuery)
{
    Query all(QStringLiteral("Test_Base"));
    all.setSql(QStringLiteral("select id, descricao, peso from valto_pcp.linha order by id"));
    all.open();
    Query tail(QStringLiteral("Test_Base"));
    tail.setSql(QStringLiteral("select descricao, id from valto_pcp.linha"));
    // The end of the range is exclusive: 1 to 3 copies rows 1 and 2. The target becomes active
    // without an open() of its own, with its fields in the order of the name list, and the names
    // match in any case.
    all.copyRowsInto(tail, 1, 3, {QStringLiteral("DESCRICAO"), QStringLiteral("id")});
    ASSERT_TRUE(tail.active());
    ASSERT_EQ(tail.fieldCount(), 2);
    EXPECT_EQ(tail.field(0).fieldName(), QStringLiteral("DESCRICAO"));
    EXPECT_EQ(tail.field(1).dataType(), all.field(0).dataType());
    EXPECT_EQ(tail.recordCount(), 2);
    EXPECT_EQ(tail.recNo(), 0);
    EXPECT_EQ(tail.fieldByName(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("Desossa"));
    tail.next();
    EXPECT_TRUE(tail.fieldByName(QStringLiteral("DESCRICAO")).isNull());
    EXPECT_EQ(tail.fieldByName(QStringLiteral("ID")).asInteger(), 3);
    EXPECT_EQ(all.recordCount(), 3) << "the source keeps its rows";

    Query none(QStringLiteral("Test_Base"));
    // Equal bounds are a valid empty range: the target, which has no SQL at all, is open with no
    // rows. A bound past the source's three rows or an unknown column throws.
    all.copyRowsInto(none, 3, 3, {QStringLiteral("ID")});
    EXPECT_TRUE(none.active());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_THROW(all.copyRowsInto(none, 2, 4, {QStringLiteral("ID")}), valto::EDatabaseError);
    EXPECT_THROW(all.copyRowsInto(none, 0, 1, {QStringLiteral("NO_SUCH")}), valto::EDatabaseError);

    // Closed with the database, as the source.
    t.db.close();
    EXPECT_FALSE(all.active());
    EXPECT_FALSE(tail.active());
}

// A text repeated down a column shares one storage: a sorted result repeats its group names
// over many rows.
TEST_F(QueryTest, ATextEqualToTheOneAboveSharesItsStorage)
{
    // Ordered by id, the query below gives Abate, Desossa, Abate, Abate and 'Abate ' with a
    // trailing space, so there is one pair of equal neighbours and one near miss.
    t.exec(QStringLiteral("insert into valto_pcp.linha (id, descricao) values (4, 'Abate'), (5, 'Abate'), (6, 'Abate ')"));
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select descricao from valto_pcp.linha where id in (1, 4, 5, 6, 2) order by id"));
    q.open();
    QStringList texts;
    for (int r = 0; r < q.recordCount(); ++r)
        texts << q.valueAt(r, 0).toString();
    EXPECT_EQ(texts, (QStringList{"Abate", "Desossa", "Abate", "Abate", "Abate "}));
    // These compare addresses, not contents. QString copies share their data, so collecting the
    // texts in a list keeps the storage they had in the query.
    EXPECT_EQ(texts[2].constData(), texts[3].constData());
    EXPECT_NE(texts[3].constData(), texts[4].constData());
}

// Both ends at once only on an empty result: a tried move leaves the end it started from.
TEST_F(QueryTest, EndMarksFollowTheLastTriedMove)
{
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select id from valto_pcp.linha where id = 1"));
    q.open();
    struct Step {
        const char* move;
        bool bof;
        bool eof;
    };
    // With one row the record number stays 0 and only the marks change. A next() that finds
    // nothing sets eof, and the prior() after it must clear eof and set bof, although the position
    // is the same.
    const Step steps[] = {
        {"first", true, false}, {"next", false, true}, {"prior", true, false},
        {"last", false, true},  {"prior", true, false}, {"prior", true, false},
    };
    for (const Step& s : steps) {
        // Comparing a QByteArray with a literal compares the characters; two char pointers would
        // compare addresses.
        const QByteArray move(s.move);
        if (move == "first")
            q.first();
        else if (move == "last")
            q.last();
        else if (move == "next")
            q.next();
        else
            q.prior();
        EXPECT_EQ(q.bof(), s.bof) << s.move;
        EXPECT_EQ(q.eof(), s.eof) << s.move;
        EXPECT_EQ(q.recNo(), 0) << s.move;
    }
}

TEST_F(QueryTest, CachedEditsStayLocalAndAreLostOnClose)
{
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select id, descricao from valto_pcp.linha order by id"));
    q.open();
    EXPECT_THROW(q.edit(), valto::EDatabaseError);                           // read-only without cached updates
    EXPECT_THROW(q.field(1).setValue(QStringLiteral("x")), valto::EDatabaseError);   // not editing

    // Cached updates can be switched on while the query is open. From then on edit(), setValue()
    // and post() change the fetched rows only, and cancel() brings back the values from before
    // edit().
    q.setCachedUpdates(true);
    q.edit();
    q.field(1).setValue(QStringLiteral("Alterado"));
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("Alterado"));
    q.post();
    EXPECT_EQ(q.valueAt(0, 1).toString(), QStringLiteral("Alterado"));

    q.next();
    q.edit();
    q.field(1).setValue(QStringLiteral("Descartado"));
    q.cancel();
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("Desossa"));

    // A second query reads the database itself, which shows whether the posted edit went any
    // further than the first query's rows.
    Query check(QStringLiteral("Test_Base"));
    check.setSql(QStringLiteral("select descricao from valto_pcp.linha where id = 1"));
    check.open();
    EXPECT_EQ(check.field(0).asString(), QStringLiteral("Abate"));   // never written

    // Reopening fetches the rows again, so the posted text is gone as well.
    q.close();
    q.open();
    EXPECT_EQ(q.field(1).asString(), QStringLiteral("Abate"));
}

TEST_F(QueryTest, BlocksRunAtomically)
{
    Query q(QStringLiteral("Test_Base"));
    // The first statement of the block succeeds and the second fails on a missing table, so the
    // count below stays 3 only if the whole block is undone.
    q.setSql(QStringLiteral("BEGIN delete valto_pcp.linha where id = :id; insert into no_such_table values (1); END;"));
    q.paramByName(QStringLiteral("ID")).setAsInteger(1);
    EXPECT_THROW(q.execSql(), valto::EDatabaseError);

    Query count(QStringLiteral("Test_Base"));
    count.setSql(QStringLiteral("select count(*) n from valto_pcp.linha"));
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 3);   // the delete was rolled back

    // The new text also uses :id, so the parameter keeps its value 1. Rows 1 and 2 go and row 3
    // remains.
    q.setSql(QStringLiteral("BEGIN delete valto_pcp.linha where id = :id; delete valto_pcp.linha where id = 2; END;"));
    q.execSql();
    // The count was fetched at the earlier open, so it takes a close and an open to see the
    // deletes.
    count.close();
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 1);
}

TEST_F(QueryTest, ServerErrorsComeThroughUnchanged)
{
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select x from valto_fis.nao_existe"));
    try {
        q.open();
        FAIL() << "opened a missing table";
    } catch (const valto::EDatabaseError& e) {
        // SQLite's own message is passed on, with the table name as it stands after rewriting.
        EXPECT_EQ(e.message(), QStringLiteral("no such table: valto_fis__nao_existe"));
    }
    // An unknown alias is no error at construction; it is reported on open.
    Query noDb(QStringLiteral("No_Such_Alias"));
    noDb.setSql(QStringLiteral("select 1 from dual"));
    EXPECT_THROW(noDb.open(), valto::EDatabaseError);
}

// A report runs one text many times: the connection plans it once and keeps it, and each run
// sees only its own values, also after a run that failed half-way.
TEST_F(QueryTest, ConnectionReusesItsPreparedStatements)
{
    auto* native = static_cast<sqlite3*>(t.db.handle()->native);
    const auto prepared = [&] {
        int n = 0;
        // SQLite lists each statement of a connection that is not yet finalized, so this counts
        // the prepared statements it is holding.
        for (sqlite3_stmt* s = sqlite3_next_stmt(native, nullptr); s; s = sqlite3_next_stmt(native, s))
            ++n;
        return n;
    };
    const int before = prepared();
    Query q(QStringLiteral("Test_Base"));
    q.setSql(QStringLiteral("select count(*) n from valto_pcp.linha where id >= :a or :b = 1"));
    // Giving the type along with the value lets a null be set too, as the third run does.
    const auto run = [&](const QVariant& a, const QVariant& b) {
        q.close();
        q.paramByName(QStringLiteral("a")).setValue(a, FieldType::Float);
        q.paramByName(QStringLiteral("b")).setValue(b, FieldType::Float);
        q.open();
        return q.fieldByName(QStringLiteral("N")).asInteger();
    };
    // Ids 2 and 3 satisfy the first run. In the second, b = 1 accepts all three rows. In the third
    // b is null, so only a counts and the result is 2; a leftover 1 would give 3.
    EXPECT_EQ(run(2, 0), 2);
    EXPECT_EQ(run(9, 1), 3);
    EXPECT_EQ(run(2, QVariant()), 2); // not the earlier run's 1
    EXPECT_EQ(prepared(), before + 1);

    Query failing(QStringLiteral("Test_Base"));
    // 'Abate' in the first row is no number, so the statement fails while it runs, not when it is
    // prepared. It is opened twice to show that a failed run leaves the next one to start afresh.
    failing.setSql(QStringLiteral("select to_number(descricao) from valto_pcp.linha order by id"));
    EXPECT_THROW(failing.open(), valto::EDatabaseError);
    EXPECT_THROW(failing.open(), valto::EDatabaseError);
    EXPECT_EQ(run(3, 0), 1);
}

TEST_F(QueryTest, StatementsCountAsTimeInStatements)
{
    // What an event-loop watcher takes off as waits on the server, failed statements included.
    Query q(QStringLiteral("test_base"));
    q.setSql(QStringLiteral("select id from valto_pcp.linha"));
    // The clock is a running total, so each check takes the value just before its own statement.
    qint64 before = valto::StatementClock::totalNs();
    q.open();
    EXPECT_GT(valto::StatementClock::totalNs(), before);

    Query update(QStringLiteral("test_base"));
    update.setSql(QStringLiteral("update valto_pcp.linha set peso = 1 where id = 1"));
    before = valto::StatementClock::totalNs();
    update.execSql();
    EXPECT_GT(valto::StatementClock::totalNs(), before);

    Query broken(QStringLiteral("test_base"));
    broken.setSql(QStringLiteral("select nothing from valto_pcp.nowhere"));
    before = valto::StatementClock::totalNs();
    EXPECT_THROW(broken.open(), valto::EDatabaseError);
    EXPECT_GT(valto::StatementClock::totalNs(), before);
}

} // namespace

namespace {

// The report's shapes (union of branches, derived tables, analytics, outer join, ORDER BY) must
// come out as SQL that SQLite parses: only the missing tables may stop it here.
TEST(ReportShapedSql, RewritesToValidSqlite)
{
    // There is no fixture here, so none of the report's tables exist.
    TempDatabase t;
    Query q(QStringLiteral("Test_Base"));
    q.sql() << QStringLiteral("SELECT X.*, sum(total) over (partition by linha, dia) TOTAL_ALMOXARIFADO FROM (")
            << QStringLiteral("SELECT /*PRG #8183*/ linha, dia, count(*) total, qtde FROM (SELECT U.*, count(*) over () qtde FROM (")
            << QStringLiteral("/* EX / Maturados */ select to_char(LP.id,'00000000') || ' - ' || LP.descricao linha,")
            << QStringLiteral("  trunc(IPL.data_movimentacao) dia, R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') seq,")
            << QStringLiteral("  decode(:quebrar, 1, L.cod || ' - ' || A.NOME, '') almox")
            << QStringLiteral("  from valto_pec.registro_abate R, valto_ven.produto PR left join (select CP.s, PRF.m from")
            << QStringLiteral("  valto_ven.composicao_rastreabilidade CP, valto_ven.produto PRF where PRF.s = CP.f) C on C.s = PR.s,")
            << QStringLiteral("  valto_pcp.linha_producao LP where nvl(C.m, PR.m) = R.m")
            << QStringLiteral("  and decode(:linha, 0, LP.id, :linha) = LP.id and LP.e in (select codigo_empresa from valto.empresas_permitidas)")
            << QStringLiteral("  and IPL.data_movimentacao BETWEEN trunc(:ini) and (trunc(:fim)+0.99999)")
            << QStringLiteral(" UNION ALL /* DEMAIS */ select 'a', 1, 'b', '' from dual")
            << QStringLiteral(") U group by linha, dia, seq, almox) V group by linha, dia, qtde) X order by linha, dia");
    // A parameter without a value would stop the open before SQLite saw the text, so each one gets
    // a number.
    for (int i = 0; i < q.paramCount(); ++i)
        q.param(i).setAsFloat(0);
    try {
        q.open();
        FAIL() << "opened without the report's tables";
    } catch (const valto::EDatabaseError& e) {
        // Any missing table will do. A text SQLite cannot parse would give a syntax error instead
        // and fail here.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("no such table"))) << e.what();
    }
}

} // namespace
