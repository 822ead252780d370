#pragma once

#include <QStringList>

// SQL of the shipping mapping report's queries, as the report window sends them to
// the server (Oracle dialect, with the report's marker comment). Each function returns the
// statement's lines.
namespace valto::shipping_mapping {

// Q_Linha: active lines of the permitted companies plus the leading "<Todas>" row (id 0).
// Columns ID_LINHA_PRODUCAO, DESCRICAO. No parameters.
QStringList qLinhaSql();

// Q_Relatorio: one row per line, shipping day, slaughter date, warehouse (when breaking by
// warehouse), primal cut, classification group, origin SIF and company, with the side
// counts. Parameters: data_inicial, data_final (dates), id_linha_producao (0 = every line),
// quebrar_almoxarifado (1 = break by warehouse), and dia, dia_limite: the shipping days
// [dia, dia_limite) of one piece of the run, or null for every day of the range.
QStringList qRelatorioSql();

// The lines the master of a run can print, in its order: column DESCRICAO_LINHA (the master's
// line text), each once. Parameter: id_linha_producao (0 = every line).
QStringList qRelatorioLinhasSql();

// Q_RelatorioItem: every side the master counts, once per counted row, with its group keys
// (ID_LINHA_PRODUCAO, DATA_MOVIMENTACAO, DATA_ABATE, ALMOXARIFADO, REFERENCIA_RASTREABILIDADE,
// RESULTADO_CLASSIFICACAO), SEQUENCIA, CODIGO_SIF, CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, TOTAL
// (the sides of its classification group) and the texts it is sorted by (DESCRICAO_LINHA,
// DESCRICAO, SEQUENCIA_ABATE); in the master's order, each classification
// group (and origin SIF when exibir_sif is 1) by sequence. Both statements share one
// definition of the shipped sides. Parameters: the master's, with dia, dia_limite the one
// shipping day to list (null = every day of the range), and exibir_sif.
QStringList qRelatorioItemSql();

// One piece of a run: the master's rows for the piece's days (PARTE 0, the master's columns, in
// its order) followed by the lists' sides of those days on every line of the run (PARTE 1, the
// lists' columns, in their order), from one reading of the shipped sides. Parameters: the
// master's with dia, dia_limite the piece's days, and exibir_sif.
QStringList qRelatorioPecaSql();
// The piece statement's part column, and the columns of each of its parts that a run keeps:
// the lists keep what names a list and what it prints.
inline constexpr char kPieceSideRows[] = "PARTE";
QStringList pieceMasterColumns();
QStringList pieceListColumns();

} // namespace valto::shipping_mapping
