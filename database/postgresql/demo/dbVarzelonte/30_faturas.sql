-- The demo invoices as database/demo/dbVarzelonte/30_faturas.sql describes them, with PostgreSQL's
-- date arithmetic (this file takes the place of that one on PostgreSQL).

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 1 + i, 1, 1, 'E' || to_char(date '2025-03-10' + i * interval '1 month', 'MM/YYYY'), (i + 1) || '/2', 500,
       date '2025-03-10' + i * interval '1 month'
FROM generate_series(0, 1) AS n(i);

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 3 + i, 1, 2, to_char(date '2025-04-10' + i * interval '1 month', 'MM/YYYY'), (i + 1) || '/120', 350,
       date '2025-04-10' + i * interval '1 month'
FROM generate_series(0, 119) AS n(i);

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
VALUES (123, 1, 3, '2025', '1/1', 412.37, '2025-03-20'),
       (124, 1, 3, '2026', '1/1', 436.12, '2026-03-20');

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 201 + i, 2, 2, to_char(date '2025-04-05' + i * interval '1 month', 'MM/YYYY'), (i + 1) || '/96', 420.5,
       date '2025-04-05' + i * interval '1 month'
FROM generate_series(0, 95) AS n(i);

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 401 + i, 4, 2, to_char(date '2024-10-01' + i * interval '1 month', 'MM/YYYY'), (i + 1) || '/100', 300,
       date '2024-10-01' + i * interval '1 month'
FROM generate_series(0, 99) AS n(i);

UPDATE fatura
SET dtPago = dtVencimento - interval '2 days' + time '10:30', vlPago = vlFatura, idUsuarioBaixa = 1, idFilialBaixa = 1
WHERE idFatura IN (1, 2, 123) OR idFatura BETWEEN 3 AND 10 OR idFatura BETWEEN 201 AND 203
   OR idFatura BETWEEN 401 AND 407;
