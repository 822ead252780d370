#pragma once

#include "support/PgCluster.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct pg_conn;

namespace valto::refserver { class TestServer; }

namespace valto::testing {

// The same plant as a reference test server, on a database of its own of the test cluster:
// the server contract, the source's rows copied, its role password, and the accounts VALTO
// (companies 1 and 2) and CONSULTA (company 1). Login roles are cluster-wide and test
// processes run side by side, so an account's password is derived from the cluster's
// administrator secret: every process sets the same one.
class PgTestServer {
public:
    explicit PgTestServer(refserver::TestServer& source);
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    QString databaseName() const { return m_database.name(); }
    QString password() const;
    QString restrictedPassword() const;
    QString rolePassword() const { return m_rolePassword; }
    QStringList connectionParams(bool restricted = false) const;
    // A settings file (driver=POSTGRESQL) of the account VALTO.
    QString settingsPath() const;
    pg_conn* admin() const { return m_database.admin(); }

private:
    PgTestDatabase m_database;
    QString m_rolePassword;
    QTemporaryDir m_dir;
};

} // namespace valto::testing
