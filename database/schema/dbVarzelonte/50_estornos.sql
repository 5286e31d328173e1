-- Who cancelled a contract (the cancellation itself is flCancelado and dtCancelado).
ALTER TABLE contrato ADD COLUMN idUsuarioCancelamento INTEGER;

-- Reversals of settled invoices, written only by SPIfaturaEstorno. Besides the reason, each row keeps
-- what the reversal undid (the payment columns and the payment key), since the invoice itself is
-- cleared and may be settled again later.
CREATE TABLE estornoFatura (
    idEstorno INTEGER PRIMARY KEY,
    dtEstorno TEXT NOT NULL,
    dsComentario VARCHAR(250) NOT NULL,
    idUsuarioEstorno INTEGER NOT NULL,
    idFatura INTEGER NOT NULL REFERENCES fatura (idFatura),
    vlPagoEstornado NUMERIC(19,2),
    dtPagoEstornado TEXT,
    idUsuarioBaixaEstornado INTEGER,
    idFilialBaixaEstornado INTEGER,
    idPagamentoEstornado INTEGER
);
CREATE INDEX ixEstornoData ON estornoFatura (dtEstorno);
-- One reversal per invoice and payment undone; a payment shared by several invoices is undone once
-- for each of them. (Older settlements without a payment record repeat with no key.)
CREATE UNIQUE INDEX uxEstornoPagamento ON estornoFatura (idFatura, idPagamentoEstornado);

-- What each reversal gave back from the documents of the payment it undid: the documents are cut
-- down (or removed) by SPIfaturaEstorno, so their form and amount are kept here. idPagamentoDoc is
-- the document as it was; it may no longer exist.
CREATE TABLE estornoFaturaDoc (
    idEstornoDoc INTEGER PRIMARY KEY,
    idEstorno INTEGER NOT NULL REFERENCES estornoFatura (idEstorno),
    idPagamentoDoc INTEGER NOT NULL,
    idTipoPagamento INTEGER NOT NULL REFERENCES finTipoPagamento (idTipoPagamento),
    vlEstornado NUMERIC(19,2) NOT NULL,
    dsObservacao VARCHAR(150)
);
CREATE INDEX ixEstornoDocEstorno ON estornoFaturaDoc (idEstorno);
