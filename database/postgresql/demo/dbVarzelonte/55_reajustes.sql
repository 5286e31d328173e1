-- The demo adjustment contracts as database/demo/dbVarzelonte/55_reajustes.sql describes them, with
-- PostgreSQL's date arithmetic (this file takes the place of that one on PostgreSQL). "This month" is
-- the UTC month, as SQLite's 'now' is.

INSERT INTO lote (idLote, cdLote, idQuadra, mLote, cdMatricula, idUF, idCidade, idBairro, idLogradouro,
                  mLoteFrente, mLoteFundo, mLoteEsquerdo, mLoteDireito, nnVarzelonte, cdCEP, flVendido)
VALUES (551, '3', 4, 250, '45.403', 25, 1, 4, 5, 10, 10, 25, 25, '20', '13224100', 1),
       (552, '4', 4, 250, '45.404', 25, 1, 4, 5, 10, 10, 25, 25, '30', '13224100', 1);

INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idUF, idCidade, idBairro, idLogradouro, nnResidencia, cdCEP, idUsuario, idTipoContrato,
                      idTipoCobranca, flCancelado)
SELECT 551, 'CLÁUDIO ROBERTO NUNES', '71428793860', (m - interval '1 month' - interval '2 years' + interval '4 days')::date,
       551, 60, 480, (m - interval '2 years' + interval '4 days')::date, 25, 1, 4, 5, '20', '13224100', 1, 1, 1, 0
FROM (SELECT date_trunc('month', now() AT TIME ZONE 'UTC') AS m) AS agora
UNION ALL
SELECT 552, 'LUCIANA FERREIRA GOMES', '86288366757', (m - interval '1 month' - interval '3 years' + interval '14 days')::date,
       552, 60, 515.5, (m - interval '3 years' + interval '14 days')::date, 25, 1, 4, 5, '30', '13224100', 1, 2, 1, 0
FROM (SELECT date_trunc('month', now() AT TIME ZONE 'UTC') AS m) AS agora;

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT c.idContrato * 100 + i, c.idContrato, 2, to_char(c.dtPrimeiroVencimento + i * interval '1 month', 'MM/YYYY'),
       (i + 1) || '/60', c.vlParcela, c.dtPrimeiroVencimento + i * interval '1 month'
FROM contrato c, generate_series(0, 59) AS n(i)
WHERE c.idContrato IN (551, 552);

UPDATE fatura SET vlPago = vlFatura, dtPago = dtVencimento + time '10:30', idUsuarioBaixa = 1, idFilialBaixa = 1
WHERE idContrato IN (551, 552) AND dtVencimento < date_trunc('month', now() AT TIME ZONE 'UTC');

INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
SELECT 1000000 + idFatura, 1, vlPago, dtPago FROM fatura WHERE idContrato IN (551, 552) AND dtPago IS NOT NULL;
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento)
SELECT 1000000 + idFatura, vlPago, 1 FROM fatura WHERE idContrato IN (551, 552) AND dtPago IS NOT NULL;
INSERT INTO finFaturaPagamento (idPagamento, idFatura)
SELECT 1000000 + idFatura, idFatura FROM fatura WHERE idContrato IN (551, 552) AND dtPago IS NOT NULL;

-- Last year's run for contract 552's anniversary.
INSERT INTO AtualizacaoAnual (idRegistro, anoAtualizacao, anoAniversario, idUsuario, cdMesAnoAniversario, prAliquota,
                              dtRegistro)
SELECT 1, extract(year FROM aniversario)::integer, extract(year FROM aniversario)::integer, 1,
       to_char(aniversario, 'MM/YYYY'), 4.5, m - interval '1 year' + interval '2 days 9 hours'
FROM (SELECT date_trunc('month', now() AT TIME ZONE 'UTC') AS m,
             date_trunc('month', now() AT TIME ZONE 'UTC') - interval '1 month' - interval '1 year' AS aniversario) AS agora;
INSERT INTO AtualizacaoAnual_Contrato (idRegistroAtualizacao, idRegistro, idContrato) VALUES (1, 1, 552);
