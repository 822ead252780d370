/*
 * Builds the server side of a plant database: the private tables, the views and functions in front
 * of them, the error wordings and, later, the indexes. createSchema runs its SQL blocks in one
 * transaction, in an order where each block finds the objects it needs. The data views open by one
 * path: sys.set_role checks a password and records the backend in sys.role_session, sys.may_read
 * looks that mark up, and a view gives rows only when it says yes. createIndexes is a separate
 * step, which installPlant runs after the rows are copied.
 */
#include "platform/pgserver/Server.h"

#include "platform/db/OracleDialect.h"
#include "platform/schema/Schema.h"

namespace valto::pgserver {

namespace {

// Runs first, since the later blocks name sys_crypto and sys_data in full. The schemas are created
// without IF NOT EXISTS, so a second run on the same database fails and rolls back instead of
// building over what is there. pgcrypto has to land in sys_crypto: IF NOT EXISTS leaves an
// extension that is already installed in whatever schema it has, and sys.password_digest and
// sys.set_role look for its functions in that schema only.
const char* const kPrelude = R"SQL(
CREATE EXTENSION IF NOT EXISTS orafce;
-- Its own schema, which accounts cannot use.
CREATE SCHEMA sys_crypto;
CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA sys_crypto;
-- The data tables themselves, which accounts cannot use either: they read them through the
-- gated views named as the tables.
CREATE SCHEMA sys_data;
)SQL";

// Every SECURITY DEFINER function pins search_path and names its objects in full.
const char* const kGate = R"SQL(
-- Role secrets: bcrypt hashes of the password's SHA-256 (bcrypt reads 72 bytes only), readable
-- by the owner only.
CREATE TABLE sys.papel (
  papel  varchar(30) PRIMARY KEY,
  hash   text NOT NULL
);

-- Sessions that passed sys.set_role. A backend is its pid plus its start time, so a later
-- backend that gets the same pid starts without the mark.
CREATE TABLE sys.role_session (
  pid      integer NOT NULL,
  started  timestamptz NOT NULL,
  PRIMARY KEY (pid, started)
);

CREATE FUNCTION sys.session_start() RETURNS timestamptz
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$ SELECT backend_start FROM pg_catalog.pg_stat_get_activity(pg_catalog.pg_backend_pid()) $$;

-- Per-session rows behind valto.valto_session and valto_fis.inconsistencia_contabilizacao.
CREATE TABLE sys.session_row (
  pid      integer NOT NULL DEFAULT pg_backend_pid(),
  started  timestamptz NOT NULL DEFAULT sys.session_start(),
  name     varchar(100),
  c_value  varchar(4000),
  n_value  double precision
);
CREATE INDEX ON sys.session_row (pid, started);
CREATE TABLE sys.session_inconsistency (
  pid            integer NOT NULL DEFAULT pg_backend_pid(),
  started        timestamptz NOT NULL DEFAULT sys.session_start(),
  {inconsistency_column_defs}
);
CREATE INDEX ON sys.session_inconsistency (pid, started);

CREATE FUNCTION sys.role_enabled() RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$ SELECT EXISTS (SELECT 1 FROM sys.role_session
                        WHERE pid = pg_catalog.pg_backend_pid() AND started = sys.session_start()) $$;

-- The data views' gate: a session that passed sys.set_role, or the server's own code (the
-- administrator, and the contract's definer functions, which run as a superuser). Not a
-- definer itself: current_user must be the caller's.
CREATE FUNCTION sys.may_read() RETURNS boolean
  LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
  AS $$ SELECT coalesce((SELECT r.rolsuper FROM pg_catalog.pg_roles r WHERE r.rolname = current_user), false)
               OR sys.role_enabled() $$;
)SQL";

// Session rows are tied to their backend by pid and start time, which the column defaults fill in,
// so the inserts do not name them. sys.set_role raises before it writes when the role is unknown
// or the password wrong, and ON CONFLICT DO NOTHING lets a session call it again. The company is
// kept as text in a session setting: 5 is stored as '5' and read back as 5, while 0, a negative
// number, NULL or NaN is stored as '' and read as NULL. In pkg_erro__mensagem_erro the backslash
// and '_' are escaped, which leaves '%' as the only wildcard.
const char* const kServer = R"SQL(

-- What bcrypt hashes: the whole password, whatever its length.
CREATE FUNCTION sys.password_digest(p_password text) RETURNS text
  LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
  AS $$ SELECT pg_catalog.encode(sys_crypto.digest(pg_catalog.convert_to(p_password, 'UTF8'), 'sha256'), 'hex') $$;

CREATE FUNCTION sys.set_role(p_role text, p_password text) RETURNS void
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$
DECLARE
  wanted text := upper(btrim(coalesce(p_role, ''), E' \t\n\r\f\x0b'));
  stored text;
BEGIN
  SELECT hash INTO stored FROM sys.papel WHERE papel = wanted;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = '42501',
      MESSAGE = format('ORA-01924: role ''%s'' not granted or does not exist', wanted);
  END IF;
  IF p_password IS NULL
     OR sys_crypto.crypt(sys.password_digest(p_password), stored) <> stored THEN
    RAISE EXCEPTION USING ERRCODE = '28P01',
      MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', wanted);
  END IF;
  -- Marks and rows of sessions that have ended go with them. Rows another role step is
  -- clearing right now are left to it: a transaction left open must not hold this one up.
  DELETE FROM sys.role_session WHERE ctid = ANY (ARRAY(
    SELECT s.ctid FROM sys.role_session s WHERE NOT EXISTS (
      SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = s.pid AND a.backend_start = s.started)
    FOR UPDATE SKIP LOCKED));
  DELETE FROM sys.session_row WHERE ctid = ANY (ARRAY(
    SELECT s.ctid FROM sys.session_row s WHERE NOT EXISTS (
      SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = s.pid AND a.backend_start = s.started)
    FOR UPDATE SKIP LOCKED));
  DELETE FROM sys.session_inconsistency WHERE ctid = ANY (ARRAY(
    SELECT s.ctid FROM sys.session_inconsistency s WHERE NOT EXISTS (
      SELECT 1 FROM pg_catalog.pg_stat_activity a WHERE a.pid = s.pid AND a.backend_start = s.started)
    FOR UPDATE SKIP LOCKED));
  INSERT INTO sys.role_session (pid, started) VALUES (pg_backend_pid(), sys.session_start())
    ON CONFLICT DO NOTHING;
END $$;

CREATE FUNCTION sys.user_name() RETURNS text
  LANGUAGE sql STABLE AS $$ SELECT pg_catalog.upper(SESSION_USER::text) $$;

-- A testing knob: this session's clock only.
CREATE FUNCTION sys.set_session_clock_offset(p_days double precision) RETURNS void
  LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM pg_catalog.set_config('valto.session_clock_offset', coalesce(p_days, 0)::text, false);
END $$;

-- Oracle's DATE has whole seconds: the clock is truncated, not rounded.
-- The server's clock in the server's zone, as it stood at installation: an account's own
-- TimeZone setting must not move it.
CREATE FUNCTION sys.sysdate() RETURNS timestamp without time zone
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET TimeZone FROM CURRENT
  AS $$
SELECT date_trunc('second', statement_timestamp()::timestamp without time zone
         + (coalesce((SELECT sum(offset_days) FROM valto.server_clock), 0)
            + coalesce(nullif(current_setting('valto.session_clock_offset', true), '')::double precision, 0))
           * interval '1 day')::timestamp(0) without time zone
$$;

CREATE FUNCTION valto.set_nls_parameters() RETURNS void
  LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  -- Dates, numbers and sorting are fixed by the server; the call only marks the session.
  PERFORM pg_catalog.set_config('valto.nls_parameters', '1', false);
END $$;

CREATE FUNCTION valto.pkg_valto__set_empresa(p_empresa double precision) RETURNS void
  LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  -- NaN orders above infinity, so both fall out with it.
  PERFORM pg_catalog.set_config('valto.empresa',
    CASE WHEN p_empresa > 0 AND p_empresa < 'Infinity'::double precision
         THEN p_empresa::numeric::text ELSE '' END, false);
END $$;

CREATE FUNCTION valto.pkg_valto__get_empresa() RETURNS numeric
  LANGUAGE sql STABLE AS $$ SELECT nullif(current_setting('valto.empresa', true), '')::numeric $$;

CREATE FUNCTION sys.session_state() RETURNS text
  LANGUAGE sql STABLE AS $$
SELECT 'role=' || CASE WHEN sys.role_enabled() THEN '1' ELSE '0' END
    || ';nls=' || CASE WHEN current_setting('valto.nls_parameters', true) = '1' THEN '1' ELSE '0' END
    || ';empresa=' || coalesce(current_setting('valto.empresa', true), '')
$$;

-- The wording rules of the reference server: an application error (ORA-20xxx) speaks for
-- itself; else the first pattern by id, where '%' stands for any text; else the raw first line.
CREATE FUNCTION valto.pkg_erro__mensagem_erro(p_texto text) RETURNS text
  LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$
DECLARE
  raw text := btrim(coalesce(p_texto, ''), E' \t\n\r\f\x0b');
  own text;
  w record;
BEGIN
  IF raw = '' THEN
    RETURN 'Ocorreu um erro sem descrição.';
  END IF;
  own := substring(raw from 'ORA-20[0-9]{3}:[[:space:]]*([^\r\n]*)');
  IF own IS NOT NULL THEN
    own := btrim(split_part(own, 'ORA-', 1), E' \t\n\r\f\x0b');
    IF own <> '' THEN
      RETURN own;
    END IF;
  END IF;
  FOR w IN SELECT padrao, mensagem FROM valto.mensagem_erro ORDER BY id LOOP
    IF raw ILIKE '%' || replace(replace(w.padrao, '\', '\\'), '_', '\_') || '%' THEN
      RETURN w.mensagem;
    END IF;
  END LOOP;
  RETURN 'Erro não previsto pelo sistema:' || chr(10)
      || btrim((regexp_split_to_array(raw, '[\r\n]+'))[1], E' \t\n\r\f\x0b');
END $$;

-- The module's rights are the role's: a routine over plant data refuses a session without it.
CREATE FUNCTION sys.require_role() RETURNS void
  LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$
BEGIN
  IF NOT sys.role_enabled() THEN
    RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'ORA-01031: insufficient privileges';
  END IF;
END $$;

CREATE FUNCTION valto_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$
BEGIN
  PERFORM sys.require_role();
  INSERT INTO sys.session_inconsistency ({inconsistency_columns})
  SELECT {inconsistency_columns}
    FROM sys_data.valto_fis__inconsistencia_pendente ORDER BY ctid;
END $$;

CREATE FUNCTION valto_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$
BEGIN
  PERFORM sys.require_role();
  DELETE FROM sys.session_inconsistency WHERE pid = pg_backend_pid() AND started = sys.session_start();
END $$;

-- The session rows are written through these only: a right to write the rows' view would
-- also let an account lock it (LOCK TABLE ... IN ACCESS EXCLUSIVE MODE needs no more than
-- DELETE) and hold every other session's handshake. A NULL pattern deletes them all.
CREATE FUNCTION valto.valto_session__insert(p_name text, p_c_value text, p_n_value double precision)
  RETURNS void
  LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$ INSERT INTO sys.session_row (name, c_value, n_value) VALUES (p_name, p_c_value, p_n_value) $$;
CREATE FUNCTION valto.valto_session__delete(p_name_pattern text) RETURNS void
  LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
  AS $$ DELETE FROM sys.session_row
         WHERE pid = pg_catalog.pg_backend_pid() AND started = sys.session_start()
           AND (p_name_pattern IS NULL OR name LIKE p_name_pattern ESCAPE '') $$;

-- Session views: each session sees its own rows only. security_barrier keeps a caller's
-- own functions from seeing rows before the session filter.
CREATE VIEW valto.valto_session WITH (security_barrier) AS
  SELECT name, c_value, n_value FROM sys.session_row
   WHERE pid = pg_backend_pid() AND started = (SELECT sys.session_start());
CREATE VIEW valto_fis.inconsistencia_contabilizacao WITH (security_barrier) AS
  SELECT {inconsistency_columns} FROM sys.session_inconsistency
   WHERE pid = pg_backend_pid() AND started = (SELECT sys.session_start());

-- Gated as the data views are; security_barrier keeps other accounts' rows from a caller's
-- conditions.
CREATE VIEW valto.empresas_permitidas WITH (security_barrier) AS
  SELECT codigo_empresa FROM sys_data.valto__usuario_empresa
   WHERE usuario = sys.user_name() AND (SELECT sys.may_read());

INSERT INTO sys_data.valto__server_clock (offset_days) VALUES (0);
)SQL";

// PostgreSQL's own texts for the errors the reference server's rows word by Oracle code.
const schema::ErrorWording kPostgresWordings[] = {
    {"duplicate key value violates unique constraint", "Registro já cadastrado. Verifique os dados informados."},
    {"violates foreign key constraint", "Registro relacionado não encontrado ou possui dependentes."},
    {"violates not-null constraint", "Campo obrigatório não informado."},
    // Before the table's row: a column of an INSERT's list names its relation too.
    {"column \"%\" does not exist", "Coluna inexistente."},
    {"relation \"%\" does not exist", "Tabela ou visão inexistente."},
    {"terminating connection due to administrator command",
     "Conexão com o banco de dados perdida. Entre novamente no sistema."},
    {"server closed the connection unexpectedly", "Conexão com o banco de dados perdida. Entre novamente no sistema."},
    {"no connection to the server", "Conexão com o banco de dados perdida. Entre novamente no sistema."},
    {"canceling statement due to lock timeout", "Registro em uso por outro usuário. Tente novamente."},
    {"could not obtain lock on row", "Registro em uso por outro usuário. Tente novamente."},
    {"permission denied", "Usuário sem permissão para executar esta operação."},
    {"division by zero", "Divisão por zero."},
    {"invalid input syntax for type timestamp", "Data inválida."},
    {"invalid input syntax for type date", "Data inválida."},
    {"date/time field value out of range", "Data inválida."},
    {"invalid input syntax for type", "Número inválido."},
};

// DDL of the shared schema with every table named in the private one.
QString inDataSchema(const QString& ddl)
{
    // Both the table and the index DDL pass through here, so that an index is made on the private
    // table and not on the view that carries the plain name. The prefix has to name the schema
    // that kPrelude creates.
    return schema::toJoinedNames(ddl, QString::fromLatin1(kDataSchema) + u'.');
}

// Each data table is read through a view of its own name whose condition reads no row:
// the planner keeps a condition without columns out of the scans, as a one-time filter
// above the whole plan, so without the role no scan of a data table starts. A row policy
// is a filter on each row an index found: its row counts, timings and statistics told a
// present key from a missing one. The view is a plain one so that the planner merges it
// into the statement and the report's joins keep their index lookups. It carries the row's
// ctid as a column of that name, which a view has not of its own: the dialect's ROWID.
void createDataViews(PGconn* admin)
{
    // The star is expanded when the view is created: a column added to the table later stays
    // invisible until the view is made again. The view reads the table with its owner's rights, so
    // accounts need no right on the table, while current_user inside sys.may_read is still the
    // caller. The sub-SELECT lets the check run once for a statement instead of once for each row.
    for (const QString& table : schema::tableNames())
        exec(admin, QStringLiteral("CREATE VIEW %1 AS SELECT t.*, t.ctid FROM %2 t WHERE (SELECT sys.may_read())")
                        .arg(table.toLower(), dataTable(table)));
}

} // namespace

// The private table behind a dotted name: the name is lowered and its dot replaced by the joiner,
// so VALTO.SERVER_CLOCK gives the table that kServer writes as sys_data.valto__server_clock. The
// result goes into SQL text unquoted, so it suits plain identifiers only; lower case matches how
// PostgreSQL folds them.
QString dataTable(const QString& oracleName)
{
    return QString::fromLatin1(kDataSchema) + u'.'
           + oracleName.toLower().replace(u'.', QString::fromLatin1(db::dialect::kSqliteSchemaJoiner));
}

// Needs a connection with no transaction open, since it begins its own; an error at any step
// leaves nothing behind. The order of the steps is fixed by what each one names. Row security is
// enabled at the end without FORCE, so the tables' owner, and with it the data views, is not
// subject to the policy. The grants to accounts come later, from setAccount.
void createSchema(PGconn* admin)
{
    inTransaction(admin, [&] {
        exec(admin, QString::fromUtf8(kPrelude));
        exec(admin, schema::postgresSchemaDdl());
        // The tables come before the views that select from them, and after kPrelude, which makes
        // their schema.
        exec(admin, inDataSchema(schema::postgresTableDdl()));
        // Has to precede createDataViews, because CREATE VIEW resolves sys.may_read at once.
        // Inside the block the order matters too: sys.session_start is the default of columns in
        // the tables after it, and the body of sys.role_enabled is checked against
        // sys.role_session when it is created. The call also fills the block's
        // {inconsistency_column_defs} placeholder.
        exec(admin, schema::withInconsistencyColumns(QString::fromUtf8(kGate), schema::ColumnTypes::Postgres));
        createDataViews(admin);
        // After the views, because PostgreSQL checks the body of an SQL function when it is
        // created and sys.sysdate reads valto.server_clock. A SECURITY DEFINER function added to
        // this block must also be listed in definerFunctions(), with its argument types:
        // closeDatabase, which installPlant runs next, takes the public's right to execute from
        // each definer function that is not on that list, and accounts have no other grant on
        // these functions.
        exec(admin, schema::withInconsistencyColumns(QString::fromUtf8(kServer), schema::ColumnTypes::Postgres));

        // One counter runs through both lists below. valto.pkg_erro__mensagem_erro returns the
        // first match by id, so the number is the wording's priority and not just a key.
        int id = 0;
        auto addWording = [&](const schema::ErrorWording& w) {
            // The texts are bound as values because patterns contain double quotes and '%', and
            // need no escaping this way. The id is sent as text too, and the server converts it to
            // the column's type.
            execParams(admin, QStringLiteral("INSERT INTO %1 (id, padrao, mensagem) VALUES ($1, $2, $3)")
                                  .arg(dataTable(QStringLiteral("VALTO.MENSAGEM_ERRO"))),
                       {QString::number(++id), QString::fromUtf8(w.pattern), QString::fromUtf8(w.message)});
        };
        // These get the ids from 1 up, so a reference wording wins over a PostgreSQL one that
        // matches the same error.
        for (const schema::ErrorWording& w : schema::errorWordings())
            addWording(w);
        // The array's order is kept, so a narrow pattern must stand before a wider one. A message
        // with 'invalid input syntax for type date' matches both the date row and the general
        // 'invalid input syntax for type' row; the date row has the lower id, so the user reads
        // 'Data inválida.' and not 'Número inválido.'
        for (const schema::ErrorWording& w : kPostgresWordings)
            addWording(w);

        // Nobody but the views' owner reads the tables, so this policy holds nothing back; it
        // marks them guarded, which tells the driver to refuse a statement over them (or a
        // view over one) with ORA-01031 before it runs, as Oracle refuses it.
        for (const QString& table : schema::tableNames())
            exec(admin, QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;"
                                       "CREATE POLICY valto_user_role ON %1 USING (sys.role_enabled());")
                            .arg(dataTable(table)));
        // Nothing of the database is anyone's until setAccount grants it.
        exec(admin, QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC;"
                                   "REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA sys_crypto FROM PUBLIC;"));
    });
}

// Must be called with no transaction open: PostgreSQL refuses VACUUM inside one, which is why this
// step is not part of createSchema and does not use inTransaction. VACUUM is also sent in a call
// of its own, since several statements sent together run as one transaction. A failure here does
// not undo the tables or their rows; createPlantDatabase then drops the whole database.
void createIndexes(PGconn* admin)
{
    // Made after the load, so the copy does not have to update each index row by row, and before
    // ANALYZE. A plain view cannot carry an index, so they belong to the private tables.
    exec(admin, inDataSchema(schema::postgresIndexDdl()));
    // VACUUM too: a freshly loaded table has no visibility map yet, so every index-only scan
    // of the report's joins would still read the table's rows (a plant just copied ran its
    // report about a fifth slower than the same plant once vacuumed).
    exec(admin, QStringLiteral("VACUUM (ANALYZE)"));
}

} // namespace valto::pgserver
