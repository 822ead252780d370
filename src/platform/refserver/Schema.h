#pragma once

#include "platform/schema/Schema.h"

struct sqlite3;

namespace valto::refserver {

// Creates the reference database's tables and views under their SQLite names plus the
// server's reference rows: known error wordings and the server clock row. Indexes are
// separate so bulk loads can add them afterwards.
void createSchema(sqlite3* db);

// The secondary indexes a DBA would add for the report's joins and filters.
void createIndexes(sqlite3* db);

// Kept for callers from before the schema had a home of its own.
using schema::postgresIndexDdl;

} // namespace valto::refserver
