-- Payment types offered when a settlement registers its documents (type 1 comes with the schema).
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento, flDesativado)
VALUES (2, 'PIX', 0), (3, 'CARTÃO DE DÉBITO', 0), (4, 'CARTÃO DE CRÉDITO', 0), (5, 'TRANSFERÊNCIA BANCÁRIA', 0),
       (6, 'CHEQUE', 1);

-- Every paid demo invoice was settled as the settlement window writes it without documents: one
-- payment of its amount, one cash document, one link.
INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
SELECT idFatura, idUsuarioBaixa, vlPago, dtPago FROM fatura WHERE dtPago IS NOT NULL;
INSERT INTO finPagamentoDoc (idPagamento, vlPagamento, idTipoPagamento, dsObservacao)
SELECT idFatura, vlPago, 1, NULL FROM fatura WHERE dtPago IS NOT NULL;
INSERT INTO finFaturaPagamento (idPagamento, idFatura)
SELECT idFatura, idFatura FROM fatura WHERE dtPago IS NOT NULL;
