SELECT /*PRG #8183*/
       SEQUENCIA,
       CODIGO_SIF,
       CODIGO_ALMOXARIFADO,
       count(*) over () TOTAL
  FROM (SELECT DISTINCT
               sequencia_abate,
               sequencia,
               codigo_sif,
               codigo_almoxarifado,
               id_linha_producao
          FROM (
                SELECT R.sequencia_abate,
                       R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                       L.codigo_sif,
                       L.codigo_almoxarifado,
                       LP.id_linha_producao
                  FROM valto_pec.registro_abate R,
                       valto_pcp.quarteio Q,
                       valto_ven.item_pedido_lote IPL,
                       valto_pcp.lote_entrada L,
                       valto_pcp.lote_entrada LQ,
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
                       valto_pec.idade IDADE,
                       valto_pcp.linha_producao LP,
                       valto_pec.historico_abertura_camara_item HI,
                       valto_pec.historico_abertura_camara H,
                       valto_mat.almoxarifado A
                 WHERE R.id_registro_abate = Q.id_registro_abate
                   AND Q.id_lote_entrada = LQ.id_lote_entrada
                   AND LQ.numero_caixa = L.numero_caixa
                   AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
                   AND L.sequencial_produto = PR.sequencial_produto
                   AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
                   AND M.codigo_material = FMP.codigo_material
                   AND FMP.id_familia = F.id_familia
                   AND R.id_registro_abate = HI.id_registro_abate
                   AND HI.id_historico_abertura_camara = H.id_historico_abertura_camara
                   AND HI.banda = Q.banda
                   AND Q.id_linha_producao = LP.id_linha_producao
                   AND LP.codigo_empresa = R.codigo_empresa
                   AND IDADE.id_idade = R.id_idade
                   AND ((HI.resultado_classificacao = :classificacao AND :classificacao <> 'EX')
                        OR (:classificacao = 'EX / MATURADO' AND H.maturacao = 1 AND HI.resultado_classificacao = 'EX')
                        OR (:classificacao = 'EX' AND H.maturacao = 0 AND IDADE.meses_fim <= 36 AND HI.resultado_classificacao = 'EX')
                        OR (:classificacao = 'EX' AND IDADE.meses_fim > 36 AND H.maturacao = 0 AND HI.resultado_classificacao = 'EX'))
                   AND F.referencia_rastreabilidade = :referencia
                   AND R.data_abate = :data_abate
                   AND IPL.data_movimentacao BETWEEN trunc(:data_movimentacao) AND (trunc(:data_movimentacao)+0.99999)
                   AND L.codigo_almoxarifado = decode(:CODIGO_ALMOXARIFADO, 0, L.codigo_almoxarifado, :CODIGO_ALMOXARIFADO)
                   AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                   AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                   AND LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
                UNION ALL
                /* Transferencia Rastreada */
                SELECT R.sequencia_abate,
                       R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                       L.codigo_sif,
                       L.codigo_almoxarifado,
                       LP.id_linha_producao
                  FROM valto_pec.registro_abate R,
                       valto_ven.consistencia_item_recepcao CIR,
                       valto_pcp.quarteio Q,
                       valto_ven.item_pedido_lote IPL,
                       valto_pcp.lote_entrada L,
                       valto_pcp.lote_entrada LQ,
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
                       valto_pec.idade IDADE,
                       valto_pcp.linha_producao LP,
                       valto_mat.almoxarifado A
                 WHERE CIR.id_registro_abate = R.id_registro_abate
                   AND R.id_registro_abate = Q.id_registro_abate
                   AND Q.id_lote_entrada = LQ.id_lote_entrada
                   AND LQ.numero_caixa = L.numero_caixa
                   AND L.id_item_recepcao_produto = CIR.id_item_recepcao_produto
                   AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
                   AND Q.id_linha_producao = LP.id_linha_producao
                   AND LP.codigo_empresa = R.codigo_empresa
                   AND L.sequencial_produto = PR.sequencial_produto
                   AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
                   AND M.codigo_material = FMP.codigo_material
                   AND FMP.id_familia = F.id_familia
                   AND IDADE.id_idade = R.id_idade
                   AND CIR.banda = Q.banda
                   AND CIR.id_linha_producao IS NOT NULL
                   AND ((CIR.resultado_classificacao = :classificacao AND :classificacao <> 'EX')
                        OR (:classificacao = 'EX / MATURADO' AND NVL(CIR.maturacao_sanitaria, 0) > 0 AND CIR.resultado_classificacao = 'EX')
                        OR (:classificacao = 'EX' AND IDADE.meses_fim <= 36 AND CIR.resultado_classificacao = 'EX' AND NVL(CIR.maturacao_sanitaria, 0) = 0)
                        OR (:classificacao = 'EX' AND CIR.resultado_classificacao = 'EX' AND IDADE.meses_fim > 36 AND NVL(CIR.maturacao_sanitaria, 0) = 0))
                   AND F.referencia_rastreabilidade = :referencia
                   AND R.data_abate = :data_abate
                   AND IPL.data_movimentacao BETWEEN trunc(:data_movimentacao) AND (trunc(:data_movimentacao)+0.99999)
                   AND L.codigo_almoxarifado = decode(:CODIGO_ALMOXARIFADO, 0, L.codigo_almoxarifado, :CODIGO_ALMOXARIFADO)
                   AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                   AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                   AND LP.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO
                 GROUP BY R.sequencia_abate,
                          R.sequencia_abate || decode(Q.banda, 1, 'A', 'B'),
                          L.codigo_sif,
                          L.codigo_almoxarifado,
                          LP.id_linha_producao
               ))
 ORDER BY sequencia_abate,
          SEQUENCIA,
          CODIGO_SIF