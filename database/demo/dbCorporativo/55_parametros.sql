INSERT INTO cntParametro (idParametro, dsParametro, vlInteger)
VALUES (8962, 'Quantidade mínima de parcelas no adiantamento', 3);
