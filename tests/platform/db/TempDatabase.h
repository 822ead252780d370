#pragma once

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Driver.h"
#include "platform/db/SqliteDriver.h"
#include "platform/schema/Schema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A fresh SQLite database file under an alias of its own, opened by the engine, with the
// module's schemas declared as its server would.
class TempDatabase {
public:
    explicit TempDatabase(const QString& alias = QStringLiteral("Test_Base"),
                          valto::db::Session& session = valto::db::Session::defaultSession())
        : db(session)
    {
        valto::db::driver::addSchemas(valto::schema::schemaNames());
        path = dir.filePath(QStringLiteral("test.db"));
        db.setDatabaseName(alias);
        db.setDriverName(QStringLiteral("ORACLE"));
        db.setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=valto_app"),
                      QStringLiteral("CREATE=TRUE")});
    }

    // Runs statements directly (setup), in the dialect the module speaks.
    void exec(const QString& sql)
    {
        valto::db::Query q(db.databaseName());
        q.setSql(sql);
        q.execSql();
    }

    QTemporaryDir dir;
    QString path;
    valto::db::Database db;
};
