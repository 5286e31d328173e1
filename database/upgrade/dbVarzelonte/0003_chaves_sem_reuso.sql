-- Payment keys are never given again. A reversal deletes a payment, its documents and its links while
-- the reversal record keeps the payment's key; without AUTOINCREMENT the next settlement took the key
-- of the newest payment deleted. SQLite cannot add AUTOINCREMENT to a table: each table is copied
-- aside, created again as the creation files now create it, and filled back with its rows and keys
-- (foreign keys are off while a step runs and are checked before it commits). The counters then start
-- past every key the reversal records name, also of payments deleted before this step.

CREATE TABLE finFaturaPagamento_0003 AS SELECT idFaturaPagamento, idPagamento, idFatura FROM finFaturaPagamento;
CREATE TABLE finPagamentoDoc_0003 AS
    SELECT idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, dsObservacao FROM finPagamentoDoc;
CREATE TABLE finPagamento_0003 AS SELECT idPagamento, idUsuario, vlPagamento, dtPagamento FROM finPagamento;
DROP TABLE finFaturaPagamento;
DROP TABLE finPagamentoDoc;
DROP TABLE finPagamento;

CREATE TABLE finPagamento (
    idPagamento INTEGER PRIMARY KEY AUTOINCREMENT,
    idUsuario INTEGER NOT NULL,
    vlPagamento NUMERIC(19,2) NOT NULL,
    dtPagamento TEXT NOT NULL
);

CREATE TABLE finPagamentoDoc (
    idPagamentoDoc INTEGER PRIMARY KEY AUTOINCREMENT,
    idPagamento INTEGER NOT NULL REFERENCES finPagamento (idPagamento),
    vlPagamento NUMERIC(19,2) NOT NULL,
    idTipoPagamento INTEGER NOT NULL REFERENCES finTipoPagamento (idTipoPagamento),
    dsObservacao VARCHAR(150)
);
CREATE INDEX ixPagamentoDocPagamento ON finPagamentoDoc (idPagamento);

CREATE TABLE finFaturaPagamento (
    idFaturaPagamento INTEGER PRIMARY KEY AUTOINCREMENT,
    idPagamento INTEGER NOT NULL REFERENCES finPagamento (idPagamento),
    idFatura INTEGER NOT NULL REFERENCES fatura (idFatura)
);
CREATE UNIQUE INDEX uxFaturaPagamentoFatura ON finFaturaPagamento (idFatura);
CREATE INDEX ixFaturaPagamentoPagamento ON finFaturaPagamento (idPagamento);

INSERT INTO finPagamento (idPagamento, idUsuario, vlPagamento, dtPagamento)
    SELECT idPagamento, idUsuario, vlPagamento, dtPagamento FROM finPagamento_0003;
INSERT INTO finPagamentoDoc (idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, dsObservacao)
    SELECT idPagamentoDoc, idPagamento, vlPagamento, idTipoPagamento, dsObservacao FROM finPagamentoDoc_0003;
INSERT INTO finFaturaPagamento (idFaturaPagamento, idPagamento, idFatura)
    SELECT idFaturaPagamento, idPagamento, idFatura FROM finFaturaPagamento_0003;
DROP TABLE finFaturaPagamento_0003;
DROP TABLE finPagamentoDoc_0003;
DROP TABLE finPagamento_0003;

-- Every table exists in sqlite_sequence only once it received a row: the three rows are written here.
DELETE FROM sqlite_sequence WHERE name IN ('finPagamento', 'finPagamentoDoc', 'finFaturaPagamento');
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'finPagamento', MAX(COALESCE((SELECT MAX(idPagamento) FROM finPagamento), 0),
                               COALESCE((SELECT MAX(idPagamentoEstornado) FROM estornoFatura), 0));
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'finPagamentoDoc', COALESCE((SELECT MAX(idPagamentoDoc) FROM finPagamentoDoc), 0);
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'finFaturaPagamento', COALESCE((SELECT MAX(idFaturaPagamento) FROM finFaturaPagamento), 0);
