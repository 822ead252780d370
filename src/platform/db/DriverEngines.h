#pragma once

#include "platform/db/Driver.h"

// The engines behind driver::open and driver::attach; only Driver.cpp picks among them.
namespace valto::db::driver {

// The handle an own connection exports: what a host passes to a module.
std::unique_ptr<ConnectionHandle> makeOwnHandle(const char* driver, const QString& sessionName,
                                                const QString& userName, void* native);

bool isSqliteDriver(const QString& name);          // "ORACLE" and "SQLITE": the reference server
std::unique_ptr<Connection> openSqlite(const QStringList& params, const QString& sessionName);
std::unique_ptr<Connection> attachSqlite(ConnectionHandle* handle);

bool isPostgresDriver(const QString& name);        // "POSTGRESQL"
std::unique_ptr<Connection> openPostgres(const QStringList& params, const QString& sessionName);
std::unique_ptr<Connection> attachPostgres(ConnectionHandle* handle);

} // namespace valto::db::driver
