#pragma once

// RAII and error handling over libpq for the PostgreSQL server's administration. Errors
// become valto::EDatabaseError carrying the server's message.

#include "platform/db/TlsSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>

#include <memory>
#include <optional>

namespace valto::pgserver {

struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

// Where a cluster listens and how its administrator logs in.
struct ClusterAccess {
    QString host;            // socket folder or host name
    QString port;
    QString adminUser;
    QString adminPassword;
    db::TlsSettings tls;     // as the module's links take it: verify-full unless a mode is given

    // From VALTO_PG_HOST, VALTO_PG_PORT, VALTO_PG_ADMIN and VALTO_PG_ADMIN_PASSFILE (the file
    // holds the password), VALTO_PG_SSLMODE and VALTO_PG_SSLROOTCERT; nothing when VALTO_PG_HOST
    // is unset. An unreadable password file throws EInvalidArgument.
    static std::optional<ClusterAccess> fromEnvironment();
};

// Logs in to database `database` of the cluster, its link secured by `cluster.tls`. A refused
// login throws EDatabaseError with libpq's message (which never contains the password), naming
// the server.
Connection connect(const ClusterAccess& cluster, const QString& database, const QString& user,
                   const QString& password);
Connection connectAdmin(const ClusterAccess& cluster, const QString& database);

// The server's message of a failed result (primary text only), or of the connection.
QString errorMessage(PGconn* c, const PGresult* r);
QString sqlState(const PGresult* r);

// Runs statements without parameters (the server's own DDL; simple query protocol, so
// several statements may be given at once).
void exec(PGconn* c, const QString& sql);
// One statement with its values bound server-side ($1, $2, ...); a null QString is NULL.
Result execParams(PGconn* c, const QString& sql, const QStringList& params = {});

// Runs `work` in a transaction: committed when it returns, rolled back when it throws.
template <typename Work>
void inTransaction(PGconn* c, Work work)
{
    exec(c, QStringLiteral("BEGIN"));
    try {
        work();
        exec(c, QStringLiteral("COMMIT"));
    } catch (...) {
        Result(PQexec(c, "ROLLBACK"));
        throw;
    }
}

// Refuses (EInvalidArgument) a libpq connection string, key=value or URI, that does not parse
// or that carries a password: given on a command line, every user of the machine would read
// it. The message says where the password goes instead.
void requireNoPassword(const QString& conninfo);

// An administrator's libpq connection string as the module's links are opened: a connection
// string that names no sslmode gets verify-full, said to libpq so that PGSSLMODE cannot lower it.
Connection connectConninfo(const QString& conninfo);
// The sslmode and sslrootcert an open connection uses (a root certificate from the connection
// string or PGSSLROOTCERT, made absolute): what settings written for its server need to verify it.
db::TlsSettings linkTls(PGconn* c);

QString quoteIdentifier(PGconn* c, const QString& identifier);
QString quoteLiteral(PGconn* c, const QString& value);

} // namespace valto::pgserver
