-- Invoices of the demo contracts, with fixed keys so other demo rows can point at them:
--   contract 1: entry 1-2 (paid), lot 3-122 (the first 8 paid, the rest open, many overdue),
--               IPTU 123 (2025, paid) and 124 (2026, open);
--   contract 2: lot 201-296 (the first 3 paid, the rest open);
--   contract 3: none, so "Gerar Faturas" can be tried on it;
--   contract 4 (cancelled): lot 401-500 (the first 7 paid).
-- Due days are 10, 5 and 1, so SQLite's month arithmetic gives the same dates as the program's.
-- Settled by the demo user (1) at the head office (1), two days before the due date.

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 1 + i, 1, 1, 'E' || strftime('%m/%Y', date('2025-03-10', '+' || i || ' months')), (i + 1) || '/2', 500,
       date('2025-03-10', '+' || i || ' months')
FROM n;

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 119)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 3 + i, 1, 2, strftime('%m/%Y', date('2025-04-10', '+' || i || ' months')), (i + 1) || '/120', 350,
       date('2025-04-10', '+' || i || ' months')
FROM n;

INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
VALUES (123, 1, 3, '2025', '1/1', 412.37, '2025-03-20'),
       (124, 1, 3, '2026', '1/1', 436.12, '2026-03-20');

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 95)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 201 + i, 2, 2, strftime('%m/%Y', date('2025-04-05', '+' || i || ' months')), (i + 1) || '/96', 420.5,
       date('2025-04-05', '+' || i || ' months')
FROM n;

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99)
INSERT INTO fatura (idFatura, idContrato, idTipoFatura, cdReferencia, cdParcela, vlFatura, dtVencimento)
SELECT 401 + i, 4, 2, strftime('%m/%Y', date('2024-10-01', '+' || i || ' months')), (i + 1) || '/100', 300,
       date('2024-10-01', '+' || i || ' months')
FROM n;

UPDATE fatura
SET dtPago = date(dtVencimento, '-2 days') || ' 10:30:00', vlPago = vlFatura, idUsuarioBaixa = 1, idFilialBaixa = 1
WHERE idFatura IN (1, 2, 123) OR idFatura BETWEEN 3 AND 10 OR idFatura BETWEEN 201 AND 203
   OR idFatura BETWEEN 401 AND 407;
