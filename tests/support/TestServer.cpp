/*
 * Sets up a temporary folder with a reference database and its settings file, then keeps one
 * administration connection open for the server's lifetime. Clock shifts, staged inconsistencies
 * and raw SQL go through that connection, while the code under test opens its own with
 * connectionParams() or the settings file. Passwords are generated anew for each server, so
 * callers ask for them instead of hard-coding them.
 */
#include "support/TestServer.h"

#include "platform/core/Exception.h"
#include "platform/db/Sqlite.h"
#include "platform/refserver/ReferenceDatabase.h"
#include "platform/refserver/Server.h"
#include "platform/schema/Schema.h"
#include "support/FixturePlant.h"

#include <QDir>
#include <QTemporaryDir>

#include <optional>

namespace valto::refserver {

// Members are destroyed in reverse order, so admin closes the database before dir removes the
// folder. Keep dir first.
struct TestServer::Private {
    QTemporaryDir dir;
    QString databasePath;
    QString settingsPath;
    QString password = generatePassword(16);
    QString restrictedPassword = generatePassword(16);
    QString rolePassword = generatePassword(29);
    db::sqlite::OwnedConnection admin;
    // Empty means the variable was not set before, which differs from set but empty;
    // settingsEnvSet tells whether useSettings() ran at all.
    std::optional<QByteArray> oldSettingsEnv;
    bool settingsEnvSet = false;
};

TestServer::TestServer(Content content) : d(std::make_unique<Private>())
{
    if (!d->dir.isValid())
        throw EInvalidArgument(QStringLiteral("Cannot create a temporary folder for the test database"));
    d->databasePath = d->dir.filePath(QStringLiteral("reference.db"));
    d->settingsPath = d->dir.filePath(QStringLiteral("valto.ini"));
    const QList<Account> accounts = {
        {QStringLiteral("VALTO"), d->password, {1, 2}},
        {QStringLiteral("CONSULTA"), d->restrictedPassword, {1}},
    };
    // Stays an empty function for Content::Empty, so no plant writer is handed over.
    std::function<void(sqlite3*)> fill;
    if (content == Content::FixturePlant)
        fill = writeFixturePlant;
    // Order matters: the database is created and filled before the administration connection opens
    // it.
    createReferenceDatabase(d->databasePath, d->rolePassword, accounts, fill);
    writeSettings(d->settingsPath, d->databasePath, QStringLiteral("VALTO"), d->password, d->rolePassword);
    d->admin = db::sqlite::open(d->databasePath, false);
}

TestServer::~TestServer()
{
    // Leaves the environment alone unless useSettings() changed it. A variable that was unset is
    // removed again, not left as an empty string.
    if (d->settingsEnvSet) {
        if (d->oldSettingsEnv)
            qputenv("VALTO_SETTINGS", *d->oldSettingsEnv);
        else
            qunsetenv("VALTO_SETTINGS");
    }
}

QString TestServer::directory() const { return d->dir.path(); }
QString TestServer::databasePath() const { return d->databasePath; }
QString TestServer::settingsPath() const { return d->settingsPath; }
QString TestServer::userName() const { return QStringLiteral("VALTO"); }
QString TestServer::password() const { return d->password; }
QString TestServer::restrictedUserName() const { return QStringLiteral("CONSULTA"); }
QString TestServer::restrictedPassword() const { return d->restrictedPassword; }
QString TestServer::rolePassword() const { return d->rolePassword; }

QStringList TestServer::connectionParams(bool restricted) const
{
    return {
        QStringLiteral("SERVER NAME=%1").arg(d->databasePath),
        QStringLiteral("USER NAME=%1").arg(restricted ? restrictedUserName() : userName()),
        QStringLiteral("PASSWORD=%1").arg(restricted ? d->restrictedPassword : d->password),
    };
}

// Only the first call remembers the old value. A second call would otherwise save our own path and
// the destructor would restore a path to a deleted folder.
void TestServer::useSettings()
{
    if (!d->settingsEnvSet) {
        if (qEnvironmentVariableIsSet("VALTO_SETTINGS"))
            d->oldSettingsEnv = qgetenv("VALTO_SETTINGS");
        d->settingsEnvSet = true;
    }
    qputenv("VALTO_SETTINGS", d->settingsPath.toLocal8Bit());
}

void TestServer::setClockOffset(double days)
{
    refserver::setClockOffset(d->admin.get(), days);
}

// The six values are bound by position, so their order has to match the column list that
// withInconsistencyColumns() puts in for the placeholder. The date goes in as its day number, not
// as text.
void TestServer::stageInconsistency(const Inconsistency& row)
{
    db::sqlite::Statement st(d->admin.get(), schema::withInconsistencyColumns(
        QStringLiteral("INSERT INTO valto_fis__inconsistencia_pendente ({inconsistency_columns}) VALUES (?, ?, ?, ?, ?, ?)")));
    st.bind(1, row.company).bind(2, row.date.days()).bind(3, row.key).bind(4, row.kind).bind(5, row.document)
        .bind(6, row.description);
    st.run();
}

// Empties the whole staging table, including rows put there through exec() or admin().
void TestServer::clearStagedInconsistencies()
{
    db::sqlite::exec(d->admin.get(), QStringLiteral("DELETE FROM valto_fis__inconsistencia_pendente"));
}

void TestServer::exec(const QString& sqliteSql)
{
    db::sqlite::exec(d->admin.get(), sqliteSql);
}

// The connection stays owned by this object: callers must not close it or use it after the server
// is gone.
sqlite3* TestServer::admin()
{
    return d->admin.get();
}

} // namespace valto::refserver
