#pragma once

#include "platform/refserver/Server.h"

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

namespace valto::refserver {


// A throw-away reference database for tests: a temporary folder holding the database file
// (full schema, role VALTO_USER, two accounts, optionally the fixture plant of
// FixturePlant.h) and a matching deployment settings file. Removed on destruction.
//
// Typical use with the engine:
//   valto::refserver::install();                 // once per process (idempotent)
//   valto::refserver::TestServer server;
//   valto::db::Database db; db.setDatabaseName("Data_Base"); db.setDriverName("ORACLE");
//   db.setParams(server.connectionParams());
//   db.open();                                     // account checked here
//   Query "SET ROLE VALTO_USER IDENTIFIED BY <server.rolePassword()>" before reading tables.
// Session rows live per connection (like an Oracle temporary table): insert them on the
// connection that will read them, e.g. with a Query on that Database:
//   insert into valto.valto_session (name, c_value, n_value) values (:name, :value, :n)
// Recorded inconsistencies are per connection too; what grava_inconsistencia records is
// what stageInconsistency() staged (nothing by default).
class TestServer {
public:
    enum class Content { Empty, FixturePlant };
    explicit TestServer(Content content = Content::FixturePlant);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    QString directory() const;
    QString databasePath() const;
    QString settingsPath() const;        // INI of the main account
    QString userName() const;            // "VALTO": companies 1 and 2
    QString password() const;
    QString restrictedUserName() const;  // "CONSULTA": company 1 only
    QString restrictedPassword() const;
    QString rolePassword() const;

    // Parameter lines for valto::db::Database::setParams: SERVER NAME, USER NAME, PASSWORD.
    QStringList connectionParams(bool restricted = false) const;
    // Points VALTO_SETTINGS at settingsPath() until destruction (the old value comes back).
    void useSettings();

    // Shifts the server clock (SYSDATE) against the local clock; 0.125 is three hours.
    void setClockOffset(double days);
    void stageInconsistency(const Inconsistency& row);
    void clearStagedInconsistencies();
    // Raw SQLite on an administration connection (names as schema__table); for setups the
    // fixture does not cover. Not checked by the role.
    void exec(const QString& sqliteSql);
    sqlite3* admin();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace valto::refserver
