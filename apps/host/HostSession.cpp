/*
 * Prepares the database side of a session: a connection with its handshake done, then the rows
 * that the module picks up from valto.valto_session. Building the list is kept apart from
 * inserting it, so moduleSessionRows needs no database. The rows have to be written before DBSync
 * is called, and the count of those left makes sense only after it.
 */
#include "HostSession.h"

#include "platform/db/Query.h"

namespace valto::host {

std::unique_ptr<valto::db::Database> openHostConnection(const valto::db::DeploymentSettings& settings,
                                                         const QString& alias, int company)
{
    auto database = std::make_unique<valto::db::Database>();
    database->setDatabaseName(alias);
    database->setDriverName(settings.driver);
    database->setParams(settings.connectionParams());
    database->setTls(settings.tls);
    database->open();

    // The query finds its connection by alias, so the database must already be open under that
    // name. If a step below throws, the unique_ptr destroys the connection and no caller receives
    // one with half a handshake.
    valto::db::Query query(alias);
    query.setSql(QStringLiteral("SET ROLE VALTO_USER IDENTIFIED BY :role_password"));
    query.paramByName(QStringLiteral("role_password")).setAsString(settings.rolePassword);
    query.execSql();
    query.setSql(QStringLiteral("BEGIN VALTO.SET_NLS_PARAMETERS; END;"));
    query.execSql();
    query.setSql(QStringLiteral("BEGIN VALTO.PKG_VALTO.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    query.execSql();
    return database;
}

std::vector<SessionRow> moduleSessionRows(const valto::db::DeploymentSettings& settings, int language,
                                          int company, const std::vector<SessionRow>& extra)
{
    std::vector<SessionRow> rows = {{QStringLiteral("SERVER NAME"), settings.serverName}};
    if (settings.isPostgres()) {
        rows.push_back({QStringLiteral("HOST NAME"), settings.hostName});
        rows.push_back({QStringLiteral("PORT"), settings.port});
    }
    rows.insert(rows.end(), {
        {QStringLiteral("USER NAME"), settings.userName},
        {QStringLiteral("LANGUAGE"), QString::number(language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(company)},
    });
    // Names are not checked for duplicates: an extra LANGUAGE row is added after the standard one,
    // and both get inserted.
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

void writeSessionRows(valto::db::Database& database, const std::vector<SessionRow>& rows)
{
    valto::db::Query query(database.databaseName());
    query.setSql(QStringLiteral("insert into valto.valto_session (name, c_value, n_value) values (:name, :value, :n)"));
    int order = 0;
    for (const auto& [name, value] : rows) {
        query.paramByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + name);
        query.paramByName(QStringLiteral("value")).setAsString(value);
        // Numbering starts at 1 in list order, so without the PostgreSQL rows LANGUAGE is stored
        // as "*BDE*LANGUAGE" with n_value 3.
        query.paramByName(QStringLiteral("n")).setAsInteger(++order);
        query.execSql();
    }
}

int sessionRowsLeft(valto::db::Database& database)
{
    valto::db::Query query(database.databaseName());
    // In LIKE only the % is a wildcard; the asterisks match themselves.
    query.setSql(QStringLiteral("select count(*) N from valto.valto_session where name like '*BDE*%'"));
    query.open();
    return static_cast<int>(query.fieldByName(QStringLiteral("N")).asInteger());
}

} // namespace valto::host
