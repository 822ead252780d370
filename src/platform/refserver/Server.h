#pragma once

#include "platform/schema/Contract.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace valto::refserver {

using schema::Inconsistency;
using schema::kRoleName;

// Registers the reference server as an initializer of the SQLite driver and declares its
// schemas (schemaNames()) to it, once per process; later calls do nothing. Every connection
// the driver opens from then on:
//  - checks USER NAME / PASSWORD against the stored salted hash; a wrong pair refuses the
//    connection with "ORA-01017: invalid username/password; logon denied";
//  - gets its own session: the account (what USER returns, upper case), whether the role is
//    enabled, the NLS flag and the session company, shared with no other connection;
//  - gets the per-session tables valto.valto_session and
//    valto_fis.inconsistencia_contabilizacao (rows visible to this connection only);
//  - gets the packages as SQL functions (see initializeConnection);
//  - may read the data tables only after SET ROLE VALTO_USER IDENTIFIED BY <role password>.
void install();

// What install()'s initializer does, for code that opens SQLite connections itself.
// Functions registered (SQLite names, as the engine's dialect maps the Oracle names):
//   user()                                   the session's account, upper case
//   sysdate()                                local clock + valto.server_clock.offset_days
//   sys__set_role(role, password)            enables the role or raises ORA-01924 / ORA-01979
//   valto__set_nls_parameters()
//   valto__pkg_valto__set_empresa(n)         session company; null or <= 0 clears it
//   valto__pkg_valto__get_empresa()          session company, null when none
//   valto__pkg_erro__mensagem_erro(text)     user wording of a raw error text
//   valto_fis__pkg_inconsistencia_contabil__grava_inconsistencia()
//   valto_fis__pkg_inconsistencia_contabil__zera_inconsistencia()   both need the role (ORA-01031)
//   valto__valto_session__insert(name, c_value, n_value)
//   valto__valto_session__delete(pattern)    rows whose name is LIKE pattern; NULL: all
//   sys__session_state()                     "role=0|1;nls=0|1;empresa=<n or empty>" (diagnostics)
// Throws EDatabaseError when the account is refused or the file is no reference database.
void initializeConnection(sqlite3* db, const QString& userName, const QString& password);

// User wording of a raw error text, as mensagem_erro answers it (exposed for tests).
QString errorWording(sqlite3* db, const QString& rawText);

// Account and role administration on a reference database (no session needed).
// User names are stored upper case; passwords only as salted PBKDF2-SHA256 hashes.
void setAccount(sqlite3* db, const QString& userName, const QString& password);
void setRolePassword(sqlite3* db, const QString& role, const QString& password);
void grantCompanies(sqlite3* db, const QString& userName, const QList<int>& companyCodes);
// Shift of SYSDATE against the local clock, in days (0.125 = three hours).
void setClockOffset(sqlite3* db, double offsetDays);
// The same shift for one connection only; it ends with the connection, however that ends.
void setSessionClockOffset(sqlite3* db, double offsetDays);

// A fresh random secret of upper-case letters and digits, starting with a letter, so that it
// can also be written into a SET ROLE statement's text as an unquoted identifier (the module
// binds it, and takes any characters); the role password has 29.
QString generatePassword(int length = 29);

} // namespace valto::refserver
