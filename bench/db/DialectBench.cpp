// The rewrite must cost well under 1% of running the query it rewrites.
#include "platform/db/Database.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"
#include "platform/schema/Schema.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace valto::db;

namespace {

// One branch of a report master query, in the shape the report sends (eight of these in the real one).
QString branch(int n)
{
    // Only the leading comment carries the number, so the branches differ in that one place and
    // are otherwise equally long work for the rewriter. The text is rewritten and never executed
    // here, so its tables need not exist. It mixes what the rewriter has to get through: decode,
    // NVL, to_char, trunc on dates, schema-qualified names, an outer join inside a comma list and
    // a parameter used twice in one condition.
    return QStringLiteral(
               "/* Branch %1 */\n"
               "select 'Servico de Inspecao Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,\n"
               "       USER Nome_Usuario,\n"
               "       to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,\n"
               "       trunc(IPL.data_movimentacao) data_movimentacao, R.data_abate,\n"
               "       F.referencia_rastreabilidade,\n"
               "       decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,\n"
               "       HI.resultado_classificacao,\n"
               "       R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,\n"
               "       decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,\n"
               "       L.CODIGO_SIF, L.CODIGO_ALMOXARIFADO, R.codigo_empresa, LP.id_linha_producao\n"
               "  from valto_pec.registro_abate R, valto_pcp.quarteio Q, valto_pcp.lote_entrada LQ,\n"
               "       valto_pcp.lote_entrada L, valto_ven.item_pedido_lote IPL, valto_ven.produto PR\n"
               "       left join (select CP.sequencial_produto, PRF.codigo_material\n"
               "                    from valto_ven.composicao_rastreabilidade CP, valto_ven.produto PRD, valto_ven.produto PRF\n"
               "                   where PRD.sequencial_produto = CP.sequencial_produto and PRD.romaneio_composicao = 0\n"
               "                     and PRF.sequencial_produto = CP.sequencial_produto_filho) C\n"
               "         on C.sequencial_produto = PR.sequencial_produto,\n"
               "       valto_mat.material M, valto_pcp.familia_materia_prima FMP, valto_pcp.familia F,\n"
               "       valto_pec.historico_abertura_camara H, valto_pec.historico_abertura_camara_item HI,\n"
               "       valto_pcp.linha_producao LP, valto_fis.empresa EMP, valto_mat.almoxarifado A\n"
               " where R.id_registro_abate = Q.id_registro_abate and Q.id_lote_entrada = LQ.id_lote_entrada\n"
               "   and LQ.numero_caixa = L.numero_caixa and L.id_item_pedido_lote = IPL.id_item_pedido_lote\n"
               "   and L.sequencial_produto = PR.sequencial_produto\n"
               "   and M.codigo_material = NVL(C.codigo_material,PR.codigo_material)\n"
               "   and M.codigo_material = FMP.codigo_material and FMP.id_familia = F.id_familia\n"
               "   and R.id_registro_abate = HI.id_registro_abate and HI.banda = Q.banda\n"
               "   and HI.id_historico_abertura_camara = H.id_historico_abertura_camara\n"
               "   and Q.id_linha_producao = LP.id_linha_producao and LP.codigo_empresa = R.codigo_empresa\n"
               "   and LP.codigo_empresa = EMP.codigo_empresa and L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO\n"
               "   and LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA and F.referencia_rastreabilidade in (1, 2, 3)\n"
               "   and decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao\n"
               "   and LP.codigo_empresa in (select codigo_empresa from valto.empresas_permitidas)\n"
               "   and IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)\n")
        .arg(n);
}

const dialect::SchemaNames& schemas()
{
    // Both statics are built once, on the first call, and in this order because the set is filled
    // from the list. Later calls cost only the return of a reference.
    static const QStringList names = valto::schema::schemaNames();
    static const dialect::SchemaNames set(names.begin(), names.end());
    return set;
}

// Builds the large input for the rewrite: eight branches, numbered 0 to 7, joined by seven UNION
// ALL and wrapped in outer selects. The three parentheses opened in the head are closed in the
// tail, so a level added to one needs its counterpart in the other.
QString masterQuery()
{
    QStringList branches;
    for (int i = 0; i < 8; ++i)
        branches << branch(i);
    return QStringLiteral("SELECT X.*, sum(total_classificacao) over (partition by descricao_linha, data_movimentacao, "
                          "data_abate, ALMOXARIFADO) TOTAL_ALMOXARIFADO FROM (SELECT /*PRG #8183*/ sif, count(*) "
                          "total_classificacao FROM (SELECT U.*, count(*) over () qtde_geral FROM (")
           + branches.join(QStringLiteral(" UNION ALL\n"))
           + QStringLiteral(") U group by sif) V) X order by descricao_linha, data_movimentacao, data_abate");
}

void BM_RewriteMasterQuery(benchmark::State& state)
{
    // The text is put together before the loop, so only the rewrite is timed.
    const QString sql = masterQuery();
    for (auto _ : state)
        benchmark::DoNotOptimize(dialect::toSqlite(sql, schemas()));
    // size() counts UTF-16 units, not bytes of memory. The text is plain ASCII, so the reported
    // rate equals characters of SQL rewritten per second.
    state.SetBytesProcessed(state.iterations() * sql.size());
}
BENCHMARK(BM_RewriteMasterQuery);

// The counterpart to the master query: with so little text, what shows is mostly the fixed cost of
// a rewrite. It still holds a call to a package function and a select from dual.
void BM_RewriteShortQuery(benchmark::State& state)
{
    const QString sql = QStringLiteral("select VALTO.PKG_VALTO.Get_Empresa EMPRESA from dual");
    for (auto _ : state)
        benchmark::DoNotOptimize(dialect::toSqlite(sql, schemas()));
}
BENCHMARK(BM_RewriteShortQuery);

// A || chain must cost linear time in its length.
void BM_RewriteConcatChain(benchmark::State& state)
{
    QStringList parts;
    // For 1000 this gives c0 to c999, hence 999 operators in a single expression.
    for (int i = 0; i < state.range(0); ++i)
        parts << QStringLiteral("c%1").arg(i);
    const QString sql = QStringLiteral("select ") + parts.join(QStringLiteral(" || ")) + QStringLiteral(" from t");
    for (auto _ : state)
        benchmark::DoNotOptimize(dialect::toSqlite(sql, schemas()));
    // Hands the chain length to the library as N, which the complexity fit needs for each run.
    state.SetComplexityN(state.range(0));
}
// Runs the lengths 1000, 1024, 4096 and 16000: both ends of the range and the powers of 4 between
// them. Complexity() without an argument reports the curve that fits best; a result worse than N
// does not fail the program, so the printed figure has to be read.
BENCHMARK(BM_RewriteConcatChain)->RangeMultiplier(4)->Range(1000, 16000)->Complexity();

struct BenchDatabase;
BenchDatabase& benchDatabase();

// A database file in a temporary folder with one table of 10000 rows, shared by the two benchmarks
// that run queries. The name given in the constructor is the one their Query objects use to reach
// it.
struct BenchDatabase {
    BenchDatabase()
    {
        db.setDatabaseName(QStringLiteral("Bench_Base"));
        db.setParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("b.db")), QStringLiteral("CREATE=TRUE")});
        Query q(QStringLiteral("Bench_Base"));
        q.setSql(QStringLiteral("create table t (id integer, nome varchar2(40), valor number, data date)"));
        q.execSql();
        // Row i holds i, 'Nome i', i * 1.5 and 45000 + i / 24.0, so row 24 has valor 36 and data
        // 45001. The divisor is written 24.0 to keep the fraction; an integer division would give
        // 24 rows in a row the same value.
        q.setSql(QStringLiteral("insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                                "select i, 'Nome ' || i, i * 1.5, 45000 + i / 24.0 from n"));
        q.execSql();
        // Lets the lookup by id go straight to its row instead of scanning all 10000, which would
        // drown the cost of opening the query.
        q.setSql(QStringLiteral("create index t_id on t (id)"));
        q.execSql();
    }
    // Declared before the database on purpose: members are destroyed in reverse order, so the
    // database goes first and the folder is deleted after it.
    QTemporaryDir dir;
    Database db;
};

BenchDatabase& benchDatabase()
{
    // Built on the first call and kept until the program ends. Both callers ask for it before
    // their timed loop, so filling the table is not measured.
    static BenchDatabase b;
    return b;
}

// The smallest query the module runs (company lookup shape): rewrite is cached per connection.
void BM_OpenShortQuery(benchmark::State& state)
{
    // Called for its effect: the database must exist under its name before the query below is
    // opened.
    benchDatabase();
    Query q(QStringLiteral("Bench_Base"));
    q.setSql(QStringLiteral("select nome NOME from t where id = :id"));
    // Bound once, outside the loop; each open then finds the single row with id 5 and reads 'Nome
    // 5'.
    q.paramByName(QStringLiteral("id")).setAsFloat(5);
    for (auto _ : state) {
        q.open();
        benchmark::DoNotOptimize(q.field(0).asString());
        // Closing inside the loop makes the next open run the statement again.
        q.close();
    }
}
BENCHMARK(BM_OpenShortQuery);

// Fetch into memory: rows per second for grids and reports.
void BM_OpenAndFetchRows(benchmark::State& state)
{
    benchDatabase();
    Query q(QStringLiteral("Bench_Base"));
    q.setSql(QStringLiteral("select id, nome, valor, data from t where id <= :n"));
    // The ids run from 1 without gaps, so the limit is also the number of rows: 100 returns 100
    // rows. That holds up to 10000, the size of the table.
    q.paramByName(QStringLiteral("n")).setAsInteger(state.range(0));
    for (auto _ : state) {
        q.open();
        benchmark::DoNotOptimize(q.recordCount());
        q.close();
    }
    // Turns the time into rows per second. It counts the rows asked for, not those returned, so
    // the argument must not exceed the table's 10000 rows.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// With 100 rows the cost of opening weighs more, with 10000 the cost per row; comparing the two
// rates tells them apart.
BENCHMARK(BM_OpenAndFetchRows)->Arg(100)->Arg(10000);

} // namespace

// Supplies main, which runs the benchmarks registered above and takes the library's own options,
// such as --benchmark_filter.
BENCHMARK_MAIN();
