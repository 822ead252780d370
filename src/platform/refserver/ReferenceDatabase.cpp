#include "platform/refserver/ReferenceDatabase.h"

#include "platform/core/Exception.h"
#include "platform/refserver/Schema.h"
#include "platform/refserver/Server.h"
#include "platform/refserver/Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace valto::refserver {

void createReferenceDatabase(const QString& path, const QString& rolePassword, const QList<Account>& accounts,
                             const std::function<void(sqlite3*)>& fill)
{
    if (QFileInfo::exists(path))
        throw EInvalidArgument(QStringLiteral("The database file %1 already exists").arg(path));
    sql::Connection db = sql::open(path, true);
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
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    {
        QFile file(iniPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EInvalidArgument(QStringLiteral("Cannot write the settings file %1").arg(iniPath));
        file.setPermissions(ownerOnly);
    }
    {
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("database"));
        ini.setValue(QStringLiteral("driver"), QStringLiteral("ORACLE"));
        ini.setValue(QStringLiteral("server_name"), databasePath);
        ini.setValue(QStringLiteral("user_name"), userName);
        ini.setValue(QStringLiteral("password"), password);
        ini.setValue(QStringLiteral("role_password"), rolePassword);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw EInvalidArgument(QStringLiteral("Cannot write the settings file %1").arg(iniPath));
    }
    QFile::setPermissions(iniPath, ownerOnly);
}

} // namespace valto::refserver
