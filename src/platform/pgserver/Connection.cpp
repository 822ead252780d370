/*
 * Wraps libpq: it opens PostgreSQL connections, runs SQL and quotes names and values, turning
 * failures into exceptions. Connections come either from separate settings, which can be read from
 * the environment, or from a ready connection string. Both ways build parallel keyword and value
 * arrays for libpq, whose pointers must stay valid until the connect call returns. Statements run
 * through exec or execParams, and both pass their result to one check before the caller sees it.
 */
#include "platform/pgserver/Connection.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QFileInfo>

#include <vector>

namespace valto::pgserver {

// The host variable decides whether there is a cluster at all; set but empty still counts as set.
// The defaults for port and user likewise apply only to unset variables, not to empty ones.
std::optional<ClusterAccess> ClusterAccess::fromEnvironment()
{
    if (!qEnvironmentVariableIsSet("VALTO_PG_HOST"))
        return std::nullopt;
    ClusterAccess access;
    access.host = qEnvironmentVariable("VALTO_PG_HOST");
    access.port = qEnvironmentVariable("VALTO_PG_PORT", QStringLiteral("5432"));
    access.adminUser = qEnvironmentVariable("VALTO_PG_ADMIN", QStringLiteral("postgres"));
    const QString passFile = qEnvironmentVariable("VALTO_PG_ADMIN_PASSFILE");
    if (!passFile.isEmpty()) {
        QFile file(passFile);
        if (!file.open(QIODevice::ReadOnly))
            throw EInvalidArgument(QStringLiteral("Cannot read the administrator password file %1: %2")
                                       .arg(passFile, file.errorString()));
        // Trimming drops the line end that editors add to the file, and with it any blanks at
        // either end of the password.
        access.adminPassword = QString::fromUtf8(file.readAll()).trimmed();
    }
    access.tls.mode = qEnvironmentVariable("VALTO_PG_SSLMODE");
    access.tls.rootCert = qEnvironmentVariable("VALTO_PG_SSLROOTCERT");
    return access;
}

Connection connect(const ClusterAccess& cluster, const QString& database, const QString& user,
                   const QString& password)
{
    // These named arrays own the bytes that the value pointers below refer to, so they must not
    // become temporaries.
    const QByteArray host = cluster.host.toUtf8(), port = cluster.port.toUtf8(), db = database.toUtf8(),
                     login = user.toUtf8(), secret = password.toUtf8();
    // Keys and values match by position, so an entry added to one list needs its partner at the
    // same place in the other.
    std::vector<const char*> keys{"host", "port", "dbname", "user", "password", "client_encoding", "connect_timeout",
                                  "application_name"};
    std::vector<const char*> values{host.constData(), port.constData(), db.constData(), login.constData(),
                                    secret.constData(), "UTF8", "10", "valto"};
    // Kept in a local because the arrays take pointers into it.
    const auto tls = cluster.tls.libpqKeywords();
    for (const auto& [key, value] : tls) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // libpq takes no length and stops at the null keyword.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 makes libpq take the database name literally, even if it looks like a connection
    // string. An empty password counts as not given, so libpq may then look in PGPASSWORD or the
    // password file.
    Connection c(PQconnectdbParams(keys.data(), values.data(), 0));
    // A null pointer means that memory ran out. A refused or failed connection still returns an
    // object, which holds the error text read below.
    if (!c)
        throw EDatabaseError(QStringLiteral("Out of memory connecting to %1").arg(cluster.host));
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw EDatabaseError(QStringLiteral("Cannot connect to the PostgreSQL server %1:%2: %3")
                                 .arg(cluster.host, cluster.port, QString::fromUtf8(PQerrorMessage(c.get())).trimmed()));
    return c;
}

Connection connectAdmin(const ClusterAccess& cluster, const QString& database)
{
    return connect(cluster, database, cluster.adminUser, cluster.adminPassword);
}

// Prefers the server's primary message, which comes without severity, detail or hint. With no
// result, or a result lacking that field, it uses the connection's last message; libpq also
// answers that call for a null connection.
QString errorMessage(PGconn* c, const PGresult* r)
{
    if (r) {
        if (const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY))
            return QString::fromUtf8(primary);
    }
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// Gives a null string when there is no result or it carries no code, as after success.
QString sqlState(const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

namespace {

// Takes over the raw result first, so it is freed even when this throws. A null result is treated
// as a fatal error. Accepted are a finished command, returned rows and an empty query; any other
// status throws, including the start of a COPY.
Result checked(PGconn* c, PGresult* raw)
{
    Result r(raw);
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        const QString message = errorMessage(c, r.get());
        // Some unexpected states are not server errors and have no message, so the name of the
        // status is reported instead.
        throw EDatabaseError(message.isEmpty() ? QStringLiteral("Unexpected result: %1")
                                                     .arg(QString::fromLatin1(PQresStatus(status)))
                                               : message);
    }
    return r;
}

} // namespace

// PQexec accepts several statements separated by semicolons and returns the last result, or the
// error that stopped the run.
void exec(PGconn* c, const QString& sql)
{
    checked(c, PQexec(c, sql.toUtf8().constData()));
}

// Fills $1, $2 and so on from the list and, unlike exec, allows one statement per call. A null
// QString becomes SQL NULL, while an empty one that is not null is sent as an empty string.
Result execParams(PGconn* c, const QString& sql, const QStringList& params)
{
    std::vector<QByteArray> utf8;
    std::vector<const char*> values;
    utf8.reserve(params.size());
    values.reserve(params.size());
    for (const QString& p : params) {
        utf8.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : utf8.back().constData());
    }
    // No parameter types are given, so the server infers them from the statement; the final 0 asks
    // for results as text. utf8 must live until this call returns, because values points into it.
    return checked(c, PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0));
}

namespace {

// Frees the whole option array along with its strings, so pointers taken from it end with it.
struct ConninfoOptionsFreer {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using ConninfoOptions = std::unique_ptr<PQconninfoOption, ConninfoOptionsFreer>;

} // namespace

// Takes the options set in the string and adds the default TLS mode and minimum protocol version
// where the string leaves them out. A string with sslmode=require keeps that mode and can still
// receive the default minimum version.
Connection connectConninfo(const QString& conninfo)
{
    char* error = nullptr;
    const ConninfoOptions options(PQconninfoParse(conninfo.toUtf8().constData(), &error));
    if (!options) {
        // The text is copied before the buffer is freed. libpq leaves the pointer null when it
        // could not even allocate the message.
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw EInvalidArgument(QStringLiteral("The connection string cannot be read: %1").arg(reason));
    }
    std::vector<const char*> keys;
    std::vector<const char*> values;
    bool mode = false;
    bool minimum = false;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        // Parsing lists all options libpq knows; those absent from the string have no value.
        if (!o->val)
            continue;
        keys.push_back(o->keyword);
        values.push_back(o->val);
        mode = mode || qstrcmp(o->keyword, "sslmode") == 0;
        minimum = minimum || qstrcmp(o->keyword, "ssl_min_protocol_version") == 0;
    }
    const auto defaults = db::TlsSettings().libpqKeywords();
    for (const auto& [key, value] : defaults) {
        if ((key == "sslmode" && !mode) || (key == "ssl_min_protocol_version" && !minimum)) {
            keys.push_back(key.constData());
            values.push_back(value.constData());
        }
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Connection c(PQconnectdbParams(keys.data(), values.data(), 0));
    // Covers a failed allocation as well, as errorMessage copes with a null connection.
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw EDatabaseError(QStringLiteral("Cannot connect to the PostgreSQL server: %1").arg(errorMessage(c.get(), nullptr)));
    return c;
}

// Reads the options in effect on an open connection, wherever they came from. If libpq cannot
// supply the list, the loop does not run and the default settings are returned.
db::TlsSettings linkTls(PGconn* c)
{
    db::TlsSettings tls;
    const ConninfoOptions options(PQconninfo(c));
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        if (qstrcmp(o->keyword, "sslmode") == 0)
            tls.mode = QString::fromUtf8(o->val);
        else if (qstrcmp(o->keyword, "sslrootcert") == 0)
            tls.rootCert = QFileInfo(QString::fromUtf8(o->val)).absoluteFilePath();
    }
    return tls;
}

// Adds the surrounding double quotes and doubles those inside, so a"b becomes "a""b"; callers must
// not add their own. Quoting also makes the name case-sensitive. The connection is needed for its
// encoding, and text invalid in it makes the call fail.
QString quoteIdentifier(PGconn* c, const QString& identifier)
{
    const QByteArray utf8 = identifier.toUtf8();
    char* quoted = PQescapeIdentifier(c, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw EDatabaseError(QString::fromUtf8(PQerrorMessage(c)).trimmed());
    QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

// The result includes its single quotes: it's becomes 'it''s'. A value with a backslash comes back
// in the E'' form, so do not assume that the first character is a quote.
QString quoteLiteral(PGconn* c, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    char* quoted = PQescapeLiteral(c, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw EDatabaseError(QString::fromUtf8(PQerrorMessage(c)).trimmed());
    QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

void requireNoPassword(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw EInvalidArgument(QStringLiteral("The connection string cannot be read: %1").arg(reason));
    }
    bool password = false;
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val && qstrcmp(o->keyword, "password") == 0)
            password = true;
    }
    // The array is held by a plain pointer here, so it must be freed before the throw below.
    PQconninfoFree(options);
    if (password)
        throw EInvalidArgument(QStringLiteral("The connection string carries a password, which every user of this "
                                              "machine could read on the command line. Leave it out and give it in "
                                              "PGPASSWORD or a password file (~/.pgpass, PGPASSFILE)."));
}

} // namespace valto::pgserver
