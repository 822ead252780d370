#pragma once

#include "platform/db/Database.h"
#include "platform/db/DeploymentSettings.h"

#include <memory>
#include <utility>
#include <vector>

// The suite's side of a session, as the host program and the batch runner both play it:
// its own connection with role, national settings and company, and the session rows it
// leaves for the module before DBSync.
namespace valto::host {

using SessionRow = std::pair<QString, QString>; // name without the marker, value

// Opens the suite's connection under `alias` from the deployment settings and runs its
// handshake for `company`.
std::unique_ptr<valto::db::Database> openHostConnection(const valto::db::DeploymentSettings& settings,
                                                         const QString& alias, int company);

// The rows the module reads: connection parameters, language and company, then `extra`.
// The account's password is not written: the module works on the host's connection.
std::vector<SessionRow> moduleSessionRows(const valto::db::DeploymentSettings& settings, int language,
                                          int company, const std::vector<SessionRow>& extra = {});

// Inserts the rows, each name behind the "*BDE*" marker, in the given order.
void writeSessionRows(valto::db::Database& database, const std::vector<SessionRow>& rows);

// Marker rows still in the session table (the module deletes them on DBSync).
int sessionRowsLeft(valto::db::Database& database);

} // namespace valto::host
