#include "platform/pgserver/Server.h"

#include "platform/core/Exception.h"
#include "platform/schema/Schema.h"

namespace valto::pgserver {

namespace {

QString roleName(const QString& userName)
{
    const QString role = userName.trimmed().toLower();
    if (role.isEmpty())
        throw EInvalidArgument(QStringLiteral("An account needs a user name"));
    return role;
}

QString daysParam(double days)
{
    return QString::number(days, 'g', 17);
}

// The statements of the running transaction, and their values, stay out of the server's log
// and statistics whatever the server's options say. Superuser settings: `admin` is one.
void keepOutOfLogs(PGconn* admin)
{
    exec(admin, QStringLiteral("SET LOCAL log_statement = 'none';"
                               "SET LOCAL log_duration = off;"
                               "SET LOCAL log_min_duration_statement = -1;"
                               "SET LOCAL log_min_duration_sample = -1;"
                               "SET LOCAL log_transaction_sample_rate = 0;"
                               "SET LOCAL log_min_error_statement = panic;"
                               "SET LOCAL log_parameter_max_length = 0;"
                               "SET LOCAL log_parameter_max_length_on_error = 0;"
                               "SET LOCAL pg_stat_statements.track = 'none';"
                               "SET LOCAL pg_stat_statements.track_utility = off;"));
}

// Runs `work` in a transaction of its own that keepOutOfLogs, or in the caller's.
template <typename Work>
void quietly(PGconn* admin, Work work)
{
    const auto quiet = [&] {
        keepOutOfLogs(admin);
        work();
    };
    if (PQtransactionStatus(admin) == PQTRANS_IDLE)
        inTransaction(admin, quiet);
    else
        quiet();
}

// Nothing of the database is the public's, and no definer function outside the contract
// either. Part of every set-up, whoever made the database.
void closeDatabase(PGconn* admin)
{
    const Result db = execParams(admin, QStringLiteral("SELECT current_database()"));
    // Temporary objects too: a definer's code that resolves a name through pg_temp would run
    // an account's object with the definer's rights.
    exec(admin, QStringLiteral("REVOKE ALL ON DATABASE %1 FROM PUBLIC")
                    .arg(quoteIdentifier(admin, QString::fromUtf8(PQgetvalue(db.get(), 0, 0)))));
    // Accounts log in to plant databases only: in the maintenance database they could make
    // temporary objects, and in template1 leave large objects that every database made from
    // it would carry, owned by them.
    exec(admin, QStringLiteral("REVOKE ALL ON DATABASE postgres FROM PUBLIC;"
                               "REVOKE ALL ON DATABASE template1 FROM PUBLIC"));
    // Extensions bring definer functions of their own (orafce's dbms_alert.signal runs as the
    // administrator and resolves its tables through the caller's search path).
    const Result definers = execParams(
        admin, QStringLiteral("SELECT p.oid::pg_catalog.regprocedure::text FROM pg_catalog.pg_proc p"
                              " WHERE p.prosecdef AND NOT (p.oid::pg_catalog.regprocedure::text"
                              "   = ANY (pg_catalog.string_to_array($1, E'\\n')))"),
        {definerFunctions().join(u'\n')});
    for (int r = 0; r < PQntuples(definers.get()); ++r)
        exec(admin, QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(QString::fromUtf8(PQgetvalue(definers.get(), r, 0))));
}

} // namespace

void setAccount(PGconn* admin, const QString& userName, const QString& password)
{
    const QString role = roleName(userName);
    if (password.isEmpty())
        throw EInvalidArgument(QStringLiteral("The account %1 needs a password").arg(role));
    const Result existing = execParams(admin, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = $1"),
                                       {role});
    const bool exists = PQntuples(existing.get()) > 0;
    if (exists && QByteArray(PQgetvalue(existing.get(), 0, 0)) == "t")
        throw EInvalidArgument(QStringLiteral("The role %1 is a superuser, not an account").arg(role));

    char* verifier = PQencryptPasswordConn(admin, password.toUtf8().constData(), role.toUtf8().constData(),
                                           "scram-sha-256");
    if (!verifier)
        throw EDatabaseError(errorMessage(admin, nullptr));
    const QString secret = quoteLiteral(admin, QString::fromLatin1(verifier));
    PQfreemem(verifier);

    const QString quoted = quoteIdentifier(admin, role);
    // The verifier would let a reader of the log guess the password offline.
    const QString alter = QStringLiteral("ALTER ROLE %1 WITH LOGIN PASSWORD %2").arg(quoted, secret);
    if (exists) {
        quietly(admin, [&] { exec(admin, alter); });
    } else {
        try {
            quietly(admin, [&] {
                exec(admin, QStringLiteral("CREATE ROLE %1 WITH LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE "
                                           "NOREPLICATION PASSWORD %2")
                                .arg(quoted, secret));
            });
        } catch (const EDatabaseError&) {
            // Roles are the cluster's: another database's setup may have made it meanwhile.
            const Result now = execParams(
                admin, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = $1"), {role});
            if (PQntuples(now.get()) == 0 || QByteArray(PQgetvalue(now.get(), 0, 0)) == "t")
                throw;
            quietly(admin, [&] { exec(admin, alter); });
        }
    }

    // The role password travels as a bound value of sys.set_role; a server that logs slow or
    // all statements would write bound values in clear into its log. Not for this account's
    // sessions.
    exec(admin, QStringLiteral("ALTER ROLE %1 SET log_parameter_max_length = 0").arg(quoted));
    exec(admin, QStringLiteral("ALTER ROLE %1 SET log_parameter_max_length_on_error = 0").arg(quoted));
    // A transaction left open holds its snapshot and locks: not for ever.
    exec(admin, QStringLiteral("ALTER ROLE %1 SET idle_in_transaction_session_timeout = '15min'").arg(quoted));

    const Result db = execParams(admin, QStringLiteral("SELECT current_database()"));
    QStringList dataTables;
    for (const QString& table : schema::tableNames())
        dataTables << table.toLower();
    QStringList schemaList;
    for (const QString& name : schema::schemaNames())
        schemaList << name.toLower();
    schemaList << QString::fromLatin1(schema::kServerSchema).toLower();
    exec(admin, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2;"
                               "GRANT USAGE ON SCHEMA %3 TO %2;"
                               "GRANT SELECT ON %4 TO %2;"
                               "GRANT SELECT ON valto.valto_session, valto_fis.inconsistencia_contabilizacao,"
                               " valto.empresas_permitidas TO %2;")
                    .arg(quoteIdentifier(admin, QString::fromUtf8(PQgetvalue(db.get(), 0, 0))), quoted,
                         schemaList.join(QStringLiteral(", ")), dataTables.join(QStringLiteral(", "))));
}

void dropAccount(PGconn* admin, const QString& userName)
{
    const QString role = roleName(userName);
    const Result existing =
        execParams(admin, QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"), {role});
    if (PQntuples(existing.get()) == 0)
        return;
    const QString quoted = quoteIdentifier(admin, role);
    exec(admin, QStringLiteral("DROP OWNED BY %1; DROP ROLE %1;").arg(quoted));
}

void setRolePassword(PGconn* admin, const QString& role, const QString& password)
{
    // The password is hashed by the server, so it travels as a value, in a transaction that
    // logs no statement and no value.
    quietly(admin, [&] {
        execParams(admin, QStringLiteral(
            "INSERT INTO sys.papel (papel, hash) VALUES (upper(btrim($1)),"
            " sys_crypto.crypt(sys.password_digest($2), sys_crypto.gen_salt('bf', 8)))"
            " ON CONFLICT (papel) DO UPDATE SET hash = excluded.hash"),
                   {role, password});
    });
}

void grantCompanies(PGconn* admin, const QString& userName, const QList<int>& companyCodes)
{
    for (int code : companyCodes)
        execParams(admin, QStringLiteral("INSERT INTO %1 (usuario, codigo_empresa)"
                                         " VALUES (upper(btrim($1)), $2) ON CONFLICT DO NOTHING")
                              .arg(dataTable(QStringLiteral("VALTO.USUARIO_EMPRESA"))),
                   {userName, QString::number(code)});
}

void setClockOffset(PGconn* admin, double offsetDays)
{
    execParams(admin, QStringLiteral("UPDATE %1 SET offset_days = $1").arg(dataTable(QStringLiteral("VALTO.SERVER_CLOCK"))),
               {daysParam(offsetDays)});
}

void stageInconsistency(PGconn* admin, const Inconsistency& row)
{
    static const QString stage = schema::withInconsistencyColumns(
        QStringLiteral("INSERT INTO %1 ({inconsistency_columns}) VALUES ($1,"
                       " (timestamp '1899-12-30' + $2::double precision * interval '1 day')::timestamp(0), $3, $4, $5, $6)")
            .arg(dataTable(QStringLiteral("VALTO_FIS.INCONSISTENCIA_PENDENTE"))));
    execParams(admin, stage,
               {QString::number(row.company), daysParam(row.date.days()), QString::number(row.key), row.kind,
                row.document, row.description});
}

void clearStagedInconsistencies(PGconn* admin)
{
    exec(admin, QStringLiteral("DELETE FROM %1").arg(dataTable(QStringLiteral("VALTO_FIS.INCONSISTENCIA_PENDENTE"))));
}

Connection createDatabase(const ClusterAccess& cluster, const QString& name)
{
    {
        Connection server = connectAdmin(cluster, QStringLiteral("postgres"));
        const Result existing =
            execParams(server.get(), QStringLiteral("SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1"), {name});
        if (PQntuples(existing.get()) > 0)
            throw EInvalidArgument(QStringLiteral("The database %1 already exists").arg(name));
        const QString quoted = quoteIdentifier(server.get(), name);
        exec(server.get(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoted));
    }
    Connection admin = connectAdmin(cluster, name);
    closeDatabase(admin.get());
    return admin;
}

void dropDatabase(const ClusterAccess& cluster, const QString& name)
{
    Connection server = connectAdmin(cluster, QStringLiteral("postgres"));
    exec(server.get(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(server.get(), name)));
}

QStringList definerFunctions()
{
    return {
        QStringLiteral("sys.require_role()"),
        QStringLiteral("sys.role_enabled()"),
        QStringLiteral("sys.session_start()"),
        QStringLiteral("sys.set_role(text,text)"),
        QStringLiteral("sys.sysdate()"),
        QStringLiteral("valto.pkg_erro__mensagem_erro(text)"),
        QStringLiteral("valto_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"),
        QStringLiteral("valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia()"),
        QStringLiteral("valto.valto_session__delete(text)"),
        QStringLiteral("valto.valto_session__insert(text,text,double precision)"),
    };
}

void installPlant(PGconn* admin, const QString& rolePassword, const QList<schema::Account>& accounts,
                  sqlite3* plant)
{
    createSchema(admin);
    closeDatabase(admin);
    if (plant)
        copyPlant(plant, admin);
    createIndexes(admin);
    setRolePassword(admin, QString::fromLatin1(schema::kRoleName), rolePassword);
    for (const schema::Account& a : accounts) {
        setAccount(admin, a.userName, a.password);
        grantCompanies(admin, a.userName, a.companies);
    }
}

Connection createPlantDatabase(const ClusterAccess& cluster, const QString& name, const QString& rolePassword,
                               const QList<schema::Account>& accounts, sqlite3* plant)
{
    Connection admin = createDatabase(cluster, name);
    try {
        installPlant(admin.get(), rolePassword, accounts, plant);
    } catch (...) {
        admin.reset();
        try {
            dropDatabase(cluster, name);
        } catch (const Exception&) {
        }
        throw;
    }
    return admin;
}

} // namespace valto::pgserver
