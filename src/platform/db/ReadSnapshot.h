#pragma once

#include <QString>

namespace valto::db {

class Database;
namespace driver { class Connection; }

// For its life, the statements on a database read one snapshot: the data as it stood when it
// began (a read-only repeatable-read transaction on PostgreSQL, a read transaction on SQLite
// in WAL mode). It ends only the transaction it began: where one was already open (the host's
// on an attached connection) or the server cannot hold one without holding up its writers,
// it holds nothing and the statements read as they did without it.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& database);
    // The database of this alias; an unknown alias is an error.
    explicit ReadSnapshot(const QString& alias);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // Whether the statements read one snapshot through this guard.
    bool held() const { return m_connection != nullptr; }

private:
    Database* m_database;                       // not owned; outlives the guard
    driver::Connection* m_connection = nullptr; // the connection it began on, while held
};

} // namespace valto::db
