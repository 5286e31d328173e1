-- Payments of invoices: one receipt of money, its documents (how it was paid) and the invoices it
-- settled. Written only by the payment procedures, inside the caller's transaction.
-- A reversal deletes a payment, its documents and links while its reversal record keeps the
-- payment's key: their keys are never given again (AUTOINCREMENT).

CREATE TABLE finTipoPagamento (
    idTipoPagamento INTEGER PRIMARY KEY,
    nmTipoPagamento VARCHAR(50) NOT NULL,
    flDesativado INTEGER NOT NULL DEFAULT 0 CHECK (flDesativado IN (0, 1))
);
-- A payment settled without registered documents gets one document of type 1.
INSERT INTO finTipoPagamento (idTipoPagamento, nmTipoPagamento, flDesativado) VALUES (1, 'DINHEIRO', 0);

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
-- An invoice is settled by one payment at a time (a reversal drops the link before another).
CREATE UNIQUE INDEX uxFaturaPagamentoFatura ON finFaturaPagamento (idFatura);
CREATE INDEX ixFaturaPagamentoPagamento ON finFaturaPagamento (idPagamento);
