SELECT SIF,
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
               sif,
               Nome_Usuario,
               descricao_linha,
               data_movimentacao,
               data_abate,
               almoxarifado,
               referencia_rastreabilidade,
               descricao,
               resultado_classificacao,
               count(*) total_classificacao,
               qtde_geral total_geral,
               codigo_sif,
               CODIGO_ALMOXARIFADO,
               codigo_empresa,
               id_linha_producao
          FROM (SELECT sif,
                       Nome_Usuario,
                       descricao_linha,
                       data_movimentacao,
                       data_abate,
                       almoxarifado,
                       referencia_rastreabilidade,
                       descricao,
                       resultado_classificacao,
                       codigo_sif,
                       decode(:quebrar_almoxarifado, 1, CODIGO_ALMOXARIFADO, 0) CODIGO_ALMOXARIFADO,
                       codigo_empresa,
                       id_linha_producao,
                       count(*) over () qtde_geral
                  FROM (SELECT sif,
                               Nome_Usuario,
                               descricao_linha,
                               data_movimentacao,
                               data_abate,
                               referencia_rastreabilidade,
                               descricao,
                               resultado_classificacao,
                               sequencia,
                               ALMOXARIFADO,
                               CODIGO_SIF,
                               CODIGO_ALMOXARIFADO,
                               codigo_empresa,
                               id_linha_producao
                          FROM (
                        /* EX / Maturados */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               'EX / MATURADO' resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_pcp.quarteio Q,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.lote_entrada L,
                               valto_ven.item_pedido_lote IPL,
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
                               valto_pec.historico_abertura_camara H,
                               valto_pec.historico_abertura_camara_item HI,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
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
                           AND LP.codigo_empresa = EMP.codigo_empresa
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND H.maturacao = 1
                           AND HI.resultado_classificacao = 'EX'
                        UNION ALL
                        /* EX / Maturados / Tranferencia Rastreada */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               'EX / MATURADO' resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_ven.consistencia_item_recepcao CIR,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
                               valto_pcp.familia_materia_prima FMP,
                               valto_pcp.familia F,
                               valto_mat.material M,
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
                               valto_ven.item_pedido_lote IPL,
                               valto_pcp.lote_entrada L,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.quarteio Q,
                               valto_mat.almoxarifado A
                         WHERE CIR.id_registro_abate = R.id_registro_abate
                           AND Q.id_lote_entrada = LQ.id_lote_entrada
                           AND LQ.numero_caixa = L.numero_caixa
                           AND L.id_item_recepcao_produto = CIR.id_item_recepcao_produto
                           AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
                           AND LP.id_linha_producao = Q.id_linha_producao
                           AND EMP.codigo_empresa = LP.codigo_empresa
                           AND L.sequencial_produto = PR.sequencial_produto
                           AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
                           AND FMP.codigo_material = M.codigo_material
                           AND F.id_familia = FMP.id_familia
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND CIR.resultado_classificacao = 'EX'
                           AND NVL(CIR.maturacao_sanitaria, 0) > 0
                        UNION ALL
                        /* EX / PRECOCE */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               HI.resultado_classificacao resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_pcp.quarteio Q,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.lote_entrada L,
                               valto_ven.item_pedido_lote IPL,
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
                               valto_pec.historico_abertura_camara H,
                               valto_pec.historico_abertura_camara_item HI,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
                               valto_mat.almoxarifado A,
                               valto_pec.idade IDADE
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
                           AND LP.codigo_empresa = EMP.codigo_empresa
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND IDADE.id_idade = R.id_idade
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND IDADE.meses_fim <= 36
                           AND HI.resultado_classificacao = 'EX'
                           AND H.maturacao = 0
                        UNION ALL
                        /* EX / PRECOCE / Transferencia Rastreada */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               CIR.resultado_classificacao resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_ven.consistencia_item_recepcao CIR,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
                               valto_pcp.familia_materia_prima FMP,
                               valto_pcp.familia F,
                               valto_mat.material M,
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
                               valto_ven.item_pedido_lote IPL,
                               valto_pcp.lote_entrada L,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.quarteio Q,
                               valto_mat.almoxarifado A,
                               valto_pec.idade IDADE
                         WHERE CIR.id_registro_abate = R.id_registro_abate
                           AND Q.id_lote_entrada = LQ.id_lote_entrada
                           AND LQ.numero_caixa = L.numero_caixa
                           AND L.id_item_recepcao_produto = CIR.id_item_recepcao_produto
                           AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
                           AND LP.id_linha_producao = Q.id_linha_producao
                           AND EMP.codigo_empresa = LP.codigo_empresa
                           AND L.sequencial_produto = PR.sequencial_produto
                           AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
                           AND FMP.codigo_material = M.codigo_material
                           AND F.id_familia = FMP.id_familia
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND IDADE.id_idade = R.id_idade
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND NVL(CIR.maturacao_sanitaria, 0) = 0
                           AND IDADE.meses_fim <= 36
                           AND CIR.resultado_classificacao = 'EX'
                           AND CIR.id_linha_producao IS NOT NULL
                        UNION ALL
                        /* EX */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               HI.resultado_classificacao resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_pcp.quarteio Q,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.lote_entrada L,
                               valto_ven.item_pedido_lote IPL,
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
                               valto_pec.historico_abertura_camara H,
                               valto_pec.historico_abertura_camara_item HI,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
                               valto_mat.almoxarifado A,
                               valto_pec.idade IDADE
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
                           AND LP.codigo_empresa = EMP.codigo_empresa
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND IDADE.id_idade = R.id_idade
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND IDADE.meses_fim > 36
                           AND H.maturacao = 0
                           AND HI.resultado_classificacao = 'EX'
                        UNION ALL
                        /* EX / Transferencia Rastreada */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               CIR.resultado_classificacao resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_ven.consistencia_item_recepcao CIR,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
                               valto_pcp.familia_materia_prima FMP,
                               valto_pcp.familia F,
                               valto_mat.material M,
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
                               valto_ven.item_pedido_lote IPL,
                               valto_pcp.lote_entrada L,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.quarteio Q,
                               valto_mat.almoxarifado A,
                               valto_pec.idade IDADE
                         WHERE CIR.id_registro_abate = R.id_registro_abate
                           AND Q.id_lote_entrada = LQ.id_lote_entrada
                           AND LQ.numero_caixa = L.numero_caixa
                           AND L.id_item_recepcao_produto = CIR.id_item_recepcao_produto
                           AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
                           AND LP.id_linha_producao = Q.id_linha_producao
                           AND EMP.codigo_empresa = LP.codigo_empresa
                           AND L.sequencial_produto = PR.sequencial_produto
                           AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
                           AND FMP.codigo_material = M.codigo_material
                           AND F.id_familia = FMP.id_familia
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND IDADE.id_idade = R.id_idade
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND NVL(CIR.maturacao_sanitaria, 0) = 0
                           AND CIR.resultado_classificacao = 'EX'
                           AND IDADE.meses_fim > 36
                           AND CIR.id_linha_producao IS NOT NULL
                        UNION ALL
                        /* DEMAIS */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               HI.resultado_classificacao resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_pcp.quarteio Q,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.lote_entrada L,
                               valto_ven.item_pedido_lote IPL,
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
                               valto_pec.historico_abertura_camara H,
                               valto_pec.historico_abertura_camara_item HI,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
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
                           AND LP.codigo_empresa = EMP.codigo_empresa
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND HI.resultado_classificacao <> 'EX'
                        UNION ALL
                        /* DEMAIS / Transferencia Rastreada */
                        SELECT 'Serviço de Inspeção Federal - SIF ' || EMP.sif || '           ' || EMP.cidade || ' - ' || EMP.uf sif,
                               USER Nome_Usuario,
                               to_char(LP.id_linha_producao,'00000000') || ' - ' || LP.descricao descricao_linha,
                               trunc(IPL.data_movimentacao) data_movimentacao,
                               R.data_abate,
                               F.referencia_rastreabilidade,
                               decode(F.referencia_rastreabilidade, 1, 'TRASEIRO', 2, 'PONTA DE AGULHA', 3, 'DIANTEIRO') descricao,
                               CIR.resultado_classificacao resultado_classificacao,
                               R.sequencia_abate || decode(Q.banda, 1, 'A', 'B') sequencia,
                               decode(:quebrar_almoxarifado, 1, L.CODIGO_ALMOXARIFADO || ' - ' || A.NOME, '') ALMOXARIFADO,
                               L.CODIGO_SIF,
                               L.CODIGO_ALMOXARIFADO,
                               R.codigo_empresa,
                               LP.id_linha_producao
                          FROM valto_pec.registro_abate R,
                               valto_ven.consistencia_item_recepcao CIR,
                               valto_pcp.linha_producao LP,
                               valto_fis.empresa EMP,
                               valto_pcp.familia_materia_prima FMP,
                               valto_pcp.familia F,
                               valto_mat.material M,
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
                               valto_ven.item_pedido_lote IPL,
                               valto_pcp.lote_entrada L,
                               valto_pcp.lote_entrada LQ,
                               valto_pcp.quarteio Q,
                               valto_mat.almoxarifado A
                         WHERE CIR.id_registro_abate = R.id_registro_abate
                           AND Q.id_lote_entrada = LQ.id_lote_entrada
                           AND LQ.numero_caixa = L.numero_caixa
                           AND L.id_item_recepcao_produto = CIR.id_item_recepcao_produto
                           AND L.id_item_pedido_lote = IPL.id_item_pedido_lote
                           AND LP.id_linha_producao = Q.id_linha_producao
                           AND EMP.codigo_empresa = LP.codigo_empresa
                           AND L.sequencial_produto = PR.sequencial_produto
                           AND M.codigo_material = NVL(C.codigo_material, PR.codigo_material)
                           AND FMP.codigo_material = M.codigo_material
                           AND F.id_familia = FMP.id_familia
                           AND L.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO
                           AND LP.CODIGO_EMPRESA = A.CODIGO_EMPRESA
                           AND F.referencia_rastreabilidade IN (1, 2, 3)
                           AND decode(:id_linha_producao, 0, LP.id_linha_producao, :id_linha_producao) = LP.id_linha_producao
                           AND LP.codigo_empresa IN (select codigo_empresa from valto.empresas_permitidas)
                           AND IPL.data_movimentacao BETWEEN trunc(:data_inicial) and (trunc(:data_final)+0.99999)
                           AND CIR.resultado_classificacao <> 'EX'
                               )
                         GROUP BY sif,
                                  Nome_Usuario,
                                  descricao_linha,
                                  data_movimentacao,
                                  data_abate,
                                  referencia_rastreabilidade,
                                  descricao,
                                  resultado_classificacao,
                                  sequencia,
                                  ALMOXARIFADO,
                                  CODIGO_SIF,
                                  CODIGO_ALMOXARIFADO,
                                  codigo_empresa,
                                  id_linha_producao))
         GROUP BY sif,
                  Nome_Usuario,
                  descricao_linha,
                  data_movimentacao,
                  data_abate,
                  almoxarifado,
                  referencia_rastreabilidade,
                  descricao,
                  resultado_classificacao,
                  codigo_sif,
                  CODIGO_ALMOXARIFADO,
                  codigo_empresa,
                  qtde_geral,
                  id_linha_producao)
 ORDER BY descricao_linha,
          data_movimentacao,
          data_abate,
          almoxarifado,
          descricao,
          resultado_classificacao,
          codigo_sif,
          codigo_empresa