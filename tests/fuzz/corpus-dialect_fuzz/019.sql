select /*PRG #8183*/ id_linha_producao ID_LINHA_PRODUCAO,
       id_linha_producao || ' - ' || descricao DESCRICAO
  from valto_pcp.linha_producao
 where codigo_empresa in (select codigo_empresa from valto.empresas_permitidas)
   and ativa = 1
union
select 0, '<Todas>'
  from dual
order by ID_LINHA_PRODUCAO