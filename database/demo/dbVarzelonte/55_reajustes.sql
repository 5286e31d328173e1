-- Two contracts whose anniversary falls in the month before the one the demo is created in, so the
-- yearly adjustment lists them at once: 551 (two years old) and 552 (three years old, adjusted for
-- last year's anniversary). Each has 60 monthly instalments; those due before this month are paid,
-- each with its payment, one document and one link.

INSERT INTO lote (idLote, cdLote, idQuadra, mLote, cdMatricula, idUF, idCidade, idBairro, idLogradouro,
                  mLoteFrente, mLoteFundo, mLoteEsquerdo, mLoteDireito, nnVarzelonte, cdCEP, flVendido)
VALUES (551, '3', 4, 250, '45.403', 25, 1, 4, 5, 10, 10, 25, 25, '20', '13224100', 1),
       (552, '4', 4, 250, '45.404', 25, 1, 4, 5, 10, 10, 25, 25, '30', '13224100', 1);

INSERT INTO contrato (idContrato, nmCliente, cdCPF, dtCadastro, idLote, qtdParcelas, vlParcela, dtPrimeiroVencimento,
                      idUF, idCidade, idBairro, idLogradouro, nnResidencia, cdCEP, idUsuario, idTipoContrato,
                      idTipoCobranca, flCancelado)
VALUES (551, 'CLÁUDIO ROBERTO NUNES', '71428793860', date('now', 'start of month', '-1 month', '-2 years', '+4 days'),
        551, 60, 480, date('now', 'start of month', '-2 years', '+4 days'), 25, 1, 4, 5, '20', '13224100', 1, 1, 1, 0),
       (552, 'LUCIANA FERREIRA GOMES', '86288366757', date('now', 'start of month', '-1 month', '-3 years', '+14 days'),
        552, 60, 515.5, date('now', 'start of month', '-3 years', '+14 days'), 25, 1, 4, 5, '30', '13224100', 1, 2, 1, 0);

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59),
               c(id, valor, primeiro) AS (SELECT idContrato, vlParcela, dtPrimeiroVencimento FROM contrato
                                          WHERE idContrato IN (551, 552))
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT c.id * 100 + i, c.id, 2, strftime('%m/%Y', date(c.primeiro, '+' || i || ' months')), (i + 1) || '/60', c.valor,
       date(c.primeiro, '+' || i || ' months')
FROM c, n;

UPDATE fatura SET vlPago = vlFatura, dtPago = dtVencimento || ' 10:30:00', idUsuarioBaixa = 1, idFilialBaixa = 1
WHERE idContrato IN (551, 552) AND dtVencimento < date('now', 'start of month');

INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
SELECT 1000000 + idFatura, 1, vlPago, dtPago FROM fatura WHERE idContrato IN (551, 552) AND dtPago IS NOT NULL;
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento)
SELECT 1000000 + idFatura, vlPago, 1 FROM fatura WHERE idContrato IN (551, 552) AND dtPago IS NOT NULL;
INSERT INTO finFaturaPagamento (idPagamento, idFatura)
SELECT 1000000 + idFatura, idFatura FROM fatura WHERE idContrato IN (551, 552) AND dtPago IS NOT NULL;

-- Last year's run for contract 552's anniversary.
INSERT INTO AtualizacaoAnual (idRegistro, anoAtualizacao, anoAniversario, idUsuario, cdMesAnoAniversario, prAliquota,
                              dtRegistro)
VALUES (1, CAST(strftime('%Y', 'now', 'start of month', '-1 month', '-1 year') AS INTEGER),
        CAST(strftime('%Y', 'now', 'start of month', '-1 month', '-1 year') AS INTEGER), 1,
        strftime('%m/%Y', 'now', 'start of month', '-1 month', '-1 year'), 4.5,
        strftime('%Y-%m-%d 09:00:00', 'now', 'start of month', '-1 year', '+2 days'));
INSERT INTO AtualizacaoAnual_Contrato (idRegistroAtualizacao, idRegistro, idContrato) VALUES (1, 1, 552);
