/*
 * Ties an alias, a driver and parameter lines to one live connection, either opened through the
 * driver layer or attached from a foreign handle. A non-null m_connection is the sole mark of
 * being connected, and the setters for name, driver, parameters and TLS test it before a change.
 * Queries reach the connection through connection(), which opens it on demand, and stay listed so
 * that close() can shut them first.
 */
#include "platform/db/Database.h"

#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/Driver.h"
#include "platform/db/ParamLines.h"
#include "platform/db/Query.h"

#include <QRegularExpression>
#include <cstring>
#include <algorithm>

namespace valto::db {

namespace {

// As a function-local static, the list exists before the first Database registers, even one built
// during static initialization.
std::vector<Database*>& registry()
{
    static std::vector<Database*> list;
    return list;
}

const QString kOpenDatabase = QStringLiteral("Cannot perform this operation on an open database");

} // namespace

Database::Database(Session& session) : m_session(&session)
{
    registry().push_back(this);
}

Database::~Database()
{
    close();
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Database::checkInactive() const
{
    if (connected())
        throw EDatabaseError(kOpenDatabase);
}

void Database::setDatabaseName(const QString& alias)
{
    // Setting the same alias again passes even while connected; a change of letter case alone
    // counts as a change.
    if (alias == m_name)
        return;
    checkInactive();
    m_name = alias;
}

Database* Database::findByName(const QString& alias)
{
    // Databases without a name yet would otherwise match an empty alias.
    if (alias.isEmpty())
        return nullptr;
    for (Database* db : registry()) {
        if (db->m_name.compare(alias, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

void Database::setDriverName(const QString& name)
{
    if (name == m_driverName)
        return;
    checkInactive();
    m_driverName = name;
}

void Database::setParams(const QStringList& lines)
{
    // Unlike the alias and the driver name, identical lines are refused too while connected.
    checkInactive();
    m_params = lines;
}

void Database::setTls(const TlsSettings& tls)
{
    checkInactive();
    m_tls = tls;
}

void Database::setParamsText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // A closing line break leaves an empty last piece: "A=1\nB=2\n" splits into three and keeps
    // two. Blank lines in between stay.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    setParams(lines);
}

QString paramLineValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // The name is trimmed but the value is not, and only the first '=' splits: " Key =a=b"
        // gives "a=b". A matching line without '=' ends the search with an empty value.
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (key.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

QString Database::paramValue(const QString& name) const
{
    return paramLineValue(m_params, name);
}

bool Database::connected() const
{
    return m_connection != nullptr;
}

void Database::open()
{
    if (connected())
        return;
    // The database still counts as closed here, so the hook may change the parameters used next.
    if (m_beforeConnect)
        m_beforeConnect(*this);
    // m_connection is set before the after-connect hook runs, so a hook that calls connection()
    // does not open a second one. If the driver throws, the database stays closed.
    m_connection = driver::open(m_driverName, m_params, m_session->name(), m_tls);
    // An error of the event leaves the connection open, as the server left it.
    if (m_afterConnect)
        m_afterConnect(*this);
}

void Database::close()
{
    closeDataSets();
    m_connection.reset();
}

void Database::attachHandle(ConnectionHandle* handle)
{
    if (!handle) {
        close();
        return;
    }
    checkInactive();
    // Magic and version come first, because the other fields can be relied on only once the layout
    // is known to match.
    if (handle->magic != kConnectionHandleMagic || handle->version != kConnectionHandleVersion)
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    const QString session = QString::fromUtf8(handle->session,
                                              qsizetype(strnlen(handle->session, sizeof handle->session)));
    if (session.compare(m_session->name(), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("The database handle belongs to engine session '%1', not to session '%2'")
                                 .arg(session, m_session->name()));
    m_connection = driver::attach(handle);
}

void Database::detachHandle()
{
    close();
}

ConnectionHandle* Database::handle() const
{
    return m_connection ? m_connection->handle() : nullptr;
}

void Database::closeDataSets()
{
    // Iterates over a copy, since a query that unregisters itself while closing changes
    // m_dataSets.
    const std::vector<Query*> open = m_dataSets;
    for (Query* q : open)
        q->databaseClosing();
    m_dataSets.clear();
}

driver::Connection& Database::connection()
{
    if (!connected())
        open();
    // The server dropped the session and the driver opened a new one: it needs what the
    // after-connect event gives a session (role, company), whoever opened the connection.
    if (m_connection->restoreLostSession() && m_afterConnect)
        m_afterConnect(*this);
    return *m_connection;
}

void Database::registerDataSet(Query* query)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), query) == m_dataSets.end())
        m_dataSets.push_back(query);
}

void Database::unregisterDataSet(Query* query)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), query), m_dataSets.end());
}

} // namespace valto::db
