#include "reports/shipping_mapping/ShippingMappingQueries.h"

#include <QString>

namespace valto::shipping_mapping {

namespace {

QStringList lines(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

// Line selector: active lines of the companies the user may see, "<Todas>" first.
const char* const kLinha = R"SQL(select /*PRG #8183*/ id_linha_producao ID_LINHA_PRODUCAO,
       id_linha_producao || ' - ' || descricao DESCRICAO
  from valto_pcp.linha_producao
 where codigo_empresa in (select codigo_empresa from valto.empresas_permitidas)
   and ativa = 1
union
select 0, '<Todas>'
  from dual
order by ID_LINHA_PRODUCAO)SQL";

// The shipped sides with their group keys, each distinct row once: what the master counts
// and the lists print. Eight classification rules in two families: the chamber-opening one
// reads the result of the cold-chamber opening of the quartered side; the traced-transfer one
// reads the receiving check of the shipped box, reached through the box number only, so a box
// number quartered from two animals brings each of them. Within a family the rules exclude
// one another, so one pass per family with the group chosen per row yields the same rows as
// one pass per rule. The age class matters only for "EX" without maturation. A range of days
// [dia, dia_limite) keeps the sides shipped in it only (one day's lists, one piece of the
// master); written on the shipping time, so that a server's planner sees the range's share
// of the rows rather than guessing one. Line 0 (every line) is written as no line filter at
// all: as an equality of the line with itself a planner guesses one line of five, and
// PostgreSQL then walked the whole day once per line.
const char* const kLados = R"SQL(WITH lados AS (
SELECT DISTINCT
       data_movimentacao,
       data_abate,
       referencia_rastreabilidade,
       resultado_classificacao,
       sequencia_abate,
       sequencia,
       CODIGO_SIF,
       CODIGO_ALMOXARIFADO,
       codigo_empresa,
       id_linha_producao
  FROM (
        /* EX / Maturados, EX / PRECOCE, EX, DEMAIS */
        SELECT trunc(IPL.data_movimentacao) data_movimentacao,
               R.data_abate,
               F.referencia_rastreabilidade,
               CASE WHEN HI.resultado_classificacao <> 'EX' THEN HI.resultado_classificacao
                    WHEN H.maturacao = 1 THEN 'EX / MATURADO'
                    ELSE 'EX' END resultado_classificacao,
               R.sequencia_abate,
               R.sequencia_abate || CASE Q.banda WHEN 1 THEN 'A' ELSE 'B' END sequencia,
               L.CODIGO_SIF,
               L.CODIGO_ALMOXARIFADO,
               R.codigo_empresa,
               LP.id_linha_producao
          FROM valto_ven.item_pedido_lote IPL,
               valto_pcp.lote_entrada L,
               valto_ven.produto PR
               LEFT OUTER JOIN (SELECT CP.sequencial_produto,
                                       PRF.codigo_material
                                  FROM valto_ven.composicao_rastreabilidade CP,
                                       valto_ven.produto PRD,
                                       valto_ven.produto PRF
                                 WHERE PRD.sequencial_produto = CP.sequencial_produto
                                   AND PRF.sequencial_produto = CP.sequencial_produto_filho
                                   AND PRD.romaneio_composicao = 0) C
                 ON C.sequencial_produto = PR.sequencial_produto,
               valto_mat.material M,
               valto_pcp.familia_materia_prima FMP,
               valto_pcp.familia F,
               valto_pcp.lote_entrada LQ,
               valto_pcp.quarteio Q,
               valto_pec.registro_abate R
               LEFT OUTER JOIN valto_pec.idade IDADE
                 ON IDADE.id_idade = R.id_idade,
               valto_pec.historico_abertura_camara_item HI,
               valto_pec.historico_abertura_camara H,
               valto_pcp.linha_producao LP,
               valto_fis.empresa EMP,
               valto_mat.almoxarifado A
         WHERE IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
           AND (:dia IS NULL OR (IPL.data_movimentacao >= :dia AND IPL.data_movimentacao < :dia_limite))
           AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
           AND L.sequencial_produto = PR.sequencial_produto
           AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
           AND M.codigo_material = FMP.codigo_material
           AND FMP.id_familia = F.id_familia
           AND F.referencia_rastreabilidade IN (1, 2, 3)
           AND LQ.numero_caixa = L.numero_caixa
           AND Q.id_lote_entrada = LQ.id_lote_entrada
           AND R.id_registro_abate = Q.id_registro_abate
           AND R.id_registro_abate = HI.id_registro_abate
           AND HI.banda = Q.banda
           AND HI.id_historico_abertura_camara = H.id_historico_abertura_camara
           AND Q.id_linha_producao = LP.id_linha_producao
           AND LP.codigo_empresa = R.codigo_empresa
           AND LP.codigo_empresa = EMP.codigo_empresa
           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
           AND (:id_linha_producao = 0 OR LP.id_linha_producao = :id_linha_producao)
           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
           AND (HI.resultado_classificacao <> 'EX'
                OR (HI.resultado_classificacao = 'EX' AND H.maturacao = 1)
                OR (HI.resultado_classificacao = 'EX' AND H.maturacao = 0 AND IDADE.meses_fim IS NOT NULL))
        UNION ALL
        /* EX / Maturados, EX / PRECOCE, EX, DEMAIS / Transferencia Rastreada */
        SELECT trunc(IPL.data_movimentacao) data_movimentacao,
               R.data_abate,
               F.referencia_rastreabilidade,
               CASE WHEN CIR.resultado_classificacao <> 'EX' THEN CIR.resultado_classificacao
                    WHEN NVL(CIR.maturacao_sanitaria, 0) > 0 THEN 'EX / MATURADO'
                    ELSE 'EX' END resultado_classificacao,
               R.sequencia_abate,
               R.sequencia_abate || CASE Q.banda WHEN 1 THEN 'A' ELSE 'B' END sequencia,
               L.CODIGO_SIF,
               L.CODIGO_ALMOXARIFADO,
               R.codigo_empresa,
               LP.id_linha_producao
          FROM valto_ven.item_pedido_lote IPL,
               valto_pcp.lote_entrada L,
               valto_ven.produto PR
               LEFT OUTER JOIN (SELECT CP.sequencial_produto,
                                       PRF.codigo_material
                                  FROM valto_ven.composicao_rastreabilidade CP,
                                       valto_ven.produto PRD,
                                       valto_ven.produto PRF
                                 WHERE PRD.sequencial_produto = CP.sequencial_produto
                                   AND PRF.sequencial_produto = CP.sequencial_produto_filho
                                   AND PRD.romaneio_composicao = 0) C
                 ON C.sequencial_produto = PR.sequencial_produto,
               valto_mat.material M,
               valto_pcp.familia_materia_prima FMP,
               valto_pcp.familia F,
               valto_pcp.lote_entrada LQ,
               valto_pcp.quarteio Q,
               valto_ven.consistencia_item_recepcao CIR,
               valto_pec.registro_abate R
               LEFT OUTER JOIN valto_pec.idade IDADE
                 ON IDADE.id_idade = R.id_idade,
               valto_pcp.linha_producao LP,
               valto_fis.empresa EMP,
               valto_mat.almoxarifado A
         WHERE IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
           AND (:dia IS NULL OR (IPL.data_movimentacao >= :dia AND IPL.data_movimentacao < :dia_limite))
           AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
           AND L.sequencial_produto = PR.sequencial_produto
           AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
           AND FMP.codigo_material = M.codigo_material
           AND F.id_familia = FMP.id_familia
           AND F.referencia_rastreabilidade IN (1, 2, 3)
           AND LQ.numero_caixa = L.numero_caixa
           AND Q.id_lote_entrada = LQ.id_lote_entrada
           AND L.id_item_recepcao_produto IS NOT NULL
           AND L.id_item_recepcao_produto = CIR.id_item_recepcao_produto
           AND CIR.id_registro_abate = R.id_registro_abate
           AND LP.id_linha_producao = Q.id_linha_producao
           AND EMP.codigo_empresa = LP.codigo_empresa
           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
           AND (:id_linha_producao = 0 OR LP.id_linha_producao = :id_linha_producao)
           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
           AND (CIR.resultado_classificacao <> 'EX'
                OR (CIR.resultado_classificacao = 'EX' AND NVL(CIR.maturacao_sanitaria, 0) > 0)
                OR (CIR.resultado_classificacao = 'EX' AND NVL(CIR.maturacao_sanitaria, 0) = 0
                    AND IDADE.meses_fim IS NOT NULL AND CIR.id_linha_producao IS NOT NULL))
       ))
)SQL";

// The run's lines in the master's order, by the master's own line text: the report reads the
// master in pieces of days and prints each line's rows of every piece in turn.
const char* const kRelatorioLinhas = R"SQL(select /*PRG #8183*/ distinct
       to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao DESCRICAO_LINHA
  from valto_pcp.linha_producao LP
 where (:id_linha_producao = 0 OR LP.id_linha_producao = :id_linha_producao)
   and LP.codigo_empresa in (select codigo_empresa from valto.empresas_permitidas)
 order by DESCRICAO_LINHA)SQL";

// Master: the sides counted per group with the grand total; the texts of a group (inspection
// line, line, warehouse and cut names) added once per group, not once per side; then the
// warehouse totals.
const char* const kRelatorio = R"SQL(SELECT SIF,
       NOME_USUARIO,
       DESCRICAO_LINHA,
       DATA_MOVIMENTACAO,
       DATA_ABATE,
       ALMOXARIFADO,
       REFERENCIA_RASTREABILIDADE,
       DESCRICAO,
       RESULTADO_CLASSIFICACAO,
       TOTAL_CLASSIFICACAO,
       TOTAL_GERAL,
       CODIGO_SIF,
       CODIGO_ALMOXARIFADO,
       CODIGO_EMPRESA,
       ID_LINHA_PRODUCAO,
       SUM(TOTAL_CLASSIFICACAO) OVER (PARTITION BY DESCRICAO_LINHA, DATA_MOVIMENTACAO, DATA_ABATE, ALMOXARIFADO) TOTAL_ALMOXARIFADO
  FROM (SELECT /*PRG #8183*/
               'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
               USER Nome_Usuario,
               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
               G.data_movimentacao,
               G.data_abate,
               decode(:quebrar_almoxarifado, 1, G.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') almoxarifado,
               G.referencia_rastreabilidade,
               decode(G.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
               G.resultado_classificacao,
               G.total_classificacao,
               G.total_geral,
               G.codigo_sif,
               G.CODIGO_ALMOXARIFADO,
               G.codigo_empresa,
               G.id_linha_producao
          FROM (SELECT data_movimentacao,
                       data_abate,
                       referencia_rastreabilidade,
                       resultado_classificacao,
                       codigo_sif,
                       CODIGO_ALMOXARIFADO,
                       codigo_empresa,
                       id_linha_producao,
                       count(*) total_classificacao,
                       sum(count(*)) over () total_geral
                  FROM (SELECT data_movimentacao,
                               data_abate,
                               referencia_rastreabilidade,
                               resultado_classificacao,
                               codigo_sif,
                               decode(:quebrar_almoxarifado, 1, CODIGO_ALMOXARIFADO, 0) CODIGO_ALMOXARIFADO,
                               codigo_empresa,
                               id_linha_producao
                          FROM lados)
                 GROUP BY data_movimentacao,
                          data_abate,
                          referencia_rastreabilidade,
                          resultado_classificacao,
                          codigo_sif,
                          CODIGO_ALMOXARIFADO,
                          codigo_empresa,
                          id_linha_producao) G
               JOIN valto_pcp.linha_producao LP
                 ON LP.id_linha_producao = G.id_linha_producao
               JOIN valto_fis.empresa EMP
                 ON EMP.codigo_empresa = LP.codigo_empresa
               LEFT OUTER JOIN valto_mat.almoxarifado A
                 ON A.CODIGO_ALMOXARIFADO = G.CODIGO_ALMOXARIFADO
                AND A.CODIGO_EMPRESA = LP.CODIGO_EMPRESA)
)SQL";

// The order in which the report nests its groups.
const char* const kRelatorioOrder = R"SQL(
 ORDER BY descricao_linha,
          data_movimentacao,
          data_abate,
          almoxarifado,
          descricao,
          resultado_classificacao,
          codigo_sif,
          codigo_empresa)SQL";

// Lists of one shipping day, on the run's lines: every side the master counts there, once per
// counted row, in the master's group order (the same texts sorted the same way); within a
// classification group (and its origin SIF when the SIF headings are shown) by slaughter
// sequence and side. TOTAL is the classification group's count. The order is written on the
// output's names (kListOrder), so that the piece statement sorts its sides by the same text.
const char* const kRelatorioItem = R"SQL(SELECT /*PRG #8183*/
       ID_LINHA_PRODUCAO,
       DATA_MOVIMENTACAO,
       DATA_ABATE,
       ALMOXARIFADO,
       REFERENCIA_RASTREABILIDADE,
       RESULTADO_CLASSIFICACAO,
       SEQUENCIA,
       CODIGO_SIF,
       CODIGO_ALMOXARIFADO,
       CODIGO_EMPRESA,
       TOTAL,
       DESCRICAO_LINHA,
       DESCRICAO,
       SEQUENCIA_ABATE
  FROM ()SQL";

// The sides of the lists with their group keys and the texts the master sorts by.
const char* const kListSides = R"SQL(SELECT S.ID_LINHA_PRODUCAO,
       S.DATA_MOVIMENTACAO,
       S.DATA_ABATE,
       decode(:quebrar_almoxarifado, 1, S.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
       S.REFERENCIA_RASTREABILIDADE,
       S.RESULTADO_CLASSIFICACAO,
       S.SEQUENCIA,
       S.CODIGO_SIF,
       S.CODIGO_ALMOXARIFADO,
       S.CODIGO_EMPRESA,
       count(*) over (PARTITION BY S.id_linha_producao, S.data_movimentacao, S.data_abate,
                                   decode(:quebrar_almoxarifado, 1, S.CODIGO_ALMOXARIFADO, 0),
                                   S.referencia_rastreabilidade, S.resultado_classificacao) TOTAL,
       to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao DESCRICAO_LINHA,
       decode(S.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') DESCRICAO,
       S.SEQUENCIA_ABATE
  FROM lados S
       JOIN valto_pcp.linha_producao LP
         ON LP.id_linha_producao = S.id_linha_producao
       LEFT OUTER JOIN valto_mat.almoxarifado A
         ON A.CODIGO_ALMOXARIFADO = S.CODIGO_ALMOXARIFADO
        AND A.CODIGO_EMPRESA = LP.CODIGO_EMPRESA)SQL";

// The lists' order, on the lists' output names; on a master row of the piece statement (no
// sequence, one warehouse code per warehouse text) it is the master's own order.
const char* const kListOrder = R"SQL(DESCRICAO_LINHA,
          DATA_MOVIMENTACAO,
          DATA_ABATE,
          ALMOXARIFADO,
          DESCRICAO,
          RESULTADO_CLASSIFICACAO,
          decode(:exibir_sif, 1, CODIGO_SIF),
          SEQUENCIA_ABATE,
          SEQUENCIA,
          CODIGO_SIF,
          CODIGO_ALMOXARIFADO,
          CODIGO_EMPRESA)SQL";

// One piece of a run in one statement: its master rows (PARTE 0, in the master's order) and
// then every side its lists print (PARTE 1, in the lists' order), both out of one reading of
// the shipped sides: "lados" is named twice, so each server computes it once for the
// statement. The sides' rows leave the master's own columns null.
const char* const kPeca = R"SQL(SELECT PARTE,
       SIF,
       NOME_USUARIO,
       DESCRICAO_LINHA,
       DATA_MOVIMENTACAO,
       DATA_ABATE,
       ALMOXARIFADO,
       REFERENCIA_RASTREABILIDADE,
       DESCRICAO,
       RESULTADO_CLASSIFICACAO,
       TOTAL_CLASSIFICACAO,
       TOTAL_GERAL,
       CODIGO_SIF,
       CODIGO_ALMOXARIFADO,
       CODIGO_EMPRESA,
       ID_LINHA_PRODUCAO,
       TOTAL_ALMOXARIFADO,
       SEQUENCIA,
       TOTAL
  FROM (SELECT 0 PARTE,
               M.SIF,
               M.NOME_USUARIO,
               M.DESCRICAO_LINHA,
               M.DATA_MOVIMENTACAO,
               M.DATA_ABATE,
               M.ALMOXARIFADO,
               M.REFERENCIA_RASTREABILIDADE,
               M.DESCRICAO,
               M.RESULTADO_CLASSIFICACAO,
               M.TOTAL_CLASSIFICACAO,
               M.TOTAL_GERAL,
               M.CODIGO_SIF,
               M.CODIGO_ALMOXARIFADO,
               M.CODIGO_EMPRESA,
               M.ID_LINHA_PRODUCAO,
               M.TOTAL_ALMOXARIFADO,
               NULL SEQUENCIA,
               NULL TOTAL,
               NULL SEQUENCIA_ABATE
          FROM ()SQL";

const char* const kPecaLados = R"SQL() M
        UNION ALL
        SELECT 1,
               NULL,
               NULL,
               I.DESCRICAO_LINHA,
               I.DATA_MOVIMENTACAO,
               I.DATA_ABATE,
               I.ALMOXARIFADO,
               I.REFERENCIA_RASTREABILIDADE,
               I.DESCRICAO,
               I.RESULTADO_CLASSIFICACAO,
               NULL,
               NULL,
               I.CODIGO_SIF,
               I.CODIGO_ALMOXARIFADO,
               I.CODIGO_EMPRESA,
               I.ID_LINHA_PRODUCAO,
               NULL,
               I.SEQUENCIA,
               I.TOTAL,
               I.SEQUENCIA_ABATE
          FROM ()SQL";

QStringList withSides(const QString& statement)
{
    return lines(kLados) + statement.split(QLatin1Char('\n'));
}

QString text(const char* fragment)
{
    return QString::fromUtf8(fragment);
}

} // namespace

QStringList qLinhaSql()
{
    return lines(kLinha);
}

QStringList qRelatorioSql()
{
    return withSides(text(kRelatorio) + text(kRelatorioOrder));
}

QStringList qRelatorioLinhasSql()
{
    return lines(kRelatorioLinhas);
}

QStringList qRelatorioItemSql()
{
    return withSides(text(kRelatorioItem) + text(kListSides) + QStringLiteral(")\n ORDER BY ") + text(kListOrder));
}

QStringList qRelatorioPecaSql()
{
    return withSides(text(kPeca) + text(kRelatorio) + text(kPecaLados) + text(kListSides) +
                     QStringLiteral(") I)\n ORDER BY PARTE,\n          ") + text(kListOrder));
}

QStringList pieceMasterColumns()
{
    return {QStringLiteral("SIF"),
            QStringLiteral("NOME_USUARIO"),
            QStringLiteral("DESCRICAO_LINHA"),
            QStringLiteral("DATA_MOVIMENTACAO"),
            QStringLiteral("DATA_ABATE"),
            QStringLiteral("ALMOXARIFADO"),
            QStringLiteral("REFERENCIA_RASTREABILIDADE"),
            QStringLiteral("DESCRICAO"),
            QStringLiteral("RESULTADO_CLASSIFICACAO"),
            QStringLiteral("TOTAL_CLASSIFICACAO"),
            QStringLiteral("TOTAL_GERAL"),
            QStringLiteral("CODIGO_SIF"),
            QStringLiteral("CODIGO_ALMOXARIFADO"),
            QStringLiteral("CODIGO_EMPRESA"),
            QStringLiteral("ID_LINHA_PRODUCAO"),
            QStringLiteral("TOTAL_ALMOXARIFADO")};
}

QStringList pieceListColumns()
{
    return {QStringLiteral("ID_LINHA_PRODUCAO"),
            QStringLiteral("DATA_MOVIMENTACAO"),
            QStringLiteral("DATA_ABATE"),
            QStringLiteral("ALMOXARIFADO"),
            QStringLiteral("REFERENCIA_RASTREABILIDADE"),
            QStringLiteral("RESULTADO_CLASSIFICACAO"),
            QStringLiteral("SEQUENCIA"),
            QStringLiteral("CODIGO_SIF"),
            QStringLiteral("TOTAL")};
}

} // namespace valto::shipping_mapping
