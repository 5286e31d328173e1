-- The demo reversals as database/demo/dbVarzelonte/50_estornos.sql describes them, with PostgreSQL's
-- date arithmetic (this file takes the place of that one on PostgreSQL).

UPDATE lote SET flVendido = 1 WHERE idLote IN (6, 7);

INSERT INTO contrato (idContrato, nmCliente, cdCPF, cdRG, dtNascimento, cdCelular, dsEmail, idProfissao,
                      idEstadoCivil, dtCadastro, idLote, vlEntrada, qtdParcelasEntrada, dtVencimentoEntrada,
                      qtdParcelas, vlParcela, dtPrimeiroVencimento, idUF, idCidade, idBairro, idLogradouro,
                      nnResidencia, cdCEP, dsObservacao, idUsuario, idTipoContrato, idTipoCobranca, flCancelado,
                      dtCancelado)
VALUES (50, 'LUCIO BENEDITO FIGUEIREDO', '71428793860', '41.234.567-8', '1986-07-09', '11991234567',
        'lucio.figueiredo@exemplo.com.br', 6, 2, '2024-12-16', 6, 0, 0, NULL, 24, 450, '2025-01-15', 25, 1, 4, 7,
        '210', '13224120', NULL, 1, 1, 1, 0, NULL),
       (51, 'IRENE RIBEIRO DE MELLO', '86288366757', '38.765.432-1', '1992-02-27', '11993456789', NULL, 10, 1,
        '2025-05-20', 7, 0, 0, NULL, 12, 380, '2025-06-20', 25, 1, 4, 7, '78', '13224120', NULL, 1, 1, 1, 0,
        NULL);

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 5001 + i, 50, 2, to_char(date '2025-01-15' + i * interval '1 month', 'MM/YYYY'), (i + 1) || '/24', 450,
       date '2025-01-15' + i * interval '1 month'
FROM generate_series(0, 23) AS n(i);

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 5101 + i, 51, 2, to_char(date '2025-06-20' + i * interval '1 month', 'MM/YYYY'), (i + 1) || '/12', 380,
       date '2025-06-20' + i * interval '1 month'
FROM generate_series(0, 11) AS n(i);

UPDATE fatura
SET dtPago = dtVencimento - 1 + time '14:10', vlPago = vlFatura, idUsuarioBaixa = 1, idFilialBaixa = 1
WHERE idFatura BETWEEN 5001 AND 5014;
INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
SELECT 2000000 + idFatura, 1, vlPago, dtPago FROM fatura WHERE idFatura BETWEEN 5001 AND 5014;
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento)
SELECT 2000000 + idFatura, vlPago, 1 FROM fatura WHERE idFatura BETWEEN 5001 AND 5014;
INSERT INTO finFaturaPagamento (idPagamento, idFatura)
SELECT 2000000 + idFatura, idFatura FROM fatura WHERE idFatura BETWEEN 5001 AND 5014;

UPDATE fatura
SET dtPago = '2025-09-18 11:20:00', vlPago = vlFatura, idUsuarioBaixa = 2, idFilialBaixa = 2
WHERE idFatura BETWEEN 5101 AND 5103;
UPDATE fatura
SET dtPago = '2025-09-19 09:05:00', vlPago = vlFatura, idUsuarioBaixa = 1, idFilialBaixa = 1
WHERE idFatura = 5104;

INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
VALUES (5001, 2, 1140, '2025-09-18 11:20:00'), (5002, 1, 380, '2025-09-19 09:05:00');
INSERT INTO finPagamentoDoc (idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, dsObservacao)
VALUES (5001, 5001, 1140, 2, 'PIX das três primeiras parcelas'), (5002, 5002, 380, 1, NULL);
INSERT INTO finFaturaPagamento (idFaturaPagamento, idPagamento, idFatura)
VALUES (5001, 5001, 5101), (5002, 5001, 5102), (5003, 5001, 5103), (5004, 5002, 5104);

INSERT INTO estornoFatura (idEstorno, dtEstorno, dsComentario, idUsuarioEstorno, idFatura, vlPagoEstornado,
                           dtPagoEstornado, idUsuarioBaixaEstornado, idFilialBaixaEstornado, idPagamentoEstornado)
VALUES (5001, '2025-10-21 16:45:00', 'Pagamento registrado no contrato errado; o cliente pagou a parcela de outro lote.',
        1, 5105, 380, '2025-10-20 10:00:00', 2, 2, NULL),
       (5002, '2025-11-21 08:30:00', 'Cheque devolvido pelo banco por insuficiência de fundos.', 1, 5106, 380,
        '2025-11-19 15:40:00', 1, 1, NULL),
       (5003, localtimestamp(0), 'Baixa em duplicidade: o valor foi lançado duas vezes no caixa.', 1,
        5105, 380, '2025-11-05 13:15:00', 1, 1, NULL);
