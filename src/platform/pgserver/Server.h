#pragma once

// The server contract of the reference server, on PostgreSQL (with orafce). Administration
// runs on a superuser connection (`admin`); the module's accounts are login roles that see:
//
//   sys.sysdate()                          timestamp(0): local clock + valto.server_clock.offset_days
//                                          + the session's own sys.set_session_clock_offset(days)
//   sys.user_name()                        the session's login role, upper case
//   sys.set_role(role, password)           enables VALTO_USER for this session or raises
//                                          ORA-01924 (SQLSTATE 42501) / ORA-01979 (28P01)
//   sys.session_state()                    "role=0|1;nls=0|1;empresa=<n or empty>"
//   valto.set_nls_parameters()
//   valto.pkg_valto__set_empresa(double precision)   null or <= 0 clears
//   valto.pkg_valto__get_empresa()         numeric, null when none
//   valto.pkg_erro__mensagem_erro(text)    user wording of a raw error text
//   valto_fis.pkg_inconsistencia_contabil__grava_inconsistencia() / __zera_inconsistencia()
//                                          need the role (ORA-01031 without it)
//   valto.valto_session__insert(name, c_value, n_value) / __delete(name LIKE pattern; NULL: all)
//                                          this session's rows: the dialect writes the session
//                                          table's INSERT and DELETE as these calls
//
// Data tables live in the schema sys_data, which accounts cannot use. Each is read through a
// plain view of its Oracle name (valto_pec.registro_abate, ...), SELECT-only for accounts,
// with the table's columns and then the row's ctid under that name (the dialect's ROWID reads
// it). The view's condition `(SELECT sys.may_read())` reads no row: the planner runs it once, as a
// one-time filter above the whole plan, so until sys.set_role succeeded in that same session
// no scan of a data table starts — EXPLAIN ANALYZE, row counts, the statistics views and the
// clock answer alike for a present key, a missing one and a range. The mark sys.set_role
// writes is keyed by the backend's pid and start time. The driver also refuses a statement on
// such a view with "ORA-01031: insufficient privileges" before it runs while its session has
// no role, as the reference server does. valto.valto_session and
// valto_fis.inconsistencia_contabilizacao need no role and show each session its own rows
// only; accounts read them and write them through the contract's routines alone, so no
// account holds a lock another session's handshake waits on. The role's password is kept as a
// bcrypt hash of its SHA-256, which no account can read; no account's session logs the values
// of its statements.
//
// What an account without the role still learns, on PostgreSQL 15, and why:
// - The planner's estimates: EXPLAIN's row counts follow the statistics the administrator's
//   VACUUM (ANALYZE) gathered (the plan is made with the views' owner's right to them), so a
//   frequent value estimates more rows than a rare one; pg_class.reltuples and relpages give
//   each table's size. pg_stats itself shows them nothing.
// - The end values of an index: to estimate a range that reaches past the statistics'
//   histogram, the planner reads the index's actual first or last entry at plan time (and
//   counts an index scan in pg_stat_*_tables), whatever the gate says.
// Both are pinned by the account-attack tests; neither reads a row's other columns.
//
// Accounts may execute no function that runs with another role's rights but the contract's
// own (definerFunctions()), each of which pins its search path with pg_temp last; they may
// not connect before setAccount, nor to the cluster's other databases, nor create temporary
// objects.
//
// Where the reference server differs: the role mark, the company and the NLS mark are written
// in the caller's transaction: a rollback of the transaction that set them takes them back.
//
// Login roles are cluster-wide: setAccount on one database changes the role's password for
// every database of the cluster. Tests use names of their own and drop them (dropAccount).

#include "platform/core/DateTime.h"
#include "platform/pgserver/Connection.h"
#include "platform/schema/Contract.h"

#include <QList>
#include <QStringList>
#include <QString>

struct sqlite3;

namespace valto::pgserver {

// The private schema of the data tables, and a table's name there (valto_pec.registro_abate
// -> sys_data.valto_pec__registro_abate): what the administrator's COPY and DDL name.
inline constexpr char kDataSchema[] = "sys_data";
QString dataTable(const QString& oracleName);

// The SECURITY DEFINER functions of the contract, as regprocedure spells them; installPlant
// takes every other one away from the public.
QStringList definerFunctions();

// Extensions (orafce, pgcrypto), schemas, data tables, error wordings (the reference
// server's rows plus PostgreSQL's own), the server's functions, views, policies and grants.
void createSchema(PGconn* admin);
// The data tables' indexes, then VACUUM (ANALYZE): run after loading, outside a transaction.
void createIndexes(PGconn* admin);

// Creates or updates the login role for userName (lower-cased: Oracle names ignore case) with
// a SCRAM verifier computed here, so the password never travels in a statement, and grants
// it this database's contract. A superuser role is refused (EInvalidArgument).
void setAccount(PGconn* admin, const QString& userName, const QString& password);
// Drops the login role after dropping what it owns or was granted in this database; the
// role must hold nothing in the cluster's other databases. Absent roles are ignored.
void dropAccount(PGconn* admin, const QString& userName);
// Its transaction logs no statement and no value, whatever the server's logging options.
void setRolePassword(PGconn* admin, const QString& role, const QString& password);
// The companies must exist (valto_fis.empresa): copy the plant first.
void grantCompanies(PGconn* admin, const QString& userName, const QList<int>& companyCodes);
// Shift of sys.sysdate() against the local clock, in days (0.125 = three hours).
void setClockOffset(PGconn* admin, double offsetDays);

// A row that the next grava_inconsistencia records in the calling session.
using schema::Inconsistency;
void stageInconsistency(PGconn* admin, const Inconsistency& row);
void clearStagedInconsistencies(PGconn* admin);

// Copies every plant-data table (schema::dataTableNames()) of a reference database into
// this one, in one transaction: same rows, DATE (days since 1899-12-30) -> timestamp rounded
// to the second, BLOB -> bytea.
void copyPlant(sqlite3* source, PGconn* admin);

// Creates database `name` (an existing one is refused with EInvalidArgument) and returns an
// administrator connection to it. Only accounts granted by setAccount may connect.
Connection createDatabase(const ClusterAccess& cluster, const QString& name);
// Drops database `name`, ending its sessions; absent databases are ignored.
void dropDatabase(const ClusterAccess& cluster, const QString& name);

// What the reference server's createReferenceDatabase makes, in the empty database `admin` is connected to
// (whoever made it, however): the database's rights taken from the public, schema, the plant of reference database `plant` (none when null), indexes, role VALTO_USER
// with rolePassword, the accounts (login roles) and their companies.
void installPlant(PGconn* admin, const QString& rolePassword, const QList<schema::Account>& accounts,
                  sqlite3* plant);

// installPlant on a new database `name` of the cluster: schema,
// the plant of reference database `plant` (none when null), indexes, role VALTO_USER with
// rolePassword, the accounts (login roles) and their companies. A failure drops the new
// database again; login roles already made stay (they are the cluster's).
Connection createPlantDatabase(const ClusterAccess& cluster, const QString& name, const QString& rolePassword,
                               const QList<schema::Account>& accounts, sqlite3* plant);

} // namespace valto::pgserver
