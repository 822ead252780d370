#pragma once

#include "platform/db/ConnectionHandle.h"
#include "platform/db/Driver.h"
#include "platform/db/OracleDialect.h"

#include <QHash>

// The engines behind driver::open and driver::attach; only Driver.cpp picks among them.
namespace valto::db::driver {

// The handle a connection answers with: for an own connection the one it exports (what a host
// passes to a module), retired when the connection goes so a stale copy is refused; for an
// attached one the foreign handle, never touched.
class HandleSlot {
public:
    HandleSlot(const char* driver, const QString& sessionName, const QString& userName, void* native);
    explicit HandleSlot(ConnectionHandle* foreign) : m_handle(foreign) {}
    ~HandleSlot();
    HandleSlot(const HandleSlot&) = delete;
    HandleSlot& operator=(const HandleSlot&) = delete;

    bool owned() const { return m_own != nullptr; }
    ConnectionHandle* get() const { return m_handle; }

private:
    std::unique_ptr<ConnectionHandle> m_own;
    ConnectionHandle* m_handle;
};

// A connection on an engine's native one: opened by the driver, the native connection is its
// own and closed with it; attached (a foreign handle), it is used and never closed.
template <class Native, auto close>
class NativeConnection : public Connection {
public:
    NativeConnection(Native* native, const char* driver, const QString& sessionName, const QString& userName)
        : m_native(native), m_slot(driver, sessionName, userName, native)
    {
    }
    explicit NativeConnection(ConnectionHandle* foreign)
        : m_native(static_cast<Native*>(foreign->native)), m_slot(foreign)
    {
    }
    ~NativeConnection() override
    {
        if (m_slot.owned())
            close(m_native);
    }
    NativeConnection(const NativeConnection&) = delete;
    NativeConnection& operator=(const NativeConnection&) = delete;

    ConnectionHandle* handle() override { return m_slot.get(); }

protected:
    Native* native() const { return m_native; }

private:
    Native* const m_native;
    HandleSlot m_slot;
};

// A connection's rewrites of the Oracle texts it ran, with the schema names declared when the
// connection started (so every cached program was rewritten with the same ones).
class ProgramCache {
public:
    explicit ProgramCache(dialect::Target target) : m_target(target) {}
    std::shared_ptr<const dialect::Program> get(const QString& sql);

private:
    const dialect::Target m_target;
    const dialect::SchemaNames m_schemas = declaredSchemas();
    QHash<QString, std::shared_ptr<const dialect::Program>> m_programs;
};

bool isSqliteDriver(const QString& name);          // "ORACLE" and "SQLITE": the reference server
std::unique_ptr<Connection> openSqlite(const QStringList& params, const QString& sessionName);
std::unique_ptr<Connection> attachSqlite(ConnectionHandle* handle);

bool isPostgresDriver(const QString& name);        // "POSTGRESQL"
std::unique_ptr<Connection> openPostgres(const QStringList& params, const QString& sessionName, const TlsSettings& tls);
std::unique_ptr<Connection> attachPostgres(ConnectionHandle* handle);

} // namespace valto::db::driver
