#pragma once

#include "platform/schema/Contract.h"

#include <QList>
#include <QString>

#include <functional>

struct sqlite3;

namespace valto::refserver {

using schema::Account;

// Creates a new reference database file: schema, role VALTO_USER with rolePassword,
// the accounts, then fill() (plant data) inside the same transaction, then the indexes.
// An existing file is refused (EInvalidArgument): nothing is overwritten.
void createReferenceDatabase(const QString& path, const QString& rolePassword, const QList<Account>& accounts,
                             const std::function<void(sqlite3*)>& fill = {});

// Writes the deployment settings file ([database] driver, server_name, user_name, password,
// role_password), readable by its owner only. A relative databasePath is read back relative
// to the file's folder.
void writeSettings(const QString& iniPath, const QString& databasePath, const QString& userName,
                   const QString& password, const QString& rolePassword);

} // namespace valto::refserver
