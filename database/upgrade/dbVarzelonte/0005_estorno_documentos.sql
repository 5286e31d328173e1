-- Step 5: a reversal of one invoice of a shared payment takes what it gives back out of the payment
-- and its documents, and records each cut (estornoFaturaDoc).
-- Reversals made before this step left their shared payments whole; step 7 gives back for them.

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
