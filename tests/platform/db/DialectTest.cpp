/*
 * Checks how Oracle SQL is translated for SQLite and PostgreSQL by comparing the text produced; no
 * statement here is run on a server. A call hands the translator one Oracle text and, where
 * objects are schema-qualified, the set of schema names, and gets back a program: its statements
 * in order, whether it was a BEGIN block, and the parameter and quoted names found. Plain rewrites
 * sit in one table run through both targets, while blocks, role changes, session rows, name lookup
 * and refusals have tests of their own. Input that cannot be translated is expected to raise
 * EDatabaseError. The tests share just the two schema constants below, which stay unchanged, so
 * they can run in any order.
 */
#include "TempDatabase.h"

#include "platform/core/Exception.h"
#include "platform/db/OracleDialect.h"

#include <gtest/gtest.h>

using namespace valto::db;

namespace {

// Must stay above kSchemas: objects in one source file are initialised in the order they are
// defined, and kSchemas copies its names out of this list.
const QStringList kSchemaList = valto::schema::schemaNames();
// The same names as a set, the form the translator takes. A test that leaves this argument out
// runs with the default, under which VALTO is not known as a schema.
const dialect::SchemaNames kSchemas(kSchemaList.begin(), kSchemaList.end());

// One row of the rewrite table: an Oracle statement and the exact text expected for each target.
// Spacing and letter case count, so a row also pins down that comments vanish, line breaks become
// single spaces, a closing semicolon is dropped and keywords keep the case they were written in.
struct RewriteCase {
    // The input, read as UTF-8. It must hold a single statement, because the test insists on
    // exactly one coming out.
    const char* oracle;
    // A schema-qualified name becomes one flat lower-case name with double underscores for the
    // dots, so VALTO_FIS.EMPRESA gives valto_fis__empresa. Date literals become a day count: DATE
    // '2024-03-01' gives 45352.0, the days since 1899-12-30.
    const char* sqlite;
    // Here the schema stays a real one and only the dot between package and member turns into a
    // double underscore. Quoted names written all in capitals are lowered, "CODIGO" to "codigo",
    // since PostgreSQL folds unquoted names to lower case where Oracle folds them to upper; a
    // mixed-case "Peso" is left alone. LIKE without an escape gains ESCAPE '' because PostgreSQL
    // otherwise treats the backslash as one.
    const char* postgres;
};

// Empty on purpose: it only ties the row type to the parameterised test and holds no state between
// rows.
class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// Runs once per table row and translates the same Oracle text for both targets, so a row cannot
// cover one target and forget the other.
TEST_P(RewriteTest, RewritesForBothTargets)
{
    const RewriteCase& c = GetParam();
    const QString oracle = QString::fromUtf8(c.oracle);
    const dialect::Program sqlite = dialect::toSqlite(oracle, kSchemas);
    // An ASSERT, not an EXPECT: with an empty list the indexing below would read out of bounds, so
    // the test has to stop here.
    ASSERT_EQ(sqlite.statements.size(), 1u);
    EXPECT_FALSE(sqlite.block);
    // Converted to std::string so that the comparison with the char pointer is by content and a
    // mismatch prints both texts readably.
    EXPECT_EQ(sqlite.statements[0].sql.toStdString(), c.sqlite);
    const dialect::Program postgres = dialect::toPostgres(oracle, kSchemas);
    ASSERT_EQ(postgres.statements.size(), 1u);
    EXPECT_EQ(postgres.statements[0].sql.toStdString(), c.postgres);
}

// Some expected texts are long because the target's own rule differs. PostgreSQL's greatest and
// least skip NULLs, so the rewrite returns a value only when count(*) equals count(v), that is,
// when no argument was NULL. Numbers joined to text pass through trim_scale and a regular
// expression that drops the zero before the point: 0.50 becomes 0.5, then .5, and -0.5 becomes
// -.5. For precedence, a || b + c groups from the left as (a || b) + c, while a || b * c
// multiplies first.
INSTANTIATE_TEST_SUITE_P(
    Dialect, RewriteTest,
    ::testing::Values(
        // dual, bare SYSDATE and USER, quoted alias kept
        RewriteCase{"SELECT SYSDATE \"Data\" FROM DUAL",
                    "SELECT sysdate() \"Data\" FROM DUAL",
                    "SELECT sys.sysdate() \"Data\" FROM DUAL"},
        RewriteCase{"select USER, u.user_id from dual u",
                    "select user(), u.user_id from dual u",
                    "select sys.user_name(), u.user_id from dual u"},
        // package members as expressions, with and without arguments
        RewriteCase{"select VALTO.PKG_VALTO.Get_Empresa EMPRESA from dual",
                    "select valto__pkg_valto__get_empresa() EMPRESA from dual",
                    "select valto.pkg_valto__get_empresa() EMPRESA from dual"},
        RewriteCase{"select valto.pkg_erro.mensagem_erro(:1) mensagem from dual",
                    "select valto__pkg_erro__mensagem_erro(?1) mensagem from dual",
                    "select valto.pkg_erro__mensagem_erro($1) mensagem from dual"},
        RewriteCase{"SELECT LOGOTIPO FROM VALTO_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = VALTO.PKG_VALTO.GET_EMPRESA",
                    "SELECT LOGOTIPO FROM valto_fis__empresa WHERE CODIGO_EMPRESA = valto__pkg_valto__get_empresa()",
                    "SELECT LOGOTIPO FROM valto_fis.empresa WHERE CODIGO_EMPRESA = valto.pkg_valto__get_empresa()"},
        // schema tables in FROM lists, joins and sub-queries; table aliases untouched; on
        // PostgreSQL a FROM list joins in the order written
        RewriteCase{"select r.id from valto_pec.registro_abate r, Valto_Pcp.quarteio q where r.id = q.id",
                    "select r.id from valto_pec__registro_abate r, valto_pcp__quarteio q where r.id = q.id",
                    "select r.id from valto_pec.registro_abate r CROSS JOIN valto_pcp.quarteio q where r.id = q.id"},
        // only a FROM list's commas: not those of a select list, an ON clause's group, an
        // ORDER BY or a FOR UPDATE OF
        RewriteCase{"select a.x, b.y from a, b left join c on c.k in (b.k, 2), d where a.k = d.k order by a.x, b.y "
                    "for update of a.x, b.y",
                    "select a.x, b.y from a, b left join c on c.k in (b.k, 2), d where a.k = d.k order by a.x NULLS "
                    "LAST, b.y NULLS LAST for update of a.x, b.y",
                    "select a.x, b.y from a CROSS JOIN b left join c on c.k in (b.k, 2) CROSS JOIN d where a.k = d.k "
                    "order by a.x NULLS LAST, b.y NULLS LAST for update of a.x, b.y"},
        RewriteCase{"select 1 from valto_ven.produto pr left join valto_mat.material m on m.c = pr.c where pr.c in "
                    "(select codigo_empresa from valto.empresas_permitidas)",
                    "select 1 from valto_ven__produto pr left join valto_mat__material m on m.c = pr.c where pr.c in "
                    "(select codigo_empresa from valto__empresas_permitidas)",
                    "select 1 from valto_ven.produto pr left join valto_mat.material m on m.c = pr.c where pr.c in "
                    "(select codigo_empresa from valto.empresas_permitidas)"},
        // DELETE without FROM
        RewriteCase{"delete valto.valto_session where name like '*BDE*%'",
                    "delete FROM valto__valto_session where name like '*BDE*%'",
                    "SELECT valto.valto_session__delete('*BDE*%')"},
        RewriteCase{"DELETE FROM t WHERE a = 1",
                    "DELETE FROM t WHERE a = 1",
                    "DELETE FROM t WHERE a = 1"},
        // || ignores NULLs; it binds below * and beside + and -
        RewriteCase{"select R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia from t",
                    "select ora_concat(R.sequencia_abate, decode(Q.banda, 1, 'A', 'B')) sequencia from t",
                    "select nullif(concat(R.sequencia_abate, CASE WHEN (Q.banda) IS NOT DISTINCT FROM (1) THEN 'A' "
                    "ELSE ('B')::text END), '') sequencia from t"},
        RewriteCase{"select to_char(LP.id,'00000000') || ' - ' || LP.descricao descricao_linha from t",
                    "select ora_concat(to_char(LP.id, '00000000'), ' - ', LP.descricao) descricao_linha from t",
                    "select nullif(concat(to_char(LP.id, '00000000'), ' - ', LP.descricao), '') descricao_linha from t"},
        RewriteCase{"select a || b * c, a + b || c, a || b + c, -a || b from t",
                    "select ora_concat(a, ora_mul(b, c)), ora_concat(ora_add(a, b), c), ora_add(ora_concat(a, b), "
                    "c), ora_concat(ora_neg(a), b) from t",
                    "select nullif(concat(a, regexp_replace(trim_scale(((b * c))::numeric)::text, '^(-?)0\\.', "
                    "'\\1.')), ''), nullif(concat((a + b), c), ''), (nullif(concat(a, b), '') + c), nullif(concat((- "
                    "a), b), '') from t"},
        RewriteCase{"select case when x = 1 then 'a' else 'b' end || 'c' from t where y = 'p' || :v",
                    "select ora_concat(case when x = 1 then 'a' else 'b' end, 'c') from t where y = ora_concat('p', ?1)",
                    "select nullif(concat(case when x = 1 then 'a' else 'b' end, 'c'), '') from t where y = "
                    "nullif(concat('p', $1), '')"},
        // '' is NULL; arithmetic goes through functions that refuse text that is no number
        // and divide exactly; a minus on a number literal stays a literal
        RewriteCase{"select decode(:q, 1, a || ' - ' || b, '') from t",
                    "select decode(?1, 1, ora_concat(a, ' - ', b), NULL) from t",
                    "select CASE WHEN ($1) IS NOT DISTINCT FROM (1) THEN nullif(concat(a, ' - ', b), '') ELSE NULL END from t"},
        RewriteCase{"select a / b, a * b / c, a / b * c from t",
                    "select ora_div(a, b), ora_div(ora_mul(a, b), c), ora_mul(ora_div(a, b), c) from t",
                    "select ((a)::numeric / (b)), (((a * b))::numeric / (c)), (((a)::numeric / (b)) * c) from t"},
        RewriteCase{"select -1, - 2.5, -(a), x - -y, + z, count(*), t.* from t",
                    "select -1, -2.5, ora_neg((a)), ora_sub(x, ora_neg(y)), + z, count(*), t.* from t",
                    "select -1, -2.5, (- (a)), (x - (- y)), + z, count(*), t.* from t"},
        RewriteCase{"select case when a - 1 > 0 then -b else c * 2 || 'x' end from t",
                    "select case when ora_sub(a, 1) > 0 then ora_neg(b) else ora_concat(ora_mul(c, 2), 'x') end from t",
                    "select case when (a - 1) > 0 then (- b) else nullif(concat(regexp_replace(trim_scale(((c * "
                    "2))::numeric)::text, '^(-?)0\\.', '\\1.'), 'x'), '') end from t"},
        // parameters: one number per name, any case; colons in text are no parameters
        RewriteCase{"select ':x', \"a:b\" /* :c */ from t where a = :Data and b = :DATA -- :d\n and c = :e",
                    "select ':x', \"a:b\" from t where a = ?1 and b = ?1 and c = ?2",
                    "select ':x', \"a:b\" from t where a = $1 and b = $1 and c = $2"},
        RewriteCase{"select * from t where IPL.d BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)",
                    "select * from t where IPL.d BETWEEN trunc(?1) and (ora_add(trunc(?2), 0.99999))",
                    "select * from t where IPL.d BETWEEN trunc($1) and ((trunc($2) + 0.99999))"},
        // analytics pass through; ORDER BY gets Oracle's NULL placement
        RewriteCase{"select count(*) over () total, sum(t) over (partition by a, b) s from t order by a, b desc",
                    "select count(*) over () total, sum(t) over (partition by a, b) s from t order by a NULLS LAST, "
                    "b desc NULLS FIRST",
                    "select count(*) over () total, sum(t) over (partition by a, b) s from t order by a NULLS LAST, "
                    "b desc NULLS FIRST"},
        RewriteCase{"select * from (select 1 a from dual) T /* Clausula WHERE */ order by \"A\" ASC /* ORDER ASC */ ",
                    "select * from (select 1 a from dual) T order by \"A\" ASC NULLS LAST",
                    "select * from (select 1 a from dual) T order by \"a\" ASC NULLS LAST"},
        RewriteCase{"select a from t minus select a from u",
                    "select a from t EXCEPT select a from u",
                    "select a from t EXCEPT select a from u"},
        RewriteCase{"select 1 from t where d = DATE '2024-03-01' and x != 1",
                    "select 1 from t where d = 45352.0 and x <> 1",
                    "select 1 from t where d = TIMESTAMP '2024-03-01 00:00:00' and x <> 1"},
        RewriteCase{"insert into valto.t (a, b) values (:a, sysdate);",
                    "insert into valto__t (a, b) values (?1, sysdate())",
                    "insert into valto.t (a, b) values ($1, sys.sysdate())"},
        // Oracle's LIKE has no escape character unless one is given
        RewriteCase{"select 1 from t where a not like :p || '%' escape '!' and case when b like 'x' then 1 end = 1",
                    "select 1 from t where a not like ora_concat(?1, '%') escape '!' and case when b like 'x' then 1 end = 1",
                    "select 1 from t where a not like nullif(concat($1, '%'), '') escape '!' and case when b like "
                    "'x' ESCAPE '' then 1 end = 1"},
        // || skips NULLs and an empty result is NULL
        RewriteCase{"select to_char(LP.id,'00000000') || ' - ' || LP.descricao d, a || '' from t",
                    "select ora_concat(to_char(LP.id, '00000000'), ' - ', LP.descricao) d, ora_concat(a, NULL) from t",
                    "select nullif(concat(to_char(LP.id, '00000000'), ' - ', LP.descricao), '') d, nullif(concat(a, "
                    "NULL), '') from t"},
        // decode matches NULL with NULL; nvl is coalesce; a text first result makes them all text
        RewriteCase{"select decode(:q, 1, 'A', 2, 'B', 'C'), decode(x, null, 0), nvl(a, 0), nvl('x', 1) from t",
                    "select decode(?1, 1, 'A', 2, 'B', 'C'), decode(x, null, 0), nvl(a, 0), nvl('x', 1) from t",
                    "select CASE WHEN ($1) IS NOT DISTINCT FROM (1) THEN 'A' WHEN ($1) IS NOT DISTINCT FROM (2) THEN "
                    "('B')::text ELSE ('C')::text END, CASE WHEN (x) IS NOT DISTINCT FROM (null) THEN 0 END, "
                    "coalesce(a, 0), coalesce('x', (1)::text) from t"},
        // numbers become text in Oracle's form; a column of unknown type is left to the server
        RewriteCase{"select 0.5 || a, to_char(-(1)), to_char(d) from t",
                    "select ora_concat(0.5, a), to_char(ora_neg((1))), to_char(d) from t",
                    "select nullif(concat(regexp_replace(trim_scale((0.5)::numeric)::text, '^(-?)0\\.', '\\1.'), a), "
                    "''), regexp_replace(trim_scale(((- (1)))::numeric)::text, '^(-?)0\\.', '\\1.'), to_char(d) from t"},
        // greatest and least are NULL with a NULL argument
        RewriteCase{"select greatest(a, 1), least(b) from t",
                    "select greatest(a, 1), least(b) from t",
                    "select (SELECT CASE WHEN count(*) = count(v) THEN max(v) END FROM unnest(ARRAY[a, 1]) AS "
                    "valto_args(v)), (SELECT CASE WHEN count(*) = count(v) THEN min(v) END FROM unnest(ARRAY[b]) AS "
                    "valto_args(v)) from t"},
        // arithmetic keeps its grouping; division is exact; date + days
        RewriteCase{"select a / b, -(a) * 2, x - -y from t where d BETWEEN trunc(:i) and (trunc(:f)+0.99999)",
                    "select ora_div(a, b), ora_mul(ora_neg((a)), 2), ora_sub(x, ora_neg(y)) from t where d BETWEEN "
                    "trunc(?1) and (ora_add(trunc(?2), 0.99999))",
                    "select ((a)::numeric / (b)), ((- (a)) * 2), (x - (- y)) from t where d BETWEEN trunc($1) and "
                    "((trunc($2) + 0.99999))"},
        // sub-queries in FROM get a name unless they have one
        RewriteCase{"select x from (select 1 x from dual), (select 2 y from dual) where x in (select 1 from dual)",
                    "select x from (select 1 x from dual), (select 2 y from dual) where x in (select 1 from dual)",
                    "select x from (select 1 x from dual) valto_sq1 CROSS JOIN (select 2 y from dual) valto_sq2 "
                    "where x in (select 1 from dual)"},
        // ROWID is the row's address, keeping its name in a select list
        RewriteCase{"select rowid, p.rowid r, a from t p where p.rowid = :r order by rowid",
                    "select rowid, p.rowid r, a from t p where p.rowid = ?1 order by rowid NULLS LAST",
                    "select ctid::text AS ROWID, p.ctid::text r, a from t p where p.ctid::text = $1 order by "
                    "ctid::text NULLS LAST"},
        RewriteCase{"select T.\"CODIGO\", T.\"Peso\" from t T where d = DATE '2024-03-01'",
                    "select T.\"CODIGO\", T.\"Peso\" from t T where d = 45352.0",
                    "select T.\"codigo\", T.\"Peso\" from t T where d = TIMESTAMP '2024-03-01 00:00:00'"}));

// Covers the PostgreSQL side of blocks, role changes and wrong argument counts; the SQLite block
// and role tests follow below.
TEST(Dialect, PostgresBlocksAndRoleCheck)
{
    const auto p = dialect::toPostgres(QStringLiteral(
        "BEGIN  VALTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VALTO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"),
        kSchemas);
    // The flag comes from the BEGIN ... END wrapper, which is itself absent from the statements:
    // only the two inside it are listed, in the order written.
    ASSERT_TRUE(p.block);
    ASSERT_EQ(p.statements.size(), 2u);
    // A bare procedure call becomes a SELECT of a function, and the empty parentheses Oracle lets
    // one omit are added.
    EXPECT_EQ(p.statements[0].sql, QStringLiteral("SELECT valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"));
    // The session's own rows are the server's routines' to write.
    EXPECT_EQ(p.statements[1].sql, QStringLiteral("SELECT valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"));
    // A procedure directly in a schema, with no package between, keeps its dot and gets no double
    // underscore.
    EXPECT_EQ(dialect::toPostgres(QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"), kSchemas).statements[0].sql,
              QStringLiteral("SELECT valto.set_nls_parameters()"));

    // No schema set is passed: SET ROLE is recognised by its own syntax, and the routine it maps
    // to is in sys.
    const auto r = dialect::toPostgres(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY S3CRET"));
    ASSERT_EQ(r.statements.size(), 1u);
    // Role and password both leave the SQL text as parameters. The casts state their type, which
    // PostgreSQL might otherwise be unable to infer for a bare parameter.
    EXPECT_EQ(r.statements[0].sql, QStringLiteral("SELECT sys.set_role(($1)::text, ($2)::text)"));
    // The constants are listed in parameter order, role for $1 and password for $2; swapping them
    // would still give valid SQL, so the order is checked here.
    EXPECT_EQ(r.statements[0].constants, (QVariantList{QStringLiteral("VALTO_USER"), QStringLiteral("S3CRET")}));
    // decode needs at least one search value with its result after the tested expression. With two
    // arguments there is no pair to build a CASE from, so translation fails before any server sees
    // the text.
    EXPECT_THROW(dialect::toPostgres(QStringLiteral("select decode(a, 1) from t")), valto::EDatabaseError);
    // nvl takes two arguments. PostgreSQL's coalesce would accept a single one, so the count has
    // to be checked during translation or the mistake would pass unnoticed.
    EXPECT_THROW(dialect::toPostgres(QStringLiteral("select nvl(a) from t")), valto::EDatabaseError);
}

// The same block as in the PostgreSQL test, with a different second statement: SQLite keeps the
// DELETE as a real DELETE, where PostgreSQL turns it into a routine call.
TEST(Dialect, BlockRunsCallsAsSelectsAndStatementsAsTheyAre)
{
    const auto p = dialect::toSqlite(QStringLiteral(
        "BEGIN  VALTO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VALTO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"),
        kSchemas);
    ASSERT_TRUE(p.block);
    ASSERT_EQ(p.statements.size(), 2u);
    // Schema, package and member are three parts joined into one function name, with both dots
    // replaced and the capitals lowered.
    EXPECT_EQ(p.statements[0].sql, QStringLiteral("SELECT valto_fis__pkg_inconsistencia_contabil__zera_inconsistencia()"));
    // Oracle allows DELETE without FROM and SQLite does not, so the word is inserted.
    EXPECT_EQ(p.statements[1].sql, QStringLiteral("DELETE FROM valto_fis__inconsistencia_contabilizacao"));

    const auto q = dialect::toSqlite(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"), kSchemas);
    ASSERT_EQ(q.statements.size(), 1u);
    EXPECT_EQ(q.statements[0].sql, QStringLiteral("SELECT valto__pkg_valto__set_empresa(?1)"));
    // Parameter names are listed without their colon; position 0 in the list belongs to ?1, which
    // is how a caller can match values to numbers.
    EXPECT_EQ(q.paramNames, QStringList{QStringLiteral("empresa")});

    // A two-part name standing alone as a statement is taken as a procedure call, not as a table,
    // and so also gains parentheses.
    const auto r = dialect::toSqlite(QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"), kSchemas);
    ASSERT_EQ(r.statements.size(), 1u);
    EXPECT_EQ(r.statements[0].sql, QStringLiteral("SELECT valto__set_nls_parameters()"));
}

// A role password must not end up in SQL text or in an error message. The test covers a literal
// password, a bound one on both targets, and a malformed statement.
TEST(Dialect, SetRoleCarriesRoleAndPasswordAsValuesNotText)
{
    const auto p = dialect::toSqlite(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY S3CRETPASSW0RD"));
    ASSERT_EQ(p.statements.size(), 1u);
    // With a literal password both values are lifted out, so the text is the same for whatever
    // role and password were written.
    EXPECT_EQ(p.statements[0].sql, QStringLiteral("SELECT sys__set_role(?1, ?2)"));
    EXPECT_EQ(p.statements[0].constants, (QVariantList{QStringLiteral("VALTO_USER"), QStringLiteral("S3CRETPASSW0RD")}));

    // The module binds its password: the text names only the parameter.
    for (const auto target : {dialect::Target::Sqlite, dialect::Target::Postgres}) {
        // Goes through toTarget, which picks the dialect from its first argument, so one loop
        // checks both. The closing semicolon must not be taken as part of the parameter's name.
        const auto b = dialect::toTarget(target, QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY :role_password;"));
        ASSERT_EQ(b.statements.size(), 1u);
        // The statement is marked secret even though its text holds no password, because the value
        // bound to it will be one.
        EXPECT_TRUE(b.statements[0].secret);
        // Nothing is lifted out in this form: the role stays in the text as a quoted literal and
        // the password is the caller's to bind.
        EXPECT_TRUE(b.statements[0].constants.isEmpty());
        EXPECT_EQ(b.paramNames, QStringList{QStringLiteral("role_password")});
        // The password is parameter 1 here, not 2 as in the literal form above, because the role
        // no longer uses up a number.
        EXPECT_EQ(b.statements[0].sql, target == dialect::Target::Sqlite
                                           ? QStringLiteral("SELECT sys__set_role('VALTO_USER', ?1)")
                                           : QStringLiteral("SELECT sys.set_role(('VALTO_USER')::text, ($1)::text)"));
    }

    // A trailing word makes the statement malformed after the password has already been read, the
    // point where an error that quotes its input would reveal it.
    try {
        dialect::toSqlite(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY S3CRETPASSW0RD EXTRA"));
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below cannot swallow it.
        FAIL() << "malformed SET ROLE accepted";
    } catch (const valto::EDatabaseError& e) {
        // Looks for just the first letters of the password, so a message that quotes it cut short
        // fails too.
        EXPECT_FALSE(e.message().contains(QStringLiteral("S3CRET")));
        // The surplus word is kept out as well: text after the password could be a piece of it,
        // for instance when a password holds a space.
        EXPECT_FALSE(e.message().contains(QStringLiteral("EXTRA")));
    }
}

// On PostgreSQL an account writes the session rows through the server's routines only; the
// embedded server keeps them as each connection's own temporary table.
TEST(Dialect, SessionRowsAreWrittenThroughRoutinesOnPostgres)
{
    struct Case {
        const char* oracle;
        const char* postgres;
    };
    // The insert routine takes its arguments in the fixed order name, c_value, n_value, whatever
    // order the statement lists them in. Columns (n_value, name) with values (3, 'A' || :x)
    // therefore come out as the concatenation first, NULL for the c_value left out, and 3 last. A
    // DELETE without WHERE passes NULL as its pattern.
    const Case cases[] = {
        {"delete valto.valto_session where name like '*BDE*%'", "SELECT valto.valto_session__delete('*BDE*%')"},
        {"DELETE FROM VALTO.VALTO_SESSION WHERE NAME LIKE :p", "SELECT valto.valto_session__delete($1)"},
        {"delete valto.valto_session", "SELECT valto.valto_session__delete(NULL)"},
        {"insert into valto.valto_session (name, c_value, n_value) values (:name, :value, :n)",
         "SELECT valto.valto_session__insert($1, $2, $3)"},
        {"insert into valto.valto_session (n_value, name) values (3, 'A' || :x)",
         "SELECT valto.valto_session__insert(nullif(concat('A', $1), ''), NULL, 3)"},
        {"DELETE VALTO_FIS.INCONSISTENCIA_CONTABILIZACAO",
         "SELECT valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oracle);
        const auto p = dialect::toPostgres(QString::fromLatin1(c.oracle), kSchemas);
        ASSERT_EQ(p.statements.size(), 1u);
        EXPECT_EQ(p.statements[0].sql, QString::fromLatin1(c.postgres));
        // The same input must still translate for SQLite, as one ordinary statement; its exact
        // text is left to the rewrite table and the block test.
        EXPECT_EQ(dialect::toSqlite(QString::fromLatin1(c.oracle), kSchemas).statements.size(), 1u);
    }
    // What a routine cannot say is refused, never run as something else.
    for (const char* refused : {"delete valto.valto_session where c_value = 'x'",
                                "delete valto.valto_session where name like 'a' or 1 = 1",
                                "delete valto_fis.inconsistencia_contabilizacao where chave = 1",
                                "insert into valto.valto_session (name, pid) values ('a', 1)",
                                "insert into valto.valto_session select * from t",
                                "update valto.valto_session set c_value = 'x'"}) {
        // The refused inputs each ask for something the routines have no argument for: a filter on
        // another column, a second condition, the pid column, or rows from a query. Dropping the
        // part that does not fit would delete or write the wrong rows.
        SCOPED_TRACE(refused);
        if (QByteArray(refused).startsWith("update")) {
            // No routine updates: the statement stays, and the server refuses it for want of a right.
            EXPECT_EQ(dialect::toPostgres(QString::fromLatin1(refused), kSchemas).statements[0].sql,
                      QStringLiteral("update valto.valto_session set c_value = 'x'"));
            // Skips the check for an exception, which the UPDATE does not raise during
            // translation.
            continue;
        }
        EXPECT_THROW(dialect::toPostgres(QString::fromLatin1(refused), kSchemas), valto::EDatabaseError);
    }
}

TEST(Dialect, ParameterNamesInOrderOfFirstUseIgnoringCase)
{
    // Traced through: :B comes first, ':a' is text, :1 is second, :b repeats :B, ":c" is a quoted
    // name and :d sits in a comment that ends at the line break. Then :A counts as new, since the
    // earlier ':a' was no parameter, giving B, 1, A. The first spelling is the one kept.
    EXPECT_EQ(dialect::parameterNames(QStringLiteral("select :B, ':a', :1, :b, \":c\" from t -- :d\n where x = :A")),
              (QStringList{QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("A")}));
    // A name made of digits does not choose its own number: :1 is the second name met and becomes
    // ?2, while :b reuses ?1 and :A gets ?3.
    const auto p = dialect::toSqlite(QStringLiteral("select :B, :1, :b, :A from t"));
    EXPECT_EQ(p.statements[0].sql, QStringLiteral("select ?1, ?2, ?1, ?3 from t"));
}

// Which names are schema objects is the server's word, not the dialect's.
TEST(Dialect, OnlyDeclaredSchemasQualifyObjects)
{
    // Here a is the alias of loja.item, so a.b is a column and must keep its dot, while loja.pkg.f
    // is a schema member. Only the declared set can tell the two apart.
    const QString sql = QStringLiteral("select a.b, loja.pkg.f(1) from loja.item a");
    // The set holds LOJA in capitals and the statement says loja: schema names match regardless of
    // case.
    EXPECT_EQ(dialect::toSqlite(sql, {QStringLiteral("LOJA")}).statements[0].sql,
              QStringLiteral("select a.b, loja__pkg__f(1) from loja__item a"));
    // An undeclared qualifier on a table is passed through with its dot, leaving the target server
    // to accept or reject the name.
    EXPECT_EQ(dialect::toSqlite(QStringLiteral("select x from loja.item"), kSchemas).statements[0].sql,
              QStringLiteral("select x from loja.item"));
    // Called without a schema set, so even VALTO is unknown. Unlike a table, a qualified function
    // call that cannot be resolved is an error at once.
    EXPECT_THROW(dialect::toSqlite(QStringLiteral("select VALTO.PKG.F(1) from dual")), valto::EDatabaseError);
    // The same holds for a procedure call in a block; the next check differs only in declaring
    // LOJA, and then the call translates.
    EXPECT_THROW(dialect::toSqlite(QStringLiteral("BEGIN loja.p; END;"), kSchemas), valto::EDatabaseError);
    EXPECT_EQ(dialect::toSqlite(QStringLiteral("BEGIN loja.p; END;"), {QStringLiteral("LOJA")}).statements[0].sql,
              QStringLiteral("SELECT loja__p()"));
}

// Result names keep their spelling whether the quoted name stands alone or after an alias.
TEST(Dialect, QuotedNamesListedWithoutTheirQuotes)
{
    // Inside a quoted name a doubled quote stands for one, so "Peso ""kg""" is listed as Peso
    // "kg". The second name follows an alias and is listed without it.
    const auto p = dialect::toSqlite(QStringLiteral("select \"Peso \"\"kg\"\"\", t.\"Lote \"\"A\"\"\" from t"));
    EXPECT_EQ(p.quotedNames, (QStringList{QStringLiteral("Peso \"kg\""), QStringLiteral("Lote \"A\"")}));
}

// Constructs with no translation must stop with an error that points at the cause, rather than
// reach the server half translated.
TEST(Dialect, UnknownConstructsAreErrorsNamingThem)
{
    // Pairs an input with a fragment the error message has to contain. The fragment is usually the
    // offending word or operator, so a refusal for some other reason does not pass.
    const struct {
        const char* sql;
        const char* mentions;
    } cases[] = {
        {"select a from t, u where t.x = u.x(+)", "(+)"},
        {"select a from t where rownum < 10", "ROWNUM"},
        {"select a from t connect by prior a = b", "CONNECT"},
        {"BEGIN IF x THEN y; END IF; END;", "IF"},
        {"BEGIN x := 1; END;", ":="},
        {"DECLARE x number; BEGIN null; END;", "DECLARE"},
        {"select 'abc from t", "Unterminated string"},
        {"select a from t /* open", "Unterminated comment"},
        {"select (a from t", "Unbalanced"},
        {"select 1 from t; select 2 from t", "More than one statement"},
        {"BEGIN x; ", "END"},
        {"select t.f(1) from t", "t.f"},
        {"select a + from t", "after '+'"},
        {"select - from t", "after '-'"},
        {"select || a from t", "before '||'"},
    };
    for (const auto& c : cases) {
        try {
            // No schema set is given, which is why t.f(1) in the table is an unresolvable call and
            // not a schema's function.
            dialect::toSqlite(QString::fromUtf8(c.sql));
            // Records the failure without leaving the test, so the remaining inputs are still
            // tried.
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const valto::EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << c.sql << " -> " << e.what();
        }
    }
}

// Deep nesting has to end in an ordinary error, since running out of stack would end the whole
// process and could not be caught.
TEST(Dialect, NestingIsRefusedBeyondAFixedDepthWithoutExhaustingTheStack)
{
    // Builds a select of 1 inside the given number of parentheses: a depth of 2 gives select ((1))
    // from dual.
    const auto nested = [](int depth) {
        return QStringLiteral("select ") + QString(depth, u'(') + QStringLiteral("1") + QString(depth, u')')
               + QStringLiteral(" from dual");
    };
    // The deepest nesting still accepted, so together with 257 below it fixes the limit from both
    // sides.
    EXPECT_NO_THROW(dialect::toSqlite(nested(256)));
    // 257 is the first depth past the limit; 30000 shows that the refusal comes while descending,
    // before the stack is used up.
    for (const int depth : {257, 30000}) {
        try {
            dialect::toSqlite(nested(depth));
            ADD_FAILURE() << "accepted nesting of " << depth;
        } catch (const valto::EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("256 levels"))) << e.what();
        }
    }
}

// A long chain of || must be gathered in one flat list: c0 || c1 || c2 gives ora_concat(c0, c1,
// c2), not one call inside another.
TEST(Dialect, LongConcatenationChainIsOneCall)
{
    // Far above the 256 levels allowed for nesting, so the test would fail if each further operand
    // counted as a level.
    constexpr int operands = 16000;
    QStringList parts;
    for (int i = 0; i < operands; ++i)
        parts << QStringLiteral("c%1").arg(i);
    const auto p = dialect::toSqlite(QStringLiteral("select ") + parts.join(QStringLiteral(" || ")) + QStringLiteral(" from t"));
    // Compares the whole text, so a lost, repeated or reordered operand shows up as well as a
    // nested call.
    EXPECT_EQ(p.statements[0].sql,
              QStringLiteral("select ora_concat(") + parts.join(QStringLiteral(", ")) + QStringLiteral(") from t"));
}

} // namespace
