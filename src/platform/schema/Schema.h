#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace valto::schema {

// The schema both servers are built from, written once. The data tables are described in
// Oracle's terms; each server takes its own form of them.
//
// SQLite: one file holds every schema, so schema.table is the table schema__table (the
// dialect's own joiner); declared types as written (they drive the engine's field types),
// WITHOUT ROWID kept.
// PostgreSQL: real schemas, integer / double precision / varchar(n) / timestamp(0) / bytea.
// Server-internal tables (accounts, role secrets, session tables, views) are each server's own.
QString sqliteTableDdl();
QString postgresTableDdl();
// CREATE SCHEMA for the server's own schema and every one of schemaNames(); SQLite needs none.
QString postgresSchemaDdl();
// The indexes; SQLite's form ends with its statistics and their tuning, PostgreSQL's runs
// no ANALYZE (the caller analyzes after loading).
QString sqliteIndexDdl();
QString postgresIndexDdl();

// The columns of a recorded accounting inconsistency (Inconsistency of Contract.h, in its
// order), written once for the staging table and each server's session table and view. A
// server's SQL text names them by {inconsistency_columns} (the names, comma-separated) and
// {inconsistency_column_defs} (names and types, for a CREATE TABLE); this fills them in, the
// types in Oracle's terms (SQLite takes them as written) or PostgreSQL's.
enum class ColumnTypes { Oracle, Postgres };
QString withInconsistencyColumns(QString sql, ColumnTypes types = ColumnTypes::Oracle);

// schema.object -> schema__object for every schema of schemaNames() and the server's own.
QString toSqliteNames(QString sql);
// schema.object -> <prefix>schema__object, the same names under another qualifier.
QString toJoinedNames(QString sql, const QString& prefix);

// User wording of raw error texts: the first row whose pattern the text contains (ignoring
// case) gives the message. Both servers load these rows; other servers append their own.
struct ErrorWording {
    const char* pattern;
    const char* message;
};
std::span<const ErrorWording> errorWordings();

// The module's schemas (upper case), under which its tables and packages are named.
QStringList schemaNames();
// The server's own schema: role secrets, accounts, session functions.
inline constexpr const char* kServerSchema = "SYS";

// Oracle names (upper case, SCHEMA.TABLE) of the data tables, in the order they are created.
QStringList tableNames();

// The tables of tableNames() that hold plant data (what a copy to another server carries),
// in an order that respects their foreign keys.
QStringList dataTableNames();

} // namespace valto::schema
