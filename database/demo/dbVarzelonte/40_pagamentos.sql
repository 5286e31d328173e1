-- Payment types offered when a settlement registers its documents (type 1 comes with the schema).
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento, flDesativado)
VALUES (2, 'PIX', 0), (3, 'CARTÃO DE DÉBITO', 0), (4, 'CARTÃO DE CRÉDITO', 0), (5, 'TRANSFERÊNCIA BANCÁRIA', 0),
       (6, 'CHEQUE', 1);
