#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

#include "platform/db/SqlScanner.h"   // the scanner is part of the dialect's interface

#include <vector>

namespace valto::db::dialect {

struct Statement {
    QString sql;              // parameters as ?N (SQLite) or $N (PostgreSQL), N the 1-based position in paramNames
    QVariantList constants;   // values for parameters 1..k of statements that have no parameters
    bool secret = false;      // a value is a password: no server may log the values
};

struct Program {
    std::vector<Statement> statements;
    bool block = false;       // BEGIN ... END: run all statements atomically
    QStringList paramNames;
    QStringList quotedNames;  // quoted identifiers of the text: result names kept as written
};

// Upper-case names of the schemas a database holds, as its server declares them.
using SchemaNames = QSet<QString>;

enum class Target { Sqlite, Postgres };

// SQLite keeps every schema in one file: schema.object is the object schema__object there.
inline constexpr char kSqliteSchemaJoiner[] = "__";

// Rewrites one Oracle statement or anonymous block for SQLite. A name qualified by one of
// `schemas` is an object of that schema: schema.table becomes the table schema__table,
// schema[.package].routine a call of schema[__package]__routine; other dotted names stay as
// written. A construct it does not know is an EDatabaseError naming it. Messages never quote
// the SQL text itself.
Program toSqlite(const QString& oracleSql, const SchemaNames& schemas = {});

// The same statement for PostgreSQL with orafce on the search path. Schemas are real schemas:
// schema.table stays, schema.package.routine calls schema.package__routine, SYSDATE and USER
// call sys.sysdate() and sys.user_name(), SET ROLE calls sys.set_role($1, $2). decode and nvl
// become CASE and coalesce, since orafce's overloads need their search values of one type;
// || becomes a NULL-ignoring concat; a sub-query in FROM gets the alias the server requires;
// a quoted name in upper case is the server's folded lower-case one.
Program toPostgres(const QString& oracleSql, const SchemaNames& schemas = {});

// Where both targets answer as Oracle does: || skips NULLs and writes a number in Oracle's
// shortest form ('.5', '2'); LIKE has no escape character unless ESCAPE gives one; greatest and
// least are NULL with a NULL argument; decode and nvl with a text first result give text;
// to_number reads only Oracle's numbers (no NaN, Infinity or hex); replace without a
// replacement removes; a date minus a date reads back as days; NUMBER(p[,0]) columns are whole
// numbers that keep every digit up to the engine's 64-bit integers.
//
// Decimal arithmetic. Oracle's NUMBER is decimal; the engine's values are doubles on both
// servers (Field::asFloat), and NUMBER columns are double precision on PostgreSQL so sums run
// at machine speed. Rather than carry decimals through the reference server, each of its
// sums, differences and products is rounded to the 15 significant digits a double holds
// faithfully: decimal operands then get their decimal answer (0.1 + 0.2 = 0.3 holds, as on
// PostgreSQL, whose literals are numeric). A quotient keeps the double's full precision.
//
// Differences that remain, each for its reason:
// - A date turned into text (DATE '2024-03-05' || '', or sysdate - sysdate || ''): the
//   reference server holds dates as numbers of days and PostgreSQL a difference of dates as an
//   interval; the rewriter does not know an operand's type, so the text differs from Oracle's
//   '05/03/2024' and '0' on both. A comparison of such an interval with a number is refused by
//   PostgreSQL only.
// - A quotient that does not end (1/3 || ''): Oracle writes 40 digits, the reference server 15,
//   PostgreSQL 20. Read back as a number it is the same double on both.
// - Arithmetic on NUMBER columns on PostgreSQL is binary (double precision), not rounded as
//   the reference server rounds it.
// - Dates past 9999-12-31 (DATE '9999-12-31' + 1): Oracle refuses them; both servers give the
//   day after, since the reference server cannot tell a date from a number.
// - to_date with text after the format's last element ('04/03/2024 10:00' for DD/MM/YYYY):
//   Oracle and the reference server refuse it, PostgreSQL's to_date ignores the rest. A day
//   that is no number ('abc') is refused by both, but PostgreSQL's wording is not among the
//   known ones.
// - A whole number past 64 bits (12345678901234567890) reads back as the nearest double on
//   both; the engine has no wider integer.
// - instr with an occurrence (4 arguments) exists on PostgreSQL only.
Program toTarget(Target target, const QString& oracleSql, const SchemaNames& schemas = {});

// The settings a session of the target needs for the statements toTarget writes, as one
// statement to run before any other (empty when it needs none): every setting an account may
// choose for itself that would change how a statement reads or what it names is pinned, and
// the planner settings the report's speed rests on are here, beside the statement forms they
// go with.
QString sessionSetup(Target target);

} // namespace valto::db::dialect
