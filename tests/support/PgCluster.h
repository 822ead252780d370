#pragma once

#include "platform/db/TlsSettings.h"

#include <QString>
#include <QStringList>

#include <memory>

struct pg_conn;

namespace valto::testing {

// The throw-away PostgreSQL cluster `make test` starts (scripts/pg-cluster.sh), as its
// environment describes it: VALTO_PG_HOST (socket folder), VALTO_PG_PORT, VALTO_PG_ADMIN and
// VALTO_PG_ADMIN_PASSFILE, and on the TLS cluster VALTO_PG_SSLROOTCERT. Without them the
// PostgreSQL half of a test is skipped.
class PgCluster {
public:
    static bool available();
    // Why the PostgreSQL half is skipped, for GTEST_SKIP().
    static QString skipReason();
    static QString host();
    static QString port();
    static QString adminName();
    static QString adminPassword();
    // How links to the cluster are verified (the administrator's and the accounts' alike).
    static db::TlsSettings tls();
    // Engine parameter lines for an account on a database of the cluster.
    static QStringList connectionParams(const QString& database, const QString& userName, const QString& password);
};

// A database of its own on the cluster, dropped (with its connections) on destruction.
class PgTestDatabase {
public:
    explicit PgTestDatabase(const QString& prefix = QStringLiteral("valto_test"));
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    QString name() const { return m_name; }
    pg_conn* admin() const;          // superuser connection to this database
    // Runs administration SQL (no parameters); throws EDatabaseError with the server's message.
    void exec(const QString& sql) const;
    QStringList adminParams() const; // engine parameter lines for the superuser

private:
    QString m_name;
    struct Conn;
    std::unique_ptr<Conn> m_admin;
};

} // namespace valto::testing
