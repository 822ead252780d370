#include "platform/core/Exception.h"
#include "platform/db/ConnectionHandle.h"
#include "platform/db/DriverEngines.h"

namespace valto::db::driver {

bool isKnownDriver(const QString& driverName)
{
    return isSqliteDriver(driverName) || isPostgresDriver(driverName);
}

std::unique_ptr<Connection> open(const QString& driverName, const QStringList& params, const QString& sessionName)
{
    if (isSqliteDriver(driverName))
        return openSqlite(params, sessionName);
    if (isPostgresDriver(driverName))
        return openPostgres(params, sessionName);
    throw EDatabaseError(QStringLiteral("Unknown database driver: %1").arg(driverName));
}

std::unique_ptr<Connection> attach(ConnectionHandle* handle)
{
    const QString name = QString::fromUtf8(handle->driver, qsizetype(strnlen(handle->driver, sizeof handle->driver)));
    if (handle->native) {
        if (isSqliteDriver(name))
            return attachSqlite(handle);
        if (isPostgresDriver(name))
            return attachPostgres(handle);
    }
    throw EDatabaseError(QStringLiteral("Unknown database driver in connection handle: %1").arg(name));
}

} // namespace valto::db::driver
