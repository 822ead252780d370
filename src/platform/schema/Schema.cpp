/*
 * Builds the DDL for both database servers by rewriting one set of SQL texts held in Oracle's
 * terms. dataTables() first fills in the inconsistency columns, then the SQLite form joins schema
 * and table into one name while the PostgreSQL form translates the types. The table lists are read
 * back from the same DDL, so a table added there turns up in them too. All rewriting is plain
 * pattern matching that respects case: types must stand in upper case and schema names in lower
 * case in the SQL texts, or they pass through unchanged. The lists and patterns built here are
 * computed once and then only read.
 */
#include "platform/schema/Schema.h"

#include "platform/db/OracleDialect.h"

#include <QRegularExpression>

namespace valto::schema {

namespace {

// The data tables, written once for both servers: Oracle names (schema.table) and Oracle
// types (INTEGER, NUMBER, VARCHAR2(n), DATE, BLOB). "WITHOUT ROWID" marks tables that SQLite
// keeps clustered on their primary key; other targets drop it.
const char* const kDataTables = R"SQL(
CREATE TABLE valto_fis.empresa (
  codigo_empresa   INTEGER PRIMARY KEY,
  razao_social     VARCHAR2(100) NOT NULL,
  sif              INTEGER,
  cidade           VARCHAR2(60),
  uf               VARCHAR2(2),
  logotipo         BLOB
);
CREATE TABLE valto.usuario_empresa (
  usuario          VARCHAR2(30) NOT NULL,
  codigo_empresa   INTEGER NOT NULL REFERENCES valto_fis.empresa(codigo_empresa),
  PRIMARY KEY (usuario, codigo_empresa)
) WITHOUT ROWID;

CREATE TABLE valto_mat.almoxarifado (
  codigo_almoxarifado INTEGER NOT NULL,
  codigo_empresa      INTEGER NOT NULL REFERENCES valto_fis.empresa(codigo_empresa),
  nome                VARCHAR2(60) NOT NULL,
  PRIMARY KEY (codigo_almoxarifado, codigo_empresa)
) WITHOUT ROWID;
CREATE TABLE valto_pcp.linha_producao (
  id_linha_producao INTEGER PRIMARY KEY,
  descricao         VARCHAR2(60) NOT NULL,
  codigo_empresa    INTEGER NOT NULL REFERENCES valto_fis.empresa(codigo_empresa),
  ativa             INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE valto_pec.idade (
  id_idade          INTEGER PRIMARY KEY,
  descricao         VARCHAR2(40) NOT NULL,
  meses_inicio      INTEGER,
  meses_fim         INTEGER
);
CREATE TABLE valto_pec.registro_abate (
  id_registro_abate INTEGER PRIMARY KEY,
  codigo_empresa    INTEGER NOT NULL REFERENCES valto_fis.empresa(codigo_empresa),
  data_abate        DATE NOT NULL,
  sequencia_abate   INTEGER NOT NULL,
  id_idade          INTEGER REFERENCES valto_pec.idade(id_idade),
  peso_carcaca      NUMBER
);
CREATE TABLE valto_mat.material (
  codigo_material   INTEGER PRIMARY KEY,
  descricao         VARCHAR2(80) NOT NULL
);
CREATE TABLE valto_pcp.familia (
  id_familia        INTEGER PRIMARY KEY,
  descricao         VARCHAR2(60) NOT NULL,
  referencia_rastreabilidade INTEGER
);
CREATE TABLE valto_pcp.familia_materia_prima (
  codigo_material   INTEGER NOT NULL REFERENCES valto_mat.material(codigo_material),
  id_familia        INTEGER NOT NULL REFERENCES valto_pcp.familia(id_familia),
  PRIMARY KEY (codigo_material, id_familia)
) WITHOUT ROWID;
CREATE TABLE valto_ven.produto (
  sequencial_produto INTEGER PRIMARY KEY,
  descricao          VARCHAR2(80) NOT NULL,
  codigo_material    INTEGER NOT NULL REFERENCES valto_mat.material(codigo_material),
  romaneio_composicao INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE valto_ven.composicao_rastreabilidade (
  sequencial_produto       INTEGER NOT NULL REFERENCES valto_ven.produto(sequencial_produto),
  sequencial_produto_filho INTEGER NOT NULL REFERENCES valto_ven.produto(sequencial_produto),
  PRIMARY KEY (sequencial_produto, sequencial_produto_filho)
) WITHOUT ROWID;
CREATE TABLE valto_ven.item_pedido_lote (
  id_item_pedido_lote INTEGER PRIMARY KEY,
  numero_pedido       INTEGER NOT NULL,
  data_movimentacao   DATE NOT NULL
);
CREATE TABLE valto_pcp.lote_entrada (
  id_lote_entrada          INTEGER PRIMARY KEY,
  numero_caixa             INTEGER NOT NULL,
  sequencial_produto       INTEGER NOT NULL REFERENCES valto_ven.produto(sequencial_produto),
  codigo_sif               INTEGER,
  codigo_almoxarifado      INTEGER,
  id_item_pedido_lote      INTEGER REFERENCES valto_ven.item_pedido_lote(id_item_pedido_lote),
  id_item_recepcao_produto INTEGER,
  peso                     NUMBER,
  data_producao            DATE
);
CREATE TABLE valto_pcp.quarteio (
  id_quarteio       INTEGER PRIMARY KEY,
  id_registro_abate INTEGER NOT NULL REFERENCES valto_pec.registro_abate(id_registro_abate),
  banda             INTEGER NOT NULL,
  id_lote_entrada   INTEGER NOT NULL REFERENCES valto_pcp.lote_entrada(id_lote_entrada),
  id_linha_producao INTEGER NOT NULL REFERENCES valto_pcp.linha_producao(id_linha_producao)
);
CREATE TABLE valto_pec.historico_abertura_camara (
  id_historico_abertura_camara INTEGER PRIMARY KEY,
  codigo_empresa    INTEGER REFERENCES valto_fis.empresa(codigo_empresa),
  numero_camara     INTEGER,
  data_abertura     DATE,
  maturacao         INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE valto_pec.historico_abertura_camara_item (
  id_historico_abertura_camara INTEGER NOT NULL
      REFERENCES valto_pec.historico_abertura_camara(id_historico_abertura_camara),
  id_registro_abate INTEGER NOT NULL REFERENCES valto_pec.registro_abate(id_registro_abate),
  banda             INTEGER NOT NULL,
  resultado_classificacao VARCHAR2(20),
  PRIMARY KEY (id_historico_abertura_camara, id_registro_abate, banda)
) WITHOUT ROWID;
CREATE TABLE valto_ven.consistencia_item_recepcao (
  id_consistencia_item_recepcao INTEGER PRIMARY KEY,
  id_item_recepcao_produto INTEGER NOT NULL,
  id_registro_abate        INTEGER NOT NULL REFERENCES valto_pec.registro_abate(id_registro_abate),
  banda                    INTEGER NOT NULL,
  resultado_classificacao  VARCHAR2(20),
  maturacao_sanitaria      INTEGER,
  id_linha_producao        INTEGER REFERENCES valto_pcp.linha_producao(id_linha_producao)
);

-- Rows that grava_inconsistencia records for a failed accounting posting. There is no
-- posting engine here: whatever is staged in this table is what the next failure records.
CREATE TABLE valto_fis.inconsistencia_pendente (
  {inconsistency_column_defs}
);

-- User wording of server errors: the first pattern (ascending id) found in the raw text wins.
CREATE TABLE valto.mensagem_erro (
  id               INTEGER PRIMARY KEY,
  padrao           VARCHAR2(200) NOT NULL,
  mensagem         VARCHAR2(2000) NOT NULL
);

-- SYSDATE is the local clock shifted by this many days.
CREATE TABLE valto.server_clock (
  offset_days      NUMBER NOT NULL DEFAULT 0
);
)SQL";

// One column of the inconsistency row. The type is in Oracle's terms; withInconsistencyColumns()
// translates it when PostgreSQL's form is asked for.
struct Column {
    const char* name;
    const char* type;
};
// In the order of Inconsistency's fields, which the staging statements bind in turn.
const Column kInconsistencyColumns[] = {
    {"codigo_empresa", "INTEGER"},     {"data", "DATE"},
    {"chave", "INTEGER"},              {"especie", "VARCHAR2(30)"},
    {"documento", "VARCHAR2(30)"},     {"descricao_erro", "VARCHAR2(4000)"},
};

// PostgreSQL runs this text as it stands, so it can hold nothing that only SQLite understands.
// Index names carry no schema: in SQLite's single file they share one namespace and must differ
// across all schemas, not just within one.
const char* const kIndexes = R"SQL(
-- The report walks shipped lots from the shipping date to the quartering and the slaughter
-- record; covering indexes keep each step to one b-tree seek. A key the reference server
-- keeps in every index of its table (rowid, or the key of a table without one) is written
-- out, so that PostgreSQL's index holds it too and reads no table page.
CREATE INDEX IF NOT EXISTS ix_item_pedido_lote_data ON valto_ven.item_pedido_lote(data_movimentacao, id_item_pedido_lote);
CREATE INDEX IF NOT EXISTS ix_lote_entrada_item_pedido ON valto_pcp.lote_entrada(
  id_item_pedido_lote, numero_caixa, sequencial_produto, codigo_sif, codigo_almoxarifado, id_item_recepcao_produto);
CREATE INDEX IF NOT EXISTS ix_lote_entrada_caixa ON valto_pcp.lote_entrada(numero_caixa, id_lote_entrada);
CREATE INDEX IF NOT EXISTS ix_lote_entrada_recepcao ON valto_pcp.lote_entrada(
  id_item_recepcao_produto, id_item_pedido_lote, numero_caixa, sequencial_produto, codigo_sif, codigo_almoxarifado);
CREATE INDEX IF NOT EXISTS ix_quarteio_lote ON valto_pcp.quarteio(id_lote_entrada, id_registro_abate, banda, id_linha_producao);
CREATE INDEX IF NOT EXISTS ix_quarteio_registro ON valto_pcp.quarteio(id_registro_abate, banda);
CREATE INDEX IF NOT EXISTS ix_abertura_item_registro ON valto_pec.historico_abertura_camara_item(
  id_registro_abate, banda, resultado_classificacao, id_historico_abertura_camara);
CREATE INDEX IF NOT EXISTS ix_registro_abate_lado ON valto_pec.registro_abate(
  id_registro_abate, codigo_empresa, data_abate, sequencia_abate, id_idade);
CREATE INDEX IF NOT EXISTS ix_consistencia_recepcao ON valto_ven.consistencia_item_recepcao(
  id_item_recepcao_produto, id_registro_abate, banda, resultado_classificacao, maturacao_sanitaria, id_linha_producao);
CREATE INDEX IF NOT EXISTS ix_consistencia_registro ON valto_ven.consistencia_item_recepcao(id_registro_abate, banda);
CREATE INDEX IF NOT EXISTS ix_linha_producao_empresa ON valto_pcp.linha_producao(codigo_empresa);
CREATE INDEX IF NOT EXISTS ix_composicao_filho ON valto_ven.composicao_rastreabilidade(sequencial_produto_filho);
)SQL";

// The order matters: the first ANALYZE fills sqlite_stat1, the UPDATE changes it, and the last
// ANALYZE makes the open connection reload the changed figures. The first number of stat is the
// row count and is the only part replaced: '12 1' becomes '1000000000 1', and a lone '12' becomes
// '1000000000'. Table names are written in their joined form because this text does not pass
// through toSqliteNames().
const char* const kSqliteStatistics = R"SQL(
ANALYZE;
-- Plant dimension tables (products, families, lines, companies, ...) are tiny in a demo and
-- small in a plant; counted as they are, they make the planner loop over them outermost and
-- scan the shipping date range once per combination. Telling it they are large makes every
-- branch of the report start from the date range and reach the rest by key. They must stay
-- far larger than any movement table: at a million shipped sides, a figure near the lot
-- count let the planner put the classification probe after the dimension lookups, a fifth
-- more work per side.
UPDATE sqlite_stat1
   SET stat = '1000000000' || CASE WHEN instr(stat, ' ') > 0 THEN substr(stat, instr(stat, ' ')) ELSE '' END
 WHERE tbl IN ('valto_ven__produto', 'valto_pcp__familia', 'valto_pcp__familia_materia_prima',
               'valto_mat__material', 'valto_pcp__linha_producao', 'valto_fis__empresa', 'valto_pec__idade',
               'valto_mat__almoxarifado', 'valto_pec__historico_abertura_camara');
ANALYZE sqlite_schema;
)SQL";

// Known wordings. ORA-20xxx (application errors) are answered with their own text by the
// function itself; SQLite's own texts are listed too since this server speaks through SQLite.
const ErrorWording kWordings[] = {
    {"ORA-00001", "Registro já cadastrado. Verifique os dados informados."},
    {"UNIQUE constraint failed", "Registro já cadastrado. Verifique os dados informados."},
    {"ORA-01017", "Usuário ou senha do banco de dados inválidos."},
    {"ORA-01031", "Usuário sem permissão para executar esta operação."},
    {"is prohibited", "Usuário sem permissão para executar esta operação."},
    {"not authorized", "Usuário sem permissão para executar esta operação."},
    {"ORA-01979", "Senha da função de acesso ao sistema inválida. Contate o administrador."},
    {"ORA-01924", "Função de acesso ao sistema não concedida ao usuário. Contate o administrador."},
    {"ORA-02291", "Registro relacionado não encontrado."},
    {"ORA-02292", "Registro possui dependentes e não pode ser excluído."},
    {"FOREIGN KEY constraint failed", "Registro relacionado não encontrado ou possui dependentes."},
    {"ORA-01400", "Campo obrigatório não informado."},
    {"NOT NULL constraint failed", "Campo obrigatório não informado."},
    {"ORA-00942", "Tabela ou visão inexistente."},
    {"no such table", "Tabela ou visão inexistente."},
    {"ORA-03113", "Conexão com o banco de dados perdida. Entre novamente no sistema."},
    {"ORA-03114", "Conexão com o banco de dados perdida. Entre novamente no sistema."},
    {"database is locked", "Banco de dados ocupado por outra operação. Tente novamente."},
    {"ORA-00054", "Registro em uso por outro usuário. Tente novamente."},
    {"ORA-01476", "Divisão por zero."},
    {"ORA-01722", "Número inválido."},
    {"ORA-01843", "Data inválida."},
    {"ORA-01830", "Data inválida."},
    {"ORA-01839", "Data inválida."},
    {"ORA-01841", "Data inválida."},
    {"ORA-01847", "Data inválida."},
    {"ORA-01858", "Data inválida."},
};

// The module's schemas with the server's own added last, still in upper case; both users
// lower-case them to match the SQL texts.
QStringList allSchemas()
{
    return schemaNames() << QString::fromLatin1(kServerSchema);
}

// Runs every rule over the whole text, each on the result of the one before. The replacements are
// in lower case and the patterns match upper case only, so no later rule rewrites an earlier
// result. The word boundaries keep a longer word such as SYSDATE from being taken for DATE.
QString toPostgresTypes(QString ddl)
{
    struct Rule {
        const char* pattern;
        const char* replacement;
    };
    // The NUMBER rules go from the most specific to the bare word: NUMBER(10) becomes numeric(10,
    // 0) and NUMBER(10, 2) becomes numeric(10, 2). With the bare rule first, NUMBER(10) would turn
    // into "double precision(10)", which is no type. The first rule also takes the whitespace
    // ahead of WITHOUT ROWID, leaving ");" at the end of the table.
    static const Rule rules[] = {
        {"\\s*WITHOUT ROWID", ""},
        {"\\bVARCHAR2\\((\\d+)\\)", "varchar(\\1)"},
        // A whole-number NUMBER keeps every digit; a double would keep 15.
        {"\\bNUMBER\\s*\\(\\s*(\\d+)\\s*(?:,\\s*0\\s*)?\\)", "numeric(\\1, 0)"},
        {"\\bNUMBER\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)", "numeric(\\1, \\2)"},
        {"\\bNUMBER\\b", "double precision"},
        {"\\bDATE\\b", "timestamp(0) without time zone"},
        {"\\bBLOB\\b", "bytea"},
        {"\\bINTEGER\\b", "integer"},
    };
    for (const Rule& r : rules)
        ddl.replace(QRegularExpression(QString::fromLatin1(r.pattern)), QString::fromLatin1(r.replacement));
    return ddl;
}

// The raw text still holds a placeholder in the staging table and is not valid SQL until it is
// filled here. The columns go in with Oracle types on purpose: postgresTableDdl() translates the
// whole text afterwards, and SQLite takes them as they are.
QString dataTables()
{
    return withInconsistencyColumns(QString::fromUtf8(kDataTables));
}

} // namespace

// With no prefix, valto_mat.material becomes valto_mat__material. REFERENCES clauses are rewritten
// along with the table names, so foreign keys keep pointing at the right tables.
QString toSqliteNames(QString sql)
{
    return toJoinedNames(std::move(sql), QString());
}

QString toJoinedNames(QString sql, const QString& prefix)
{
    static const QRegularExpression qualified = [] {
        QStringList alternatives;
        for (const QString& name : allSchemas())
            alternatives << QRegularExpression::escape(name.toLower());
        // The order of the alternatives does not matter although "valto" begins the longer names:
        // the dot must follow at once, so valto_pcp.familia can only match as valto_pcp. The
        // lookahead asks for a word character without consuming it, which leaves a schema name
        // that merely ends a sentence alone.
        return QRegularExpression(QStringLiteral("\\b(%1)\\.(?=\\w)").arg(alternatives.join(u'|')));
    }();
    return sql.replace(qualified, prefix + QStringLiteral("\\1") + QString::fromLatin1(db::dialect::kSqliteSchemaJoiner));
}

// Builds both lists in one pass over the same array, so names and definitions cannot get out of
// step. A text without the placeholders comes back unchanged.
QString withInconsistencyColumns(QString sql, ColumnTypes types)
{
    QStringList names, defs;
    for (const Column& c : kInconsistencyColumns) {
        names << QString::fromLatin1(c.name);
        defs << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.type));
    }
    QString columnDefs = defs.join(QStringLiteral(",\n  "));
    // Only the inserted definitions are translated, never the caller's own SQL: "data DATE" goes
    // in as "data timestamp(0) without time zone" while the text around it stays as written.
    if (types == ColumnTypes::Postgres)
        columnDefs = toPostgresTypes(columnDefs);
    return sql.replace(QStringLiteral("{inconsistency_columns}"), names.join(QStringLiteral(", ")))
        .replace(QStringLiteral("{inconsistency_column_defs}"), columnDefs);
}

QString sqliteTableDdl()
{
    return toSqliteNames(dataTables());
}

// The names keep their schema, so the statements of postgresSchemaDdl() have to run first. Each
// table refers only to tables created above it; a new table with a foreign key must go below the
// one it refers to.
QString postgresTableDdl()
{
    return toPostgresTypes(dataTables());
}

// There is no IF NOT EXISTS, so running this where one of the schemas is already present fails.
QString postgresSchemaDdl()
{
    QString ddl;
    for (const QString& name : allSchemas())
        ddl += QStringLiteral("CREATE SCHEMA %1;\n").arg(name.toLower());
    return ddl;
}

// Run this after the data is loaded: ANALYZE counts the rows present and records nothing for an
// empty table, which would leave the tuning no rows to update.
QString sqliteIndexDdl()
{
    return toSqliteNames(QString::fromUtf8(kIndexes)) + QString::fromUtf8(kSqliteStatistics);
}

// Needs no rewriting: the index text names no column types, and PostgreSQL takes schema.table as
// it is.
QString postgresIndexDdl()
{
    return QString::fromUtf8(kIndexes);
}

// A view of a constant array, valid for the whole run of the program. The order of the rows is
// part of the meaning, since the first match wins; a broader pattern belongs below a narrower one.
std::span<const ErrorWording> errorWordings()
{
    return kWordings;
}

// A schema used in the SQL texts has to be listed here. Otherwise its tables would keep their dot
// in SQLite's form, and PostgreSQL's would have no CREATE SCHEMA for it.
QStringList schemaNames()
{
    return {QStringLiteral("VALTO"),     QStringLiteral("VALTO_PCP"), QStringLiteral("VALTO_PEC"),
            QStringLiteral("VALTO_VEN"), QStringLiteral("VALTO_MAT"), QStringLiteral("VALTO_FIS")};
}

QStringList tableNames()
{
    static const QStringList names = [] {
        // Expects exactly "CREATE TABLE schema.table" with single spaces, so a statement written
        // with IF NOT EXISTS would be missing from the list. "CREATE TABLE valto_fis.empresa"
        // yields VALTO_FIS.EMPRESA.
        static const QRegularExpression created(QStringLiteral("CREATE TABLE (\\w+\\.\\w+)"));
        QStringList found;
        for (const QRegularExpressionMatch& m : created.globalMatch(dataTables()))
            found << m.captured(1).toUpper();
        return found;
    }();
    return names;
}

QStringList dataTableNames()
{
    // Account grants, staged postings, error wordings and the clock belong to the server
    // instance, not to the plant.
    static const QStringList serverOwned = {
        QStringLiteral("VALTO.USUARIO_EMPRESA"),
        QStringLiteral("VALTO_FIS.INCONSISTENCIA_PENDENTE"),
        QStringLiteral("VALTO.MENSAGEM_ERRO"),
        QStringLiteral("VALTO.SERVER_CLOCK"),
    };
    // Filters a copy, which leaves the shared list of tableNames() whole and the creation order
    // intact. A new table counts as plant data until it is named above, in upper case; no table
    // that remains refers to one taken out.
    QStringList names = tableNames();
    names.removeIf([](const QString& n) { return serverOwned.contains(n); });
    return names;
}

} // namespace valto::schema
