#pragma once

#include <QStringList>

struct sqlite3;

namespace valto::refserver {

// Creates the reference database's tables and views under their SQLite names
// (schema.table -> schema__table) plus the server's reference rows: known error
// wordings and the server clock row. Indexes are separate so bulk loads can
// add them afterwards.
void createSchema(sqlite3* db);

// The secondary indexes a DBA would add for the report's joins and filters.
void createIndexes(sqlite3* db);

// The server's schemas (upper case), under which its tables and packages are named.
QStringList schemaNames();

// Oracle names (upper case, SCHEMA.TABLE) of the data tables the schema holds.
QStringList tableNames();

} // namespace valto::refserver
