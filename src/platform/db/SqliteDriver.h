#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

namespace valto::db::sqlite {

// What an initializer learns about the connection being opened.
struct ConnectionInfo {
    QStringList params;                          // the database's name=value lines
    QString param(const QString& name) const;    // first line with that name (case-insensitive)
};

// Runs on every new own connection, in registration order, after the dialect's functions are
// registered; may add or override SQL functions. Throwing EDatabaseError refuses the
// connection: it is closed and the error leaves Database::open().
using Initializer = std::function<void(sqlite3*, const ConnectionInfo&)>;
void addConnectionInitializer(Initializer initializer);

// Registers the dialect's functions (decode, nvl, trunc, to_char, ...), the one-row table
// dual and case-sensitive LIKE on a connection. Done for every connection the driver opens;
// exposed for tools that open SQLite files themselves.
void installDialect(sqlite3* db, const ConnectionInfo& info);

} // namespace valto::db::sqlite
