#pragma once

// A temporary reference database with the small plant, its settings file installed as the
// deployment settings of this process, and helpers to play the host's side.
#include "platform/db/ConnectionHandle.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/FixturePlant.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"

#include <QTemporaryDir>

#include <memory>

namespace valto::testing {

class ReferenceFixture {
public:
    // The account sees companies 1 and 2 of the plant.
    ReferenceFixture()
    {
        valto::refserver::install();
        databasePath = dir.filePath(QStringLiteral("plant.db"));
        settingsPath = dir.filePath(QStringLiteral("valto.ini"));
        userName = QStringLiteral("VALTO_APP");
        password = valto::refserver::generatePassword(16);
        rolePassword = rolePasswordLike();
        valto::refserver::createReferenceDatabase(databasePath, rolePassword, {{userName, password, {1, 2}}},
                                                  [](sqlite3* db) { valto::refserver::writeFixturePlant(db); });
        writeSettings(rolePassword);
        qputenv("VALTO_SETTINGS", settingsPath.toLocal8Bit());
    }
    ~ReferenceFixture() { qunsetenv("VALTO_SETTINGS"); }

    // A role password as the site has one: an unquoted Oracle password starts with a letter.
    static QString rolePasswordLike()
    {
        QString p;
        do
            p = valto::refserver::generatePassword(29);
        while (!p.front().isLetter());
        return p;
    }

    // Rewrites the settings file, e.g. with a wrong role password.
    void writeSettings(const QString& role) const
    {
        valto::refserver::writeSettings(settingsPath, databasePath, userName, password, role);
    }

    // A connection as the host holds it: role, national settings and the company selected.
    std::unique_ptr<valto::db::Database> openHost(int company = 1) const
    {
        auto db = std::make_unique<valto::db::Database>();
        db->setDatabaseName(QStringLiteral("HOST_TEST"));
        db->setParams({QStringLiteral("SERVER NAME=") + databasePath, QStringLiteral("USER NAME=") + userName,
                       QStringLiteral("PASSWORD=") + password});
        db->open();
        valto::db::Query q(db->databaseName());
        q.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY ") + rolePassword);
        q.execSql();
        q.setSql(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:e); END;"));
        q.paramByName(QStringLiteral("e")).setAsFloat(company);
        q.execSql();
        return db;
    }

    static void insertSessionRow(valto::db::Database& db, const QString& name, const QString& value, int order)
    {
        valto::db::Query q(db.databaseName());
        q.setSql(QStringLiteral("insert into valto.valto_session (name, c_value, n_value) values (:n, :v, :o)"));
        q.paramByName(QStringLiteral("n")).setAsString(name);
        if (value.isNull())
            q.paramByName(QStringLiteral("v")).clear();
        else
            q.paramByName(QStringLiteral("v")).setAsString(value);
        q.paramByName(QStringLiteral("o")).setAsInteger(order);
        q.execSql();
    }

    static QStringList sessionRowNames(valto::db::Database& db)
    {
        valto::db::Query q(db.databaseName());
        q.setSql(QStringLiteral("select name from valto.valto_session order by n_value"));
        q.open();
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q.fieldByName(QStringLiteral("name")).asString();
        return names;
    }

    static void setClockOffset(valto::db::Database& db, double days)
    {
        valto::refserver::setClockOffset(static_cast<sqlite3*>(db.handle()->native), days);
    }

    QTemporaryDir dir;
    QString databasePath;
    QString settingsPath;
    QString userName;
    QString password;
    QString rolePassword;
};

} // namespace valto::testing
