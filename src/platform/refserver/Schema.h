#pragma once

#include <QString>
#include <QStringList>

#include <span>

struct sqlite3;

namespace valto::refserver {

// Creates the reference database's tables and views under their SQLite names
// (schema.table -> schema__table) plus the server's reference rows: known error
// wordings and the server clock row. Indexes are separate so bulk loads can
// add them afterwards.
void createSchema(sqlite3* db);

// The secondary indexes a DBA would add for the report's joins and filters.
void createIndexes(sqlite3* db);

// The data tables of both servers come from one description. SQLite: names schema__table,
// declared types as written (they drive the engine's field types), WITHOUT ROWID kept.
// PostgreSQL: real schemas, integer / double precision / varchar(n) / timestamp(0) / bytea.
// Server-internal tables (accounts, role secrets, session tables, views) are each server's own.
QString sqliteTableDdl();
QString postgresTableDdl();
// The indexes; SQLite's form ends with its statistics and their tuning, PostgreSQL's runs
// no ANALYZE (the caller analyzes after loading).
QString sqliteIndexDdl();
QString postgresIndexDdl();

// User wording of raw error texts: the first row whose pattern the text contains (ignoring
// case) gives the message. Both servers load these rows; other servers append their own.
struct ErrorWording {
    const char* pattern;
    const char* message;
};
std::span<const ErrorWording> errorWordings();

// The server's schemas (upper case), under which its tables and packages are named.
QStringList schemaNames();

// Oracle names (upper case, SCHEMA.TABLE) of the data tables the schema holds.
QStringList tableNames();

// The tables of tableNames() that hold plant data (what a copy to another server carries),
// in an order that respects their foreign keys.
QStringList dataTableNames();

} // namespace valto::refserver
