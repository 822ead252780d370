/*
 * Picks the SQLite or PostgreSQL engine for a connection, by driver name or by the name stored in
 * a foreign handle, and throws when neither matches. An exported handle's magic number is zeroed
 * when its slot dies. Schema names gather in one process-wide set that a program cache copies when
 * it is built, so they must be declared before a connection opens.
 */
#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/DriverEngines.h"

#include <algorithm>
#include <cstring>

namespace valto::db::driver {

namespace {
void copyText(char* dst, size_t size, const QString& s)
{
    // size must be at least 1, because size - 1 would wrap at zero. The limit counts UTF-8 bytes,
    // not characters: a field of 8 keeps 7 bytes and the terminator.
    const QByteArray b = s.toUtf8();
    const size_t n = std::min(size - 1, size_t(b.size()));
    std::memcpy(dst, b.constData(), n);
    dst[n] = '\0';
}
} // namespace

HandleSlot::HandleSlot(const char* driver, const QString& sessionName, const QString& userName, void* native)
    : m_own(std::make_unique<ConnectionHandle>())
{
    ConnectionHandle& h = *m_own;
    std::memset(&h, 0, sizeof h);
    h.magic = kConnectionHandleMagic;
    h.version = kConnectionHandleVersion;
    h.size = sizeof(ConnectionHandle);
    copyText(h.session, sizeof h.session, sessionName);
    copyText(h.driver, sizeof h.driver, QString::fromLatin1(driver));
    copyText(h.userName, sizeof h.userName, userName);
    h.native = native;
    m_handle = &h;
}

HandleSlot::~HandleSlot()
{
    if (m_own)
        m_own->magic = 0;
}

std::shared_ptr<const dialect::Program> ProgramCache::get(const QString& sql)
{
    auto it = m_programs.constFind(sql);
    if (it != m_programs.constEnd())
        return *it;
    auto prog = std::make_shared<const dialect::Program>(dialect::toTarget(m_target, sql, m_schemas));
    // With 256 texts cached, the next new one empties the whole cache first. Programs that callers
    // still hold live on through their shared pointers.
    if (m_programs.size() >= 256)
        m_programs.clear();
    m_programs.insert(sql, prog);
    return prog;
}

namespace {
QSet<QString>& schemas()
{
    static QSet<QString> set;
    return set;
}
} // namespace

void addSchemas(const QStringList& names)
{
    for (const QString& name : names)
        schemas().insert(name.toUpper());
}

QSet<QString> declaredSchemas()
{
    return schemas();
}

bool isKnownDriver(const QString& driverName)
{
    return isSqliteDriver(driverName) || isPostgresDriver(driverName);
}

std::unique_ptr<Connection> open(const QString& driverName, const QStringList& params, const QString& sessionName,
                                 const TlsSettings& tls)
{
    if (isSqliteDriver(driverName))
        return openSqlite(params, sessionName);
    if (isPostgresDriver(driverName))
        return openPostgres(params, sessionName, tls);
    throw EDatabaseError(QStringLiteral("Unknown database driver: %1").arg(driverName));
}

std::unique_ptr<Connection> attach(ConnectionHandle* handle)
{
    const QString name = QString::fromUtf8(handle->driver, qsizetype(strnlen(handle->driver, sizeof handle->driver)));
    // A null native pointer skips both engines and ends in the throw below, even when the name is
    // known.
    if (handle->native) {
        if (isSqliteDriver(name))
            return attachSqlite(handle);
        if (isPostgresDriver(name))
            return attachPostgres(handle);
    }
    throw EDatabaseError(QStringLiteral("Unknown database driver in connection handle: %1").arg(name));
}

} // namespace valto::db::driver
