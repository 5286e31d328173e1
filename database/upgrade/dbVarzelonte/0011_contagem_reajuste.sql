-- Version 11: the yearly adjustment's list counts each contract's paid and live invoices from an index
-- that holds what it counts, so the whole list reads no invoice row.
-- IF NOT EXISTS: a copy placed by its shape before an earlier step runs this step again.

CREATE INDEX IF NOT EXISTS ixFaturaContagem ON fatura (idContrato, flDeletado, vlPago);
