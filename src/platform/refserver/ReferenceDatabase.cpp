#include "platform/refserver/ReferenceDatabase.h"

#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/refserver/Schema.h"
#include "platform/refserver/Server.h"
#include "platform/refserver/Sqlite.h"

#include <QFile>

namespace valto::refserver {

void createReferenceDatabase(const QString& path, const QString& rolePassword, const QList<Account>& accounts,
                             const std::function<void(sqlite3*)>& fill)
{
    // Created here, exclusively and owner-only: the file holds the account hashes, and SQLite
    // gives its WAL and shared-memory files the database file's mode.
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw EInvalidArgument(file.exists()
                                       ? QStringLiteral("The database file %1 already exists").arg(path)
                                       : QStringLiteral("Cannot create the database file %1: %2").arg(path, file.errorString()));
    }
    sql::Connection db = sql::open(path, false);
    // A bulk load: no journal until the data is in; the file is new, so nothing can be lost.
    sql::exec(db.get(), QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;"));
    sql::exec(db.get(), QStringLiteral("BEGIN"));
    createSchema(db.get());
    setRolePassword(db.get(), QString::fromLatin1(kRoleName), rolePassword);
    for (const Account& a : accounts) {
        setAccount(db.get(), a.userName, a.password);
        grantCompanies(db.get(), a.userName, a.companies);
    }
    if (fill)
        fill(db.get());
    sql::exec(db.get(), QStringLiteral("COMMIT"));
    createIndexes(db.get());
    // Readers and a writer side by side (host, module, test fixture) on one file.
    sql::exec(db.get(), QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
}

void writeSettings(const QString& iniPath, const QString& databasePath, const QString& userName,
                   const QString& password, const QString& rolePassword)
{
    db::DeploymentSettings settings;
    settings.driver = QStringLiteral("ORACLE");
    settings.serverName = databasePath;
    settings.userName = userName;
    settings.password = password;
    settings.rolePassword = rolePassword;
    settings.write(iniPath);
}

} // namespace valto::refserver
