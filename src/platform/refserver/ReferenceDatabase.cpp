#include "platform/refserver/ReferenceDatabase.h"

#include "platform/core/Exception.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/Sqlite.h"
#include "platform/refserver/Schema.h"
#include "platform/refserver/Server.h"

#include <QFile>

namespace valto::refserver {

namespace {

// The reference server's own tables. SQLite's declared types drive the engine's field types:
// INTEGER -> integer field, NUMBER -> float, DATE -> date-time (REAL days since 1899-12-30),
// VARCHAR2 -> text, BLOB -> blob.
const char* const kSqliteServerTables = R"SQL(
CREATE VIEW valto__empresas_permitidas AS
  SELECT codigo_empresa FROM valto__usuario_empresa WHERE usuario = user();

CREATE TABLE sys__conta (
  usuario          VARCHAR2(30) PRIMARY KEY,
  salt             BLOB NOT NULL,
  hash             BLOB NOT NULL,
  iteracoes        INTEGER NOT NULL
);
CREATE TABLE sys__papel (
  papel            VARCHAR2(30) PRIMARY KEY,
  salt             BLOB NOT NULL,
  hash             BLOB NOT NULL,
  iteracoes        INTEGER NOT NULL
);

INSERT INTO valto__server_clock (offset_days) VALUES (0);
)SQL";

} // namespace

void createSchema(sqlite3* db)
{
    db::sqlite::exec(db, schema::sqliteTableDdl());
    db::sqlite::exec(db, QString::fromUtf8(kSqliteServerTables));
    db::sqlite::Statement insert(db, QStringLiteral("INSERT INTO valto__mensagem_erro (padrao, mensagem) VALUES (?, ?)"));
    for (const schema::ErrorWording& w : schema::errorWordings()) {
        insert.bind(1, w.pattern).bind(2, w.message);
        insert.run();
    }
}

void createIndexes(sqlite3* db)
{
    db::sqlite::exec(db, schema::sqliteIndexDdl());
}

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
    db::sqlite::OwnedConnection db = db::sqlite::open(path, false);
    // A bulk load: no journal until the data is in; the file is new, so nothing can be lost.
    db::sqlite::exec(db.get(), QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-65536;"));
    db::sqlite::exec(db.get(), QStringLiteral("BEGIN"));
    createSchema(db.get());
    setRolePassword(db.get(), QString::fromLatin1(kRoleName), rolePassword);
    for (const Account& a : accounts) {
        setAccount(db.get(), a.userName, a.password);
        grantCompanies(db.get(), a.userName, a.companies);
    }
    if (fill)
        fill(db.get());
    db::sqlite::exec(db.get(), QStringLiteral("COMMIT"));
    createIndexes(db.get());
    // Readers and a writer side by side (host, module, test fixture) on one file.
    db::sqlite::exec(db.get(), QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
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
