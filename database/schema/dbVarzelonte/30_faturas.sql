-- Invoices of the contracts: entry instalments (1), lot instalments (2) and the yearly IPTU (3).

CREATE TABLE TipoFatura (
    idTipoFatura INTEGER PRIMARY KEY,
    nmTipoFatura VARCHAR(50) NOT NULL
);
INSERT INTO TipoFatura (idTipoFatura, nmTipoFatura)
VALUES (1, 'PARCELA DA ENTRADA'), (2, 'PARCELA DO LOTE'), (3, 'IPTU');

-- dtVencimento is a date ("yyyy-MM-dd"); dtPago a date and time ("yyyy-MM-dd HH:mm:ss"), and an
-- invoice is paid exactly when dtPago is not NULL. The payment columns (dtPago to vlDespesas) are
-- written only by the settlement, the advance and the reversal. Rows are never deleted:
-- flDeletado = 1 hides them from every list and total.
CREATE TABLE fatura (
    idFatura INTEGER PRIMARY KEY,
    idContrato INTEGER NOT NULL REFERENCES contrato (idContrato),
    idTipoFatura INTEGER NOT NULL REFERENCES TipoFatura (idTipoFatura),
    cdReferencia VARCHAR(10) NOT NULL,
    cdParcela VARCHAR(10) NOT NULL,
    vlFatura NUMERIC(19,2) NOT NULL,
    dtVencimento TEXT NOT NULL,
    vlPago NUMERIC(19,2),
    dtPago TEXT,
    idUsuarioBaixa INTEGER,
    idFilialBaixa INTEGER,
    vlDesconto NUMERIC(19,2),
    vlMulta NUMERIC(19,2),
    vlJuros NUMERIC(19,2),
    vlIGPM NUMERIC(19,2),
    vlDespesas NUMERIC(19,2),
    flDeletado INTEGER NOT NULL DEFAULT 0 CHECK (flDeletado IN (0, 1))
);

-- One live instalment per parcel of a series, so two workstations cannot both generate it.
CREATE UNIQUE INDEX uxFaturaParcela ON fatura (idContrato, idTipoFatura, cdParcela)
    WHERE flDeletado = 0 AND idTipoFatura IN (1, 2);
-- One live IPTU invoice per contract and reference year.
CREATE UNIQUE INDEX uxFaturaIPTUAno ON fatura (idContrato, cdReferencia)
    WHERE flDeletado = 0 AND idTipoFatura = 3;

-- The contract's lists and counts; a contract's open invoices by due date (delinquency report,
-- yearly adjustment): read contract by contract in the report's client order, a period needs no sort;
-- the settled ones by payment date (cash report, fee export).
CREATE INDEX ixFaturaContrato ON fatura (idContrato, idTipoFatura, dtVencimento);
CREATE INDEX ixFaturaAbertaContrato ON fatura (idContrato, dtVencimento) WHERE dtPago IS NULL AND flDeletado = 0;
-- The paid-of-total count of each contract's live invoices (the yearly adjustment's list), read from the
-- index alone.
CREATE INDEX ixFaturaContagem ON fatura (idContrato, flDeletado, vlPago);
-- ixFaturaPago carries every column the cash report lists, so a month is read from the index alone.
CREATE INDEX ixFaturaPago ON fatura (dtPago, idFilialBaixa, idUsuarioBaixa, idContrato, idTipoFatura, flDeletado,
                                     vlPago, vlFatura, dtVencimento, cdReferencia, cdParcela)
    WHERE dtPago IS NOT NULL;
